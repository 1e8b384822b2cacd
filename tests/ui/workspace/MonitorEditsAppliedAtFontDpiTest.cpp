#include "DetailInSight.h"
#include "DetailOnSmallScreen.h"
#include "GeometryText.h"
#include "ScrollingPage.h"
#include "WholeTexts.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tavlen::ui::test {
namespace {

// What the user sees of the field and whether it has the keyboard, with the scroll of each pane holding it.
struct FieldState
{
    FieldPlace place;
    bool focused = false;
    std::string scrolls;
};

FieldState fieldState(const QWidget* field)
{
    FieldState state{fieldPlace(field), field->hasFocus(), {}};
    for (const QWidget* holder = field->parentWidget(); holder; holder = holder->parentWidget()) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(holder)) {
            state.scrolls += " " + area->objectName().toStdString() + " " +
                             std::to_string(area->horizontalScrollBar()->value()) + "," +
                             std::to_string(area->verticalScrollBar()->value());
        }
    }
    return state;
}

std::string describeField(const FieldState& state)
{
    return describe(state.place) + (state.focused ? ", focused" : ", not focused") + ", scrolled" + state.scrolls;
}

// Where the detail scrolls as a page (larger desktop fonts on a small screen), the user types into a field, scrolls
// back to the header and saves (Save clicked or Ctrl+S) or discards the change (Discard changes clicked and
// confirmed). The field they were in stays where it was on the screen and has the keyboard again, so the next key
// goes on where they left off: the fields are disabled while the work runs, and a discard builds the Steps column
// anew.
class MonitorEditsAppliedAtFontDpiTest : public DetailOnSmallScreen
{
protected:
    // The field of the tab, reached by Tab as a user reaches it (the page and the panes bring it into sight), with a
    // key typed into it.
    QLineEdit* typeInto(MonitorDetailTab tab, const char* name)
    {
        MonitorDetailView* detail = showAnew(m_monitor, tab);
        if (!detail) {
            return nullptr;
        }
        auto* field = detail->tabWidget()->currentWidget()->findChild<QLineEdit*>(QString::fromUtf8(name));
        EXPECT_TRUE(field && field->isVisible());
        if (!field || !field->isVisible()) {
            return nullptr;
        }
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(field->hasFocus()) << "the focus on " << QApplication::focusWidget();
        field->end(false);
        QTest::keyClick(field, Qt::Key_X);
        EXPECT_TRUE(waitUntil([&] { return save(*detail)->isVisible(); })) << "Save did not appear";
        settle();
        return field;
    }

    // The page scrolled back just far enough to show the button, as by a user who drags the page's scroll bar up
    // to it.
    QWidget* scrollBackTo(const char* name)
    {
        const ScrollingPage* page = m_view->detailView()->page();
        auto* button = page->findChild<QWidget*>(QString::fromUtf8(name));
        EXPECT_TRUE(button && button->isVisible());
        if (!button) {
            return nullptr;
        }
        const int top = button->mapTo(page->widget(), QPoint(0, 0)).y();
        page->verticalScrollBar()->setValue(std::min(page->verticalScrollBar()->value(), top));
        settle();
        EXPECT_EQ(partInSight(button), inWindow(button)) << "the button out of sight";
        return button;
    }

    static QWidget* save(const MonitorDetailView& detail)
    {
        return detail.findChild<QWidget*>(QStringLiteral("monitor-save-button"));
    }

    // Until the changes are saved or discarded and the detail has laid out what that changed.
    void waitUntilApplied()
    {
        ASSERT_TRUE(waitUntil([this] { return !m_workspace.isBusy() && !m_workspace.hasUnsavedChanges(m_monitor); }));
        settle();
    }
};

TEST_P(MonitorEditsAppliedAtFontDpiTest, aSaveKeepsTheFieldInPlaceWithItsFocus)
{
    if (!onTheRowsScreen()) {
        return;
    }
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));

    for (const bool byShortcut : {true, false}) {
        SCOPED_TRACE(byShortcut ? "Ctrl+S" : "Save clicked");
        QLineEdit* field = typeInto(MonitorDetailTab::details, "monitor-name-field");
        ASSERT_NE(field, nullptr);
        QWidget* button = byShortcut ? nullptr : scrollBackTo("monitor-save-button");
        const FieldState before = fieldState(field);
        if (button) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
        }
        ASSERT_NO_FATAL_FAILURE(waitUntilApplied());
        EXPECT_EQ(field->text(), byShortcut ? QStringLiteral("Probex") : QStringLiteral("Probexx"));
        const FieldState after = fieldState(field);
        EXPECT_EQ(after.place, before.place)
            << "after the save: " << describeField(after) << "\n  before " << describeField(before);
        EXPECT_TRUE(after.focused) << "the focus on " << QApplication::focusWidget();
    }
}

TEST_P(MonitorEditsAppliedAtFontDpiTest, aDiscardKeepsTheStepsFieldInPlaceWithItsFocus)
{
    if (!onTheRowsScreen()) {
        return;
    }
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));

    QLineEdit* field = typeInto(MonitorDetailTab::steps, "steps-page-url");
    ASSERT_NE(field, nullptr);
    QWidget* pane = m_view->detailView()->tabWidget()->currentWidget();
    QWidget* discard = scrollBackTo("monitor-discard-button");
    ASSERT_NE(discard, nullptr);
    const FieldState before = fieldState(field);
    QTest::mouseClick(discard, Qt::LeftButton);
    QMessageBox* question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = alert()) != nullptr; }));
    press(question, QStringLiteral("Discard changes"));
    ASSERT_NO_FATAL_FAILURE(waitUntilApplied());
    // A desktop activates the window again once its alert has gone; the offscreen platform does not.
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    settle();

    // The Steps column is built anew: the field is the new column's.
    field = nullptr;
    for (QLineEdit* shown : pane->findChildren<QLineEdit*>(QStringLiteral("steps-page-url"))) {
        field = shown->isVisible() ? shown : field;
    }
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("https://shop.example/espresso"));
    const FieldState after = fieldState(field);
    EXPECT_EQ(after.place, before.place) << "after the discard: " << describeField(after) << "\n  before "
                                         << describeField(before);
    EXPECT_TRUE(after.focused) << "the focus on " << QApplication::focusWidget();
}

INSTANTIATE_TEST_SUITE_P(LaptopWithTwoPanels,
                         MonitorEditsAppliedAtFontDpiTest,
                         ::testing::Values(WindowAtFontDpi{216, false}, WindowAtFontDpi{216, true}),
                         nameOfWindowAtFontDpi);

} // namespace
} // namespace tavlen::ui::test
