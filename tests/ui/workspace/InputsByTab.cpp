/*
 * Drives the inputs of a tab's page with real key presses, as a user without a mouse would, and
 * puts them into words for a failing test. The walk over the page gives the widgets, and the value
 * and typing helpers then tell each one's kind by casting, so a new kind of input needs a branch
 * in both. Nothing is kept between calls except the application's focus, which the walk moves and
 * leaves where it ended.
 */
#include "InputsByTab.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include <algorithm>

namespace tavlen::ui::test {

namespace {

// More stops than any page of the detail has: a walk that goes on past it is going round.
constexpr int mostStops = 200;

} // namespace

// `upTo` counts from 0: with 2 the walk ends on the third stop, which keeps the focus. The default
// -1 compares the size with 0, which never holds after a stop is added, so the whole page is
// walked. A page with fewer stops gives a shorter list.
std::vector<QWidget*> tabStopsOfPage(QTabWidget& tabs, int upTo)
{
    QWidget* page = tabs.currentWidget();
    std::vector<QWidget*> stops;
    tabs.tabBar()->setFocus(Qt::TabFocusReason);
    for (int pressed = 0; pressed < mostStops; ++pressed) {
        // The key goes to whatever has the focus, so the tabs' window must be active, or there is
        // no focus widget to press it in.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        // A time field takes Tab on to its next part (hour, minute, AM or PM) before the focus leaves it.
        if (!stops.empty() && focused == stops.back()) {
            // The press still counts towards `mostStops`, so a widget that never lets go of Tab
            // cannot hang the walk.
            continue;
        }
        // Without `upTo` the walk ends here, when the focus is gone, is outside the page or is
        // back at an earlier stop; the focus is then no longer on the last stop returned.
        if (!focused || !page->isAncestorOf(focused) || std::find(stops.begin(), stops.end(), focused) != stops.end()) {
            break;
        }
        stops.push_back(focused);
        if (static_cast<int>(stops.size()) == upTo + 1) {
            break;
        }
    }
    return stops;
}

QString valueOf(const QWidget* input)
{
    // A cast of null gives null, so a null input falls through every branch to the empty string,
    // as an unknown kind does.
    if (const auto* line = qobject_cast<const QLineEdit*>(input)) {
        return line->text();
    }
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(input)) {
        return text->toPlainText();
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(input)) {
        return text->toPlainText();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(input)) {
        // The index tells apart choices with the same text; it is -1 while nothing is chosen.
        return QString::number(combo->currentIndex());
    }
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(input)) {
        return spin->text();
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(input)) {
        return box->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    }
    return {};
}

void typeChangeInto(QWidget* input, bool second)
{
    const Qt::Key character = second ? Qt::Key_2 : Qt::Key_1;
    if (auto* line = qobject_cast<QLineEdit*>(input)) {
        // Drops the selection as well as moving the cursor, otherwise the key would replace a
        // selected text: "5" becomes "51", and "512" after a second call.
        line->end(false);
        QTest::keyClick(input, character);
    } else if (qobject_cast<QPlainTextEdit*>(input) || qobject_cast<QTextEdit*>(input)) {
        // Ctrl goes to the end of the whole text, where End alone stops at the end of the line.
        QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(input, character);
    } else if (auto* combo = qobject_cast<QComboBox*>(input)) {
        // At the last choice Down would change nothing: of three choices, 0 and 1 step down and 2
        // steps up. A picker with a single choice keeps its value.
        QTest::keyClick(input, combo->currentIndex() + 1 < combo->count() ? Qt::Key_Down : Qt::Key_Up);
    } else if (qobject_cast<QCheckBox*>(input)) {
        QTest::keyClick(input, Qt::Key_Space);
    } else {
        QTest::keyClick(input, Qt::Key_Up);
    }
}

std::string describeScrolls(const QWidget* widget)
{
    std::string text;
    // Starts at the parent, so a widget that scrolls itself is not listed, and goes outwards, the
    // innermost pane first.
    for (const QWidget* holder = widget ? widget->parentWidget() : nullptr; holder; holder = holder->parentWidget()) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(holder)) {
            const QPoint top = area->viewport()->mapToGlobal(QPoint(0, 0));
            text += " " + area->objectName().toStdString() + " at " + std::to_string(top.y()) + " scrolled to " +
                    std::to_string(area->verticalScrollBar()->value()) + " of " +
                    std::to_string(area->verticalScrollBar()->maximum()) + ";";
        }
    }
    return text;
}

std::string describeInput(const QWidget* widget)
{
    if (!widget) {
        return "nothing";
    }
    std::string text = widget->metaObject()->className();
    if (!widget->objectName().isEmpty()) {
        text += " " + widget->objectName().toStdString();
    }
    if (!widget->accessibleName().isEmpty()) {
        text += " \"" + widget->accessibleName().toStdString() + "\"";
    }
    // Names only the nearest holder that has a name, and none once the text has reached 200
    // characters.
    for (const QWidget* holder = widget->parentWidget(); holder && text.size() < 200; holder = holder->parentWidget()) {
        if (!holder->objectName().isEmpty()) {
            text += " in " + holder->objectName().toStdString();
            break;
        }
    }
    return text + " " + valueOf(widget).toStdString();
}

} // namespace tavlen::ui::test
