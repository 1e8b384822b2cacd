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
        int faults = 0;
        for (const QSize& size :
             tavlen::test::widthsThereAndBack(least.width(), area.width(), {area.height(), least.height()}, 11, 13)) {
            m_window->resize(size);
            const std::string resized = tavlen::test::faultOf(tavlen::test::settleApplication());
            scrollEveryAreaToItsEnd();
            const std::string scrolled = tavlen::test::faultOf(tavlen::test::settleApplication());
            for (const std::string& fault : {resized, scrolled}) {
                if (!fault.empty()) {
                    ++faults;
                    ADD_FAILURE() << "the " << name << " tab at its end, the window at " << size.width() << "x"
                                  << size.height() << ": " << fault;
                }
            }
            if (faults >= 12) {
                ADD_FAILURE() << "the " << name << " tab: the rest of the walk left out";
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         TabsAtTheirFootSettlingAtFontDpiTest,
                         ::testing::Values(WindowAtFontDpi{96, false},
                                           WindowAtFontDpi{120, false},
                                           WindowAtFontDpi{144, false},
                                           WindowAtFontDpi{168, false},
                                           WindowAtFontDpi{192, false},
                                           WindowAtFontDpi{216, false}),
                         nameOfWindowAtFontDpi);

} // namespace
} // namespace tavlen::ui::test
