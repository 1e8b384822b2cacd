#include "BoundedWait.h"
#include "EndToEndTest.h"
#include "SeamedExtension.h"

#include <gtest/gtest.h>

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

// Captures that take longer than Tavlen waits or that Chrome cannot take whole at once, through the extension's test
// seams (SeamedExtension.h), which the check's page address sets.
class CaptureDeadlineTest : public EndToEndTest
{
protected:
    void expectALaterCheckReads()
    {
        SCOPED_TRACE("a later check");
        expectIdleAgain();
        const MonitorCheck later = runCheck(m_pages.url("/prices.html"));
        ASSERT_EQ(later.failure, std::nullopt) << later.failure->message();
        EXPECT_EQ(later.readingCount, 1);
    }

    bool logged(const std::string& line) const { return m_chromium->extensionLog().find(line) != std::string::npos; }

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
    EXPECT_TRUE(logged("the service worker is busy for 12000 ms")) << m_chromium->extensionLog();
    ASSERT_TRUE(check.failure.has_value());
    EXPECT_EQ(check.failure->message(), "Chrome did not finish capturing the page within 25 seconds.")
        << m_chromium->extensionLog();
    EXPECT_EQ(client().state().connectionError(), std::nullopt);
    EXPECT_EQ(client().connectionID(), connection) << "the connection was dropped";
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
        EXPECT_TRUE(logged("attempt " + std::to_string(row.changes) + ",")) << m_chromium->extensionLog();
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
    // The extension's time from when Tavlen sent the command to its postMessage of the answer.
    const std::regex answered(R"(answered capturePage: ok, ([0-9]+) ms after it was sent)");
    useOpenPage(m_pages.url("/catalogue-long.html"), {TestPages::catalogueWidth, 800, 2, false});
    for (int run = 0; run < runs(); ++run) {
        const auto before = m_browser->times().capture;
        const StepsExecutionResult result = testOpenPage();
        ASSERT_EQ(result.failure, std::nullopt) << result.failure->message();
        const auto roundTrip =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_browser->times().capture - before).count();
        const std::string log = m_chromium->extensionLog();
        long long posted = -1;
        for (auto match = std::sregex_iterator(log.begin(), log.end(), answered); match != std::sregex_iterator();
             ++match) {
            posted = std::stoll((*match)[1].str());
        }
        ASSERT_GE(posted, 0) << log;
        std::cout << "run " << run << " (load " << loadAverage() << "): " << screenshot()->png().size() / 1048576.0
                  << " MB PNG, asked to answered " << roundTrip << " ms, posted after " << posted
                  << " ms, its way to Tavlen " << roundTrip - posted << " ms\n";
    }
}

} // namespace
} // namespace tavlen::test
