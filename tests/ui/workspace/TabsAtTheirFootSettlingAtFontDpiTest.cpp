#include "EventLoopSettling.h"
#include "SizeWalk.h"
#include "WorkspaceWindowFixture.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <string>

namespace tavlen::ui::test {
namespace {

// Every tab of a monitor's detail with each of its scroll areas held at its foot and its far end, as the main
// window walks across its widths at its least height and the free area's. At a foot a bar that goes clamps the
// scroll offset, and what the area shows changes with it: whatever follows what is shown must not bring the bar
// back.
class TabsAtTheirFootSettlingAtFontDpiTest : public WorkspaceWindowFixture
{
protected:
    // Each shown scroll area of the window at the end of both its bars.
    void scrollEveryAreaToItsEnd()
    {
        for (QAbstractScrollArea* area : m_window->findChildren<QAbstractScrollArea*>()) {
            if (area->isVisible()) {
                area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            }
        }
    }
};

TEST_P(TabsAtTheirFootSettlingAtFontDpiTest, everyWidthSettlesWithEveryAreaAtItsEnd)
{
    if (!isOnScreen()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(showFilledWorkspace());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize least = m_window->minimumSize();
    for (const auto& [tab, name] : everyMonitorTab) {
        ASSERT_NO_FATAL_FAILURE(showTab(m_monitor, tab));
        tavlen::test::WalkFaults faults(std::string("the ") + name + " tab at its end");
        for (const QSize& size :
             tavlen::test::widthsThereAndBack(least.width(), area.width(), {area.height(), least.height()}, 11, 13)) {
            m_window->resize(size);
            const std::string resized = tavlen::test::faultOf(tavlen::test::settleApplication());
            scrollEveryAreaToItsEnd();
            if (!faults.note(size, resized) ||
                !faults.note(size, tavlen::test::faultOf(tavlen::test::settleApplication()))) {
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         TabsAtTheirFootSettlingAtFontDpiTest,
                         ::testing::ValuesIn(leastWindowAtEveryFontDpi),
                         nameOfWindowAtFontDpi);

} // namespace
} // namespace tavlen::ui::test
