#include "BoundedWait.h"
#include "EndToEndTest.h"
#include "StepsCardView.h"
#include "StepsOpenPageCard.h"
#include "StepsTabWindow.h"
#include "StepsTestControl.h"
#include "TavlenButton.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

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
    void runManualAndScheduledChecks()
    {
        finish(m_store->loadSteps(m_monitor, true));
        const auto waited = waitUntilScheduledCheckCanStart();
        std::cout << "Chrome's profile was ready for checks " << waited.count() << " ms after the restart\n";
        startThroughStore(StepsExecutionMode::manualCheck());
        settle();
        expectStoredReadingCheck(1);
        waitUntilScheduledCheckCanStart();
        runScheduledCheck();
        expectStoredReadingCheck(2);
    }
};

TEST_F(ChromeReconnectionTest, tavlenStartedAgainWhileChromiumRuns_checksWithoutChoosingTheProfileAgain)
{
    saveSteps(m_pages.url("/prices.html"), {1280, 800, 1, false}, priceRegion);
    const auto profile = client().state().selectedProfileID();
    restartTavlen();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(client().state().selectedProfileID(), profile);
    runManualAndScheduledChecks();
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

} // namespace
} // namespace tavlen::test
