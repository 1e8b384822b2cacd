#include "BoundedWait.h"
#include "BrowserConfiguration.h"
#include "EndToEndTest.h"
#include "StepsCardView.h"
#include "StepsOpenPageCard.h"
#include "StepsTabWindow.h"
#include "StepsTestControl.h"
#include "TavlenButton.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

// The kettle's price cell at device scale factor 1.
constexpr BrowserRect priceRegion = TestPages::kettlePriceRegion;

// Either side of the bridge restarting while the other keeps running: the profile chosen before is taken up again
// with no action from the user, and checks run.
class ChromeReconnectionTest : public EndToEndTest
{
protected:
    // The monitor's newest stored check succeeded with its one reading.
    void expectStoredReadingCheck(std::size_t count)
    {
        const std::vector<MonitorCheck> checks = storedChecks();
        ASSERT_EQ(checks.size(), count);
        ASSERT_EQ(checks[0].failure, std::nullopt) << checks[0].failure->code() << ": " << checks[0].failure->message();
        EXPECT_EQ(checks[0].readingCount, 1);
    }

    // A manual check as Check now starts it, then a scheduled check, each stored with its reading.
    void runManualAndScheduledChecks(std::size_t storedBefore = 0)
    {
        finish(m_store->loadSteps(m_monitor, true));
        const auto waited = waitUntilScheduledCheckCanStart();
        std::cout << "Chrome's profile was ready for checks " << waited.count() << " ms after the restart\n";
        startThroughStore(StepsExecutionMode::manualCheck());
        settle();
        expectStoredReadingCheck(storedBefore + 1);
        waitUntilScheduledCheckCanStart();
        runScheduledCheck();
        expectStoredReadingCheck(storedBefore + 2);
    }
};

TEST_F(ChromeReconnectionTest, tavlenStartedAgainWhileChromiumRuns_checksWithoutChoosingTheProfileAgain)
{
    saveSteps(m_pages.url("/prices.html"), {1280, 800, 1, false}, priceRegion);
    const auto profile = client().state().selectedProfileID();
    // Twice: a choice read at one start must still be there at the next.
    for (std::size_t start = 0; start < 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 2));
        restartTavlen();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(client().state().selectedProfileID(), profile);
        ASSERT_NO_FATAL_FAILURE(runManualAndScheduledChecks(2 * start));
    }
}

TEST_F(ChromeReconnectionTest, chromiumKilledAndStartedAgain_theOpenStepsTabFollowsAndChecksRun)
{
    const auto session = saveSteps(m_pages.url("/prices.html"), {1280, 800, 1, false}, priceRegion);
    StepsTabWindow tab(m_monitor, *m_store);
    ASSERT_NO_FATAL_FAILURE(tab.show(*session));
    const std::shared_ptr<Step> openPage = session->draft()->steps().front();
    ui::StepsCardView* card = tab.firstCard;
    ui::TavlenButton* play = card->testControl()->button();
    auto* status = card->openPageCard()->findChild<QLabel*>(QStringLiteral("steps-capture-status"));
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(play->isEnabled()) << play->toolTip().toStdString();
    EXPECT_FALSE(status->isVisible());

    SCOPED_TRACE("Chrome goes: the step cannot be tested, and the card says why");
    ASSERT_TRUE(m_chromium->stop()) << "Chromium left processes behind";
    const QString waiting = QStringLiteral("Waiting for Chrome... Click the Chrome button in the toolbar to connect.");
    EXPECT_TRUE(waitUntil([&] { return !play->isEnabled() && status->isVisible() && status->text() == waiting; }))
        << status->text().toStdString();
    EXPECT_EQ(play->toolTip(), waiting);

    SCOPED_TRACE("Chrome comes back: the card clears by itself, and the step runs");
    restartChromium();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitUntil([&] { return play->isEnabled() && !status->isVisible(); }, connectBound))
        << status->text().toStdString() << "\n"
        << m_chromium->extensionLog();
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto kind = openPage->execution().kind();
            return !m_store->isBusy() &&
                   (kind == StepsExecutionState::Kind::succeeded || kind == StepsExecutionState::Kind::failed);
        },
        checkBound));
    EXPECT_EQ(openPage->execution().kind(), StepsExecutionState::Kind::succeeded);
    EXPECT_TRUE(storedChecks().empty()) << "a step test stores nothing";

    waitUntilScheduledCheckCanStart();
    runScheduledCheck();
    expectStoredReadingCheck(1);
}

// While Tavlen is not running, each attempt of the extension starts TavlenBrowserHost, which answers that Tavlen is
// unavailable and ends: the attempts keep a pause of seconds between them. Once Tavlen runs, Chrome connects soon.
TEST_F(ChromeReconnectionTest, tavlenNotRunning_chromeStartsTheHostOnlyEverySeveralSeconds_andConnectsOnceTavlenRuns)
{
    waitBounded(client().stop(), 30s);
    ASSERT_TRUE(waitUntil([&] { return m_chromium->extensionLog().find("disconnected") != std::string::npos; }))
        << m_chromium->extensionLog();

    // Chromium reads the host's manifest at each start: point it at a script that counts the starts.
    const auto manifestPath =
        m_home / "config" / "chromium" / "NativeMessagingHosts" / (BrowserConfiguration::load().hostName + ".json");
    nlohmann::json manifest = nlohmann::json::parse(std::ifstream(manifestPath));
    const auto starts = m_home / "host-starts";
    const auto counter = m_home / "counting-host";
    {
        std::ofstream script(counter);
        script << "#!/bin/sh\necho started >> '" << starts.string() << "'\nexec '"
               << manifest["path"].get<std::string>() << "' \"$@\"\n";
    }
    std::filesystem::permissions(counter, std::filesystem::perms::owner_all);
    manifest["path"] = counter.string();
    std::ofstream(manifestPath) << manifest.dump();

    // Thirty seconds of Chrome with Tavlen gone; nothing to wait for but the time.
    const auto watched = Clock::now();
    QTest::qWait(30'000);
    const auto lines = [&] {
        std::ifstream file(starts);
        return static_cast<std::size_t>(
            std::count(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>(), '\n'));
    };
    const std::size_t started = lines();
    std::cout << "TavlenBrowserHost started " << started << " times in "
              << std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - watched).count()
              << " s without Tavlen\n";
    EXPECT_GE(started, 2u) << "the extension stopped trying";
    EXPECT_LE(started, 10u) << "the extension retries too often\n" << m_chromium->extensionLog();

    const auto starting = Clock::now();
    restartTavlen();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitUntil([&] { return client().isIdle(); }, connectBound)) << m_chromium->extensionLog();
    std::cout << "Chrome connected and was idle "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - starting).count()
              << " ms after Tavlen started\n";
}

} // namespace
} // namespace tavlen::test
