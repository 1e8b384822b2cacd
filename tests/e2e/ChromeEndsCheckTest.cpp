#include "BoundedWait.h"
#include "EndToEndTest.h"
#include "ExecutionText.h"
#include "SeamedExtension.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

// Checks that Chrome ends: the user closes the check's tab or Tavlen's window, presses Cancel on the debugging bar,
// or Chrome refuses to close the tab while a tab is dragged. The extension's test seams (SeamedExtension.h) end a
// check at the stage its page address names.
class ChromeEndsCheckTest : public EndToEndTest
{
protected:
    std::size_t pagesAt(const std::string& path) const
    {
        const auto pages = m_chromium->pages();
        return static_cast<std::size_t>(std::count_if(
            pages.begin(), pages.end(), [&](const auto& page) { return page.url.find(path) != std::string::npos; }));
    }

    const std::filesystem::path m_extension = seamedExtension(m_home.path());
    ScopedEnvironment m_extensionVariable{"TAVLEN_EXTENSION", m_extension.c_str()};
};

// One Chromium for all of them, as starting it is most of an end-to-end test's time.
TEST_F(ChromeEndsCheckTest, theTabTheWindowOrTheDebuggingBarsCancel_failTheCheckWithWhatHappened_atEveryStage)
{
    const std::string pageClosed = "The page was closed in Chrome.";
    const std::string windowClosed = "Tavlen's temporary Chrome window was closed.";
    const std::string cancelled = "The check was cancelled in Chrome's debugging bar.";

    const struct
    {
        const char* ending;
        const char* page; // the page that never loads keeps the check before its load event
        const std::string& sentence;
    } endings[] = {
        {"loading-tab", "/never.html", pageClosed},
        {"settling-tab", "/prices.html", pageClosed},
        {"capturing-tab", "/prices.html", pageClosed},
        {"loading-window", "/never.html", windowClosed},
        {"settling-window", "/prices.html", windowClosed},
        {"capturing-window", "/prices.html", windowClosed},
        {"loading-cancel", "/never.html", cancelled},
        {"settling-cancel", "/prices.html", cancelled},
        {"capturing-cancel", "/prices.html", cancelled},
    };

    std::size_t stored = 0;
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.ending);
        const MonitorCheck check = runCheck(m_pages.url(ending.page) + "?end=" + ending.ending);
        EXPECT_EQ(storedChecks().size(), ++stored);
        ASSERT_TRUE(check.failure.has_value());
        EXPECT_EQ(check.failure->message(), ending.sentence);
        EXPECT_EQ(check.readingCount, 0);
        expectIdleAgain();
        EXPECT_EQ(pagesAt(ending.page), 0u) << "the check's tab was left open";
    }
    EXPECT_TRUE(m_model.requests().empty());

    SCOPED_TRACE("a check after them all");
    const MonitorCheck check = runCheck(m_pages.url("/prices.html"));
    ASSERT_EQ(check.failure, std::nullopt) << check.failure->message();
    EXPECT_EQ(check.readingCount, 1);
}

TEST_F(ChromeEndsCheckTest, aTabCloseChromeRefuses_isTriedAgainUntilItCloses_orTheUserClosesIt_andLaterChecksRun)
{
    const std::string refused = "Chrome did not let Tavlen close its temporary tab (a tab may be being dragged). "
                                "Tavlen closes it as soon as Chrome allows; closing Tavlen's temporary Chrome window "
                                "ends it too.";

    const struct
    {
        const char* name;
        int refusals;
        bool closedByHand;
    } drags[] = {
        // Four refusals at once (the check hears that its tab did not close), two more in the background.
        {"a drag that ends", 6, false},
        {"a drag that does not end: the user closes the tab as told", 1000, true},
    };

    for (const auto& drag : drags) {
        SCOPED_TRACE(drag.name);
        const MonitorCheck check =
            runCheck(m_pages.url("/prices.html") + "?refuseCloses=" + std::to_string(drag.refusals));
        ASSERT_TRUE(check.failure.has_value());
        EXPECT_EQ(check.failure->message(), execution_text::tabNotClosed);
        EXPECT_EQ(client().state().operationError(), refused);
        if (drag.closedByHand) {
            EXPECT_FALSE(client().isIdle());
            for (const auto& page : m_chromium->pages()) {
                if (page.url.find("/prices.html") != std::string::npos) {
                    m_chromium->closePage(page.id);
                }
            }
        }
        expectIdleAgain();
        EXPECT_EQ(pagesAt("/prices.html"), 0u) << "the refused tab stayed";
    }

    const MonitorCheck later = runCheck(m_pages.url("/prices.html"));
    ASSERT_EQ(later.failure, std::nullopt) << later.failure->message();
    EXPECT_EQ(later.readingCount, 1);
    // Logged before the extension said it was idle, so before the later check started.
    const std::string log = extensionLogThrough("start");
    EXPECT_NE(occurrences(log, "a session's tab closed after all"), 0u) << log;
}

// A capture window Chrome never paints fails the one check that met it, with what happened, and is not used again;
// a tab the user closes the moment after it was made fails its check as a closed page, and a window closed twice as
// the tab is made in it as a closed window.
TEST_F(ChromeEndsCheckTest, aCaptureWindowChromeNeverPaints_isReplaced_andATabOrWindowClosedAsItOpensEndsTheCheck)
{
    const MonitorCheck unpainted = runCheck(m_pages.url("/prices.html") + "?unpainted=1");
    ASSERT_TRUE(unpainted.failure.has_value());
    EXPECT_EQ(unpainted.failure->message(),
              "Chrome did not draw the page in Tavlen's temporary window. The next check opens a new window.");
    expectIdleAgain();

    // The next checks open their tabs in a new window; the one that did not paint is gone.
    for (const char* when : {"the check after it", "the next check, which sets the user's close of the one after"}) {
        SCOPED_TRACE(when);
        const MonitorCheck check =
            runCheck(m_pages.url("/prices.html") +
                     (std::string(when).find("sets") != std::string::npos ? "?closeNextTab=1" : ""));
        ASSERT_EQ(check.failure, std::nullopt) << check.failure->message() << "\n" << m_chromium->extensionLog();
        EXPECT_EQ(check.readingCount, 1);
        expectIdleAgain();
        EXPECT_EQ(pagesAt("/capture-window.html"), 1u) << "the window that did not paint stayed";
    }

    const MonitorCheck closed = runCheck(m_pages.url("/prices.html"));
    ASSERT_TRUE(closed.failure.has_value());
    EXPECT_EQ(closed.failure->message(), "The page was closed in Chrome.");
    expectIdleAgain();

    // The user closes the capture window as the next check's tab is made in it, and the new one as well: the check
    // says the window was closed, in Tavlen's words rather than Chrome's.
    const MonitorCheck setsWindowCloses = runCheck(m_pages.url("/prices.html") + "?closeWindows=2");
    ASSERT_EQ(setsWindowCloses.failure, std::nullopt) << setsWindowCloses.failure->message();
    expectIdleAgain();
    const MonitorCheck windowClosed = runCheck(m_pages.url("/prices.html"));
    ASSERT_TRUE(windowClosed.failure.has_value());
    EXPECT_EQ(windowClosed.failure->message(), "Tavlen's temporary Chrome window was closed.")
        << m_chromium->extensionLog();
    expectIdleAgain();

    const MonitorCheck later = runCheck(m_pages.url("/prices.html"));
    ASSERT_EQ(later.failure, std::nullopt) << later.failure->message();
    EXPECT_EQ(later.readingCount, 1);
}

// A capture Chrome does not finish (a long page at scale 2 on a busy machine) fails its own check once the
// extension's bound has passed, answered before the 35 s Tavlen waits for any answer, so the connection stays.
TEST_F(ChromeEndsCheckTest, aCaptureChromeDoesNotFinish_failsItsCheckBeforeTavlensDeadline_keepingTheConnection)
{
    const std::string connection = client().connectionID().value();
    const MonitorCheck check = runCheck(m_pages.url("/prices.html") + "?uncaptured=1");
    ASSERT_TRUE(check.failure.has_value());
    EXPECT_EQ(check.failure->message(), "Chrome did not finish capturing the page within 25 seconds.")
        << m_chromium->extensionLog();
    EXPECT_EQ(client().state().connectionError(), std::nullopt);
    EXPECT_EQ(client().connectionID(), connection) << "the connection was dropped";
    expectIdleAgain();

    const MonitorCheck later = runCheck(m_pages.url("/prices.html"));
    ASSERT_EQ(later.failure, std::nullopt) << later.failure->message();
    EXPECT_EQ(later.readingCount, 1);
}

} // namespace
} // namespace tavlen::test
