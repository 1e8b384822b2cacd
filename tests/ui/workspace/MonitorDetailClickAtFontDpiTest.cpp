#include "DetailInSight.h"
#include "DetailOnSmallScreen.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tavlen::ui::test {
namespace {

// The widget that shows at a point of the window, and the point in it.
struct ShownAtPoint
{
    const QWidget* widget;
    QPoint inWidget;

    bool operator==(const ShownAtPoint&) const = default;
};

ShownAtPoint shownAt(const QWidget* window, QPoint at)
{
    const QWidget* widget = window->childAt(at);
    return {widget, widget ? widget->mapFrom(window, at) : QPoint()};
}

void PrintTo(const ShownAtPoint& shown, std::ostream* out)
{
    if (!shown.widget) {
        *out << "nothing";
        return;
    }
    *out << shown.widget->metaObject()->className() << " " << shown.widget->objectName().toStdString() << " at "
         << shown.inWidget.x() << "," << shown.inWidget.y() << " in it";
}

// The panes of the tab that scroll and take a click's focus, with a part in sight: the tab itself or panes in it.
std::vector<QAbstractScrollArea*> panesOf(QWidget* page)
{
    QList<QAbstractScrollArea*> candidates = page->findChildren<QAbstractScrollArea*>();
    if (auto* whole = qobject_cast<QAbstractScrollArea*>(page)) {
        candidates.prepend(whole);
    }
    std::vector<QAbstractScrollArea*> panes;
    for (QAbstractScrollArea* pane : candidates) {
        if (pane->isVisible() && pane->isEnabled() && (pane->focusPolicy() & Qt::ClickFocus) &&
            !partInSight(pane).isEmpty()) {
            panes.push_back(pane);
        }
    }
    return panes;
}

// A point of the pane in sight that a click gives the pane itself the focus at: over none of the fields, buttons or
// views inside it that take the focus of their own.
std::optional<QPoint> pointFocusingThePane(const QWidget* pane)
{
    const QWidget* window = pane->window();
    const QRect shown = partInSight(pane);
    for (int y = shown.top() + 4; y < shown.bottom(); y += 8) {
        for (int x = shown.left() + 4; x < shown.right(); x += 8) {
            const QWidget* taker = window->childAt(QPoint(x, y));
            while (taker && taker != window && !(taker->isEnabled() && (taker->focusPolicy() & Qt::ClickFocus))) {
                taker = taker->parentWidget();
            }
            if (taker == pane) {
                return QPoint(x, y);
            }
        }
    }
    return std::nullopt;
}

// A click never moves what is under the pointer: with the header in sight, a click into a pane of any tab (History's
// list, Charts, the Schedule and Details panes, the Steps column) gives the pane the focus and leaves the page where
// it was, so the point clicked shows what it showed before, and a second click of a double-click lands there too.
class MonitorDetailClickAtFontDpiTest : public DetailOnSmallScreen
{};

TEST_P(MonitorDetailClickAtFontDpiTest, aClickIntoAPaneLeavesWhatIsUnderThePointer)
{
    if (!onTheRowsScreen()) {
        return;
    }
    for (const auto& [tab, tabName] : everyMonitorTab) {
        SCOPED_TRACE(std::string(tabName) + " tab");
        MonitorDetailView* detail = showAnew(m_monitor, tab);
        ASSERT_NE(detail, nullptr);
        const std::vector<QAbstractScrollArea*> panes = panesOf(detail->tabWidget()->currentWidget());
        ASSERT_FALSE(panes.empty()) << "no pane of the tab shows";
        for (std::size_t index = 0; index < panes.size(); ++index) {
            // Each pane on a page anew, at its top with the header in sight.
            detail = showAnew(m_monitor, tab);
            ASSERT_NE(detail, nullptr);
            QAbstractScrollArea* pane = panesOf(detail->tabWidget()->currentWidget()).at(index);
            SCOPED_TRACE(std::string("pane ") + pane->metaObject()->className() + " " +
                         pane->objectName().toStdString());
            const std::optional<QPoint> at = pointFocusingThePane(pane);
            ASSERT_TRUE(at) << "no point of the pane in sight gives it the focus";
            const QWidget* window = pane->window();
            const ShownAtPoint before = shownAt(window, *at);
            QWidget* clicked = window->childAt(*at);
            QTest::mouseClick(clicked, Qt::LeftButton, Qt::NoModifier, clicked->mapFrom(window, *at));
            settle();
            ASSERT_TRUE(pane->hasFocus()) << "the focus on " << QApplication::focusWidget();
            EXPECT_EQ(shownAt(window, *at), before) << "clicked at " << at->x() << "," << at->y();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LaptopWithTwoPanels,
                         MonitorDetailClickAtFontDpiTest,
                         ::testing::Values(WindowAtFontDpi{192, false},
                                           WindowAtFontDpi{192, true},
                                           WindowAtFontDpi{216, false},
                                           WindowAtFontDpi{216, true}),
                         nameOfWindowAtFontDpi);

} // namespace
} // namespace tavlen::ui::test
