#include "DetailInSight.h"
#include "DetailOnSmallScreen.h"

#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace tavlen::ui::test {
namespace {

// The wheel scrolls the detail and the panes in it, never the monitor's tab. A user who scrolls the header away holds
// the pointer still over its lower part and turns the wheel: after the first notch the tab bar lies under the pointer,
// and the notches after it scroll the page on.
class MonitorDetailWheelAtFontDpiTest : public DetailOnSmallScreen
{};

TEST_P(MonitorDetailWheelAtFontDpiTest, theWheelHeldOverTheHeaderScrollsThePageAndKeepsTheTab)
{
    if (!onTheRowsScreen()) {
        return;
    }
    constexpr int notches = 8;
    for (const auto& [tab, tabName] : everyMonitorTab) {
        SCOPED_TRACE(std::string(tabName) + " tab");
        // Points of the header's lower half, a little less than the tab bar's height apart: whatever a notch scrolls,
        // the tab bar comes under one of them.
        for (int point = 0;; ++point) {
            MonitorDetailView* detail = showAnew(m_monitor, tab);
            ASSERT_NE(detail, nullptr);
            const QWidget* header = detail->header();
            const QTabBar* tabBar = detail->tabWidget()->tabBar();
            QWidget* window = header->window();
            const QRect shown = partInSight(header);
            ASSERT_FALSE(shown.isEmpty());
            const QPoint tabBarTop = tabBar->mapTo(window, QPoint(tabBar->width() / 2, 0));
            const QPoint at(tabBarTop.x(),
                            std::min(shown.bottom(), tabBarTop.y() - 1) - point * (tabBar->height() - 2));
            if (at.y() < shown.center().y()) {
                break;
            }
            SCOPED_TRACE("pointer " + std::to_string(tabBarTop.y() - at.y()) + " px above the tab bar");
            const int top = header->mapTo(window, QPoint(0, 0)).y();
            // The tab may have focused a field on its own, as Schedule does its interval: the wheel leaves it be.
            ASSERT_FALSE(m_workspace.hasUnsavedChanges(m_monitor));

            for (int notch = 1; notch <= notches; ++notch) {
                turnWheelAt(window, at, true);
                QCoreApplication::processEvents();
                ASSERT_EQ(detail->currentTab(), tab)
                    << "after notch " << notch << " the tab "
                    << detail->tabWidget()->tabText(tabBar->currentIndex()).toStdString() << " shows";
            }
            EXPECT_LT(header->mapTo(window, QPoint(0, 0)).y(), top) << "the page did not scroll";
            EXPECT_FALSE(m_workspace.hasUnsavedChanges(m_monitor)) << "the wheel changed a field";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LaptopWithTwoPanels,
                         MonitorDetailWheelAtFontDpiTest,
                         ::testing::Values(WindowAtFontDpi{192, false},
                                           WindowAtFontDpi{192, true},
                                           WindowAtFontDpi{216, false},
                                           WindowAtFontDpi{216, true}),
                         nameOfWindowAtFontDpi);

} // namespace
} // namespace tavlen::ui::test
