#include "BoundedWait.h"
#include "EndToEndTest.h"
#include "SeamedExtension.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <thread>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

// Threads that keep every core busy while they live, as a loaded desktop does.
class BusyLoops
{
public:
    explicit BusyLoops(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
        }
    }

    ~BusyLoops()
    {
        m_stop = true;
        for (auto& thread : m_threads) {
            thread.join();
        }
    }

    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// How long after Tavlen sent it the extension answered the last such command, by the extension's log; -1 for none.
long long answeredAfter(const std::string& log, const std::string& command)
{
    const std::regex answered("answered " + command + R"(: [a-z_]+, ([0-9]+) ms after it was sent)");
    long long after = -1;
    for (auto match = std::sregex_iterator(log.begin(), log.end(), answered); match != std::sregex_iterator();
         ++match) {
        after = std::stoll((*match)[1].str());
    }
    return after;
}

const std::string notLoaded = "The page did not finish loading within 25 seconds.";
const std::string notCaptured = "Chrome did not finish capturing the page within 25 seconds.";

// Captures that take longer than Tavlen waits or that Chrome cannot take whole at once, through the extension's test
// seams (SeamedExtension.h), which the check's page address sets.
class CaptureDeadlineTest : public EndToEndTest
{
protected:
    // The extension's tabs whose address holds the text.
    std::size_t tabsWith(const std::string& text) const
    {
        const auto pages = m_chromium->pages();
        return static_cast<std::size_t>(std::count_if(
            pages.begin(), pages.end(), [&](const auto& page) { return page.url.find(text) != std::string::npos; }));
    }

    void expectALaterCheckReads()
    {
        SCOPED_TRACE("a later check");
        expectIdleAgain();
        const MonitorCheck later = runCheck(m_pages.url("/prices.html"));
        ASSERT_EQ(later.failure, std::nullopt) << later.failure->message();
        EXPECT_EQ(later.readingCount, 1);
    }

    const std::filesystem::path m_extension = seamedExtension(m_home.path());
    ScopedEnvironment m_extensionVariable{"TAVLEN_EXTENSION", m_extension.c_str()};
};

// A capture Chrome does not finish (a long page at scale 2 on a busy machine), whose command also found the service
// worker busy for seconds before it got to it: the check fails with the capture's own sentence, answered inside the
// 35 s Tavlen waits from when it sent the command, so the connection stays and the next check reads.
TEST_F(CaptureDeadlineTest,
       aCaptureThatNeverComes_afterTheWorkerWasBusy_failsItsCheckInsideTavlensWait_keepingTheConnection)
{
    const std::string connection = client().connectionID().value();
    const MonitorCheck check = [&] {
        const BusyLoops busy(std::max(8u, std::thread::hardware_concurrency()));
        return runCheck(m_pages.url("/prices.html") + "?uncaptured=1&busyBeforeCapture=12000");
    }();
    const std::string log = extensionLogThrough("capturePage");
    EXPECT_EQ(occurrences(log, "the service worker is busy for 12000 ms"), 1u) << log;
    ASSERT_TRUE(check.failure.has_value());
    EXPECT_EQ(check.failure->message(), notCaptured) << m_chromium->extensionLog();
    EXPECT_EQ(client().state().connectionError(), std::nullopt);
    EXPECT_EQ(client().connectionID(), connection) << "the connection was dropped";
    expectALaterCheckReads();
}

// A start or a capture that runs out of time answers at its limit, 25 s after Tavlen asked (the command arrived 20 s
// late), and closes its tab only after answering: here that close takes until the next check loads, which it must
// not disturb.
TEST_F(CaptureDeadlineTest, aStartOrCaptureOutOfTime_answersAtItsLimit_thenClosesItsTab_andTheNextCheckReads)
{
    const struct
    {
        const char* command;
        const char* address;
        const std::string& failure;
    } rows[] = {
        {"start", "/never.html?startArrivesLate=20000&holdCleanup=1", notLoaded},
        {"capturePage", "/prices.html?captureArrivesLate=20000&uncaptured=1&holdCleanup=1", notCaptured},
    };

    const std::string connection = client().connectionID().value();
    std::size_t heldCleanups = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        const MonitorCheck check = runCheck(m_pages.url(row.address));
        ASSERT_TRUE(check.failure.has_value());
        EXPECT_EQ(check.failure->message(), row.failure) << m_chromium->extensionLog();
        EXPECT_EQ(check.readingCount, 0);
        EXPECT_EQ(client().connectionID(), connection) << "the connection was dropped";
        const long long answered = answeredAfter(extensionLogThrough(row.command), row.command);
        EXPECT_GE(answered, 24500) << "answered before its limit";
        EXPECT_LT(answered, 35000) << "answered after Tavlen stopped waiting";
        // The check ended while its tab's close still waited.
        EXPECT_EQ(tabsWith("holdCleanup=1"), 1u) << m_chromium->extensionLog();

        expectALaterCheckReads();
        EXPECT_TRUE(waitUntil([&] { return tabsWith("holdCleanup=1") == 0; }, connectBound))
            << "the tab that ran out of time was left open\n"
            << m_chromium->extensionLog();
        // Its close went on as the later check was loading, before that check's start answered.
        const std::string log = extensionLogThrough("start");
        EXPECT_EQ(occurrences(log, "the held cleanup of tab"), ++heldCleanups) << log;
        EXPECT_EQ(tabsWith("/prices.html"), 0u) << "the later check's tab was left open";
    }
}

// A capture that runs out of time while it waits for its first pixel answers at its limit, and its work goes on: that
// pixel's own bound ends about ten seconds later, when the next check has its tab in the capture window, and only then
// does the capture's tab close. Neither the late bound nor the late close takes the window from that check, which
// reads, and the window stays the one the checks use.
TEST_F(CaptureDeadlineTest, aCaptureOutOfTimeWhileItsFirstPixelIsAwaited_leavesTheCaptureWindowToTheNextCheck)
{
    const MonitorCheck check =
        runCheck(m_pages.url("/prices.html") + "?captureArrivesLate=17000&warmUpPastLimit=1&holdCleanup=1");
    ASSERT_TRUE(check.failure.has_value());
    EXPECT_EQ(check.failure->message(), notCaptured) << m_chromium->extensionLog();

    expectALaterCheckReads();
    const std::string log = extensionLogThrough("capturePage");
    EXPECT_EQ(occurrences(log, "seam: made a window"), 1u) << "the capture window was replaced\n" << log;
    EXPECT_EQ(tabsWith("/capture-window.html"), 1u) << "the capture window was closed\n" << log;
    EXPECT_EQ(tabsWith("/prices.html"), 0u) << "a check's tab was left open\n" << log;
}

// A start that reaches the extension with no time left (Tavlen sent it 30 s before) fails at once with its sentence,
// before it makes a tab or Tavlen's window.
TEST_F(CaptureDeadlineTest, aStartWithNoTimeLeft_failsBeforeItOpensATabOrAWindow)
{
    const MonitorCheck check = runCheck(m_pages.url("/prices.html") + "?startArrivesLate=30000");
    ASSERT_TRUE(check.failure.has_value());
    EXPECT_EQ(check.failure->message(), notLoaded);
    EXPECT_EQ(check.readingCount, 0);
    // The seams log each tab and window made.
    const std::string log = extensionLogThrough("start");
    EXPECT_LT(answeredAfter(log, "start"), 35000);
    EXPECT_EQ(occurrences(log, "seam: made a tab"), 0u) << log;
    EXPECT_EQ(occurrences(log, "seam: made a window"), 0u) << log;
    expectALaterCheckReads();
}

// A capture whose work ends after its limit, before its timer could fire (the service worker busy as the work ends,
// as on a loaded machine), fails with the capture's sentence: its image is not sent, nor read.
TEST_F(CaptureDeadlineTest, aCaptureWhoseWorkEndsAfterItsLimit_failsWithItsSentence_insteadOfSendingTheImage)
{
    const std::string connection = client().connectionID().value();
    const MonitorCheck check = runCheck(m_pages.url("/prices.html") + "?captureArrivesLate=15000&busyAfterCapture=1");
    ASSERT_TRUE(check.failure.has_value());
    EXPECT_EQ(check.failure->message(), notCaptured) << m_chromium->extensionLog();
    EXPECT_EQ(check.readingCount, 0);
    EXPECT_TRUE(m_model.requests().empty()) << "the late image was read";
    const std::string log = extensionLogThrough("capturePage");
    EXPECT_EQ(occurrences(log, "capture ended"), 1u) << "the capture's timer came first\n" << log;
    EXPECT_EQ(client().connectionID(), connection) << "the connection was dropped";
    EXPECT_TRUE(waitUntil([&] { return tabsWith("/prices.html") == 0; }, connectBound))
        << "the check's tab was left open";
    expectALaterCheckReads();
}

// A page Chrome lays out at another width while it is captured is captured again within the check, up to three
// times; one whose width changes every time fails saying so.
TEST_F(CaptureDeadlineTest, aPageWhoseWidthChangesWhileCaptured_isCapturedAgainInTheCheck_upToThreeTimes)
{
    const struct
    {
        int changes;
        const char* failure; // none: the check reads
    } rows[] = {
        {1, nullptr},
        {2, nullptr},
        {3, "Chrome changed the page's width each of the 3 times it was captured."},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.changes);
        const MonitorCheck check =
            runCheck(m_pages.url("/prices.html") + "?unsteadyWidth=" + std::to_string(row.changes));
        const std::string log = extensionLogThrough("capturePage");
        EXPECT_EQ(occurrences(log, "attempt " + std::to_string(row.changes) + ","), 1u) << log;
        if (row.failure) {
            ASSERT_TRUE(check.failure.has_value());
            EXPECT_EQ(check.failure->message(), row.failure);
            EXPECT_EQ(check.readingCount, 0);
        } else {
            ASSERT_EQ(check.failure, std::nullopt) << check.failure->message() << "\n" << m_chromium->extensionLog();
            EXPECT_EQ(check.readingCount, 1);
        }
        expectIdleAgain();
    }
    expectALaterCheckReads();
}

// What follows measures; it asserts no time. TAVLEN_MEASURE_ANSWER=<runs> turns it on: how long the answer carrying a
// 2560x30000 capture takes from the extension's postMessage to Tavlen's client (the relay through Chrome and the
// host and both validations), the margin a capture leaves before Tavlen's wait ends. Run it beside busy loops:
//   for i in $(seq 8); do nice -n 19 bash -c "while :; do :; done" & done
//   TAVLEN_MEASURE_ANSWER=10 build-test/tests/tavlen_e2e_tests --gtest_filter='*answerOfALongCapture*'
class AnswerMeasurement : public EndToEndTest
{
protected:
    static int runs()
    {
        const char* asked = std::getenv("TAVLEN_MEASURE_ANSWER");
        return asked ? std::atoi(asked) : 0;
    }

    void SetUp() override
    {
        if (runs() <= 0) {
            GTEST_SKIP() << "a measurement: TAVLEN_MEASURE_ANSWER=<runs> runs it";
        }
        EndToEndTest::SetUp();
    }
};

TEST_F(AnswerMeasurement, answerOfALongCaptureAtScale2_fromTheExtensionToTavlen)
{
    const auto loadAverage = [] {
        std::ifstream file("/proc/loadavg");
        std::string one;
        file >> one;
        return one;
    };
    useOpenPage(m_pages.url("/catalogue-long.html"), {TestPages::catalogueWidth, 800, 2, false});
    for (int run = 0; run < runs(); ++run) {
        const auto before = m_browser->times().capture;
        const StepsExecutionResult result = testOpenPage();
        ASSERT_EQ(result.failure, std::nullopt) << result.failure->message();
        const auto roundTrip =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_browser->times().capture - before).count();
        // The extension's time from when Tavlen sent the command to its postMessage of the answer.
        const long long posted = answeredAfter(extensionLogThrough("capturePage"), "capturePage");
        ASSERT_GE(posted, 0);
        std::cout << "run " << run << " (load " << loadAverage() << "): " << screenshot()->png().size() / 1048576.0
                  << " MB PNG, asked to answered " << roundTrip << " ms, posted after " << posted
                  << " ms, its way to Tavlen " << roundTrip - posted << " ms\n";
    }
}

} // namespace
} // namespace tavlen::test
