#include "BoundedWait.h"
#include "EndToEndTest.h"

#include <gtest/gtest.h>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view chromeDisconnected = "Chrome disconnected. Start a new session after reconnecting.";
constexpr BrowserRect anyRegion{0, 0, 200, 50};

class BrowserFailureTest : public EndToEndTest
{
protected:
    // The monitor's one stored check failed with the message; no readings were written and no model asked.
    void expectOneFailedCheck(std::string_view message)
    {
        const std::vector<MonitorCheck> checks = storedChecks();
        ASSERT_EQ(checks.size(), 1u);
        ASSERT_TRUE(checks[0].failure.has_value());
        EXPECT_EQ(checks[0].failure->message(), message);
        EXPECT_EQ(checks[0].readingCount, 0);
        EXPECT_TRUE(finish(m_store->loadReadings(checks[0].id)).empty());
        EXPECT_TRUE(m_store->results().pendingResults().empty());
        EXPECT_EQ(m_store->state().latestExecutionOutcomes().at(m_monitor), MonitorCheckOutcome::failed);
        EXPECT_TRUE(m_model.requests().empty());
    }
};

TEST_F(BrowserFailureTest, pageThatNeverFinishesLoading_failsItsCheckWithinTheExtensionsBound_keepingTheConnection)
{
    saveSteps(m_pages.url("/never.html"), {1280, 800, 1, false}, anyRegion);
    const std::string connection = client().connectionID().value();
    startThroughStore(StepsExecutionMode::manualCheck());
    settle();
    EXPECT_GT(m_pages.hangingRequests(), 0u);
    expectOneFailedCheck("The page did not finish loading within 25 seconds.");
    EXPECT_EQ(client().state().connectionError(), std::nullopt);
    EXPECT_EQ(client().connectionID(), connection) << "the connection was dropped";
    EXPECT_TRUE(waitUntil([&] { return client().isIdle(); }, connectBound)) << m_chromium->extensionLog();
}

// Chromium gone in the middle of a check, before its page loaded or while the screenshot delay runs between the
// page's load and its capture: the check says Chrome went, not that it was cancelled.
TEST_F(BrowserFailureTest, chromiumKilledMidCheck_failsTheCheckSayingSoAndWritesNothingHalfDone)
{
    const struct
    {
        const char* name;
        const char* page;
        std::int64_t delaySeconds;
    } moments[] = {
        {"before the page loaded", "/never.html", 0},
        {"during the screenshot delay", "/prices.html", 3},
    };

    bool first = true;
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.name);
        if (!first) {
            restartChromium();
            ASSERT_TRUE(waitUntil([&] { return client().isIdle(); }, connectBound)) << m_chromium->extensionLog();
        }
        first = false;
        saveSteps(m_pages.url(moment.page), {1280, 800, 1, false}, anyRegion, moment.delaySeconds);
        const std::size_t hanging = m_pages.hangingRequests();
        startThroughStore(StepsExecutionMode::manualCheck());
        if (moment.delaySeconds == 0) {
            ASSERT_TRUE(waitUntil([&] { return m_pages.hangingRequests() > hanging; }, connectBound))
                << "the page never loaded";
        } else {
            ASSERT_TRUE(
                waitUntil([&] { return client().state().status().state == "active" && !client().state().working(); },
                          connectBound))
                << "the session never started";
        }
        ASSERT_TRUE(m_chromium->stop()) << "Chromium left processes behind";
        settle();
        const std::vector<MonitorCheck> checks = storedChecks();
        ASSERT_FALSE(checks.empty());
        ASSERT_TRUE(checks[0].failure.has_value());
        EXPECT_EQ(checks[0].failure->message(), chromeDisconnected);
        EXPECT_EQ(checks[0].readingCount, 0);
        EXPECT_TRUE(finish(m_store->loadReadings(checks[0].id)).empty());
        EXPECT_TRUE(waitUntil([&] { return client().state().profiles().empty(); })) << "the host's connection stayed";
    }
    EXPECT_TRUE(m_model.requests().empty());
}

TEST_F(BrowserFailureTest, stopWhileChromeIsConnected_endsWithinItsBound)
{
    saveSteps(m_pages.url("/never.html"), {1280, 800, 1, false}, anyRegion);
    startThroughStore(StepsExecutionMode::manualCheck());
    ASSERT_TRUE(waitUntil([&] { return m_pages.hangingRequests() > 0; }, connectBound)) << "the page never loaded";

    const auto stopping = Clock::now();
    waitBounded(client().stop(), 30s);
    // Two seconds for Chrome to confirm the cancel, then the watchdog tears the bridge down. Without the watchdog the
    // stop would wait out the page's own bounds (25 s and more), so anything well short of that shows it worked,
    // however busy the machine is.
    EXPECT_LT(Clock::now() - stopping, 20s);
    settle();
    const std::vector<MonitorCheck> checks = storedChecks();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_TRUE(checks[0].failure.has_value());
    EXPECT_EQ(checks[0].readingCount, 0);
}

} // namespace
} // namespace tavlen::test
