#include "EventLoopSettling.h"
#include "HistoryCheckList.h"
#include "SizeWalk.h"
#include "WorkspaceWindowFixture.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace tavlen::ui::test {
namespace {

// History's list at its top, in its middle and at its foot while the main window walks across its widths (every 7th
// widening, every 9th narrowing, so the two ways pass different widths), at its least height and the free area's, with
// rows of all widths: product titles of three lengths, failures whose messages wrap, checks with many readings. Which
// rows are in view depends on where the list is scrolled, and a sideways bar that followed the rows in view changed the
// list's height, the scroll offset at its foot and so the rows in view: it came and went for ever.
class HistorySettlingAtFontDpiTest : public WorkspaceWindowFixture
{
protected:
    static constexpr int checks = 60;

    void fillHistory()
    {
        fillWorkspace();
        const std::string titles[] = {
            "Espresso grinder",
            "Espresso grinder with 40 settings, conical steel burrs and a timer",
            "Espresso grinder with 40 settings, conical steel burrs, a timer, a dosing cup, a cleaning brush and a "
            "two-year warranty from the maker"};
        const std::string failure = "The model could not read the page because the region it was given shows a "
                                    "cookie banner over the price, a sign-in prompt and an advertisement";
        for (int older = 24; older < checks; ++older) {
            const std::int64_t completedAt = now - older * hour;
            if (older % 7 == 3) {
                storeCheck(m_monitor, completedAt, 0, "read_failed", failure.c_str());
                continue;
            }
            const std::string check = storeCheck(m_monitor, completedAt, 4.20 + older * 0.05);
            if (older % 5 == 0) {
                storeReading(check, 1, Uuid::random(), "Title", "'text', NULL, '" + titles[older / 5 % 3] + "'");
            } else if (older % 6 == 1) {
                for (int field = 1; field < 7; ++field) {
                    storeReading(check,
                                 field,
                                 Uuid::random(),
                                 "Field " + std::to_string(field),
                                 "'number', " + std::to_string(1000.5 * field) + ", NULL");
                }
            }
        }
        ASSERT_NO_FATAL_FAILURE(loadWorkspace());
        ASSERT_NO_FATAL_FAILURE(showInMainWindow());
        ASSERT_NO_FATAL_FAILURE(showTab(m_monitor, MonitorDetailTab::history));
        m_list = m_window->findChild<HistoryCheckList*>();
        ASSERT_TRUE(m_list && m_list->isVisible());
        // The checks past the first page, so that the list's foot holds the oldest. A refresh that comes meanwhile
        // (the tab shown, a check stored) supersedes the older page: Load older checks is pressed again then.
        int presses = 0;
        ASSERT_TRUE(waitUntil([&] {
            if (m_list->footerKind() == HistoryFooter::loadOlder) {
                auto* older = m_list->findChild<QAbstractButton*>(QStringLiteral("history-load-older"));
                if (older) {
                    older->click();
                    ++presses;
                }
            }
            return m_list->footerKind() == HistoryFooter::none;
        })) << "the footer stayed "
            << static_cast<int>(m_list->footerKind()) << " after " << presses << " presses of Load older checks";
        settle();
    }

    enum class Position
    {
        top,
        middle,
        foot
    };

    void scrollTo(Position position)
    {
        QScrollBar* bar = m_list->verticalScrollBar();
        switch (position) {
        case Position::top:
            bar->setValue(0);
            break;
        case Position::middle:
            bar->setValue(bar->maximum() / 2);
            break;
        case Position::foot:
            bar->setValue(bar->maximum());
            break;
        }
    }

    // The posted events until the rows that came into view have their readings; what went wrong otherwise. Every
    // pass over the events is bounded, so a layout that feeds itself fails here rather than hanging the test.
    std::string settleWithReadings()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (true) {
            const std::string fault = tavlen::test::faultOf(tavlen::test::settleApplication());
            if (!fault.empty() || isSettled(false)) {
                return fault;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return "the rows' readings did not come";
            }
            // The readings come from the database's thread.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    HistoryCheckList* m_list = nullptr;
};

TEST_P(HistorySettlingAtFontDpiTest, everySizeSettlesWhereverTheListIsScrolled)
{
    if (!isOnScreen()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(fillHistory());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize least = m_window->minimumSize();
    const std::vector<QSize> sizes =
        tavlen::test::widthsThereAndBack(least.width(), area.width(), {area.height(), least.height()}, 7, 9);
    for (const auto& [position, name] : {std::pair{Position::top, "at its top"},
                                         std::pair{Position::middle, "in its middle"},
                                         std::pair{Position::foot, "at its foot"}}) {
        tavlen::test::WalkFaults faults(std::string("History ") + name);
        for (const QSize& size : sizes) {
            m_window->resize(size);
            const std::string resized = settleWithReadings();
            scrollTo(position);
            if (!faults.note(size, resized) || !faults.note(size, settleWithReadings())) {
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         HistorySettlingAtFontDpiTest,
                         ::testing::ValuesIn(leastWindowAtEveryFontDpi),
                         nameOfWindowAtFontDpi);

} // namespace
} // namespace tavlen::ui::test
