/*
 * Drives the steps editor with key presses against a real store, a SQLite repository and a browser
 * client whose Chrome side is a fake. The fixture saves and loads a document first, then builds
 * the view and looks up its widgets by object name. The tests make the store refuse a test run,
 * once because the browser has not reported idle and once during navigation. They check that the
 * reason appears in the status line, not as a failure of the step, and disappears when its cause
 * ends.
 */
#include "BrowserClientHarness.h"
#include "ExecutionText.h"
#include "SQLiteStepsRepository.h"
#include "ScriptedStepsReader.h"
#include "StepsCaptureService.h"
#include "StepsEditorView.h"
#include "StepsScreenshot.h"
#include "StepsStore.h"
#include "SymbolLabel.h"
#include "VirtualTimeWait.h"
#include "WorkspaceFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tavlen::ui::test {
namespace {

using namespace tavlen::test;

// Used both as the store's setting and as the step's own viewport. Its 320 and 200 are the sizes
// the first test expects in the label and in the captured image.
constexpr BrowserCaptureSettings viewport{320, 200, 1, false};

// The Open page step's address and Return in the Steps tab over the real browser client, its host and a Chrome
// played by the test, which holds its answers back where a user can be quicker than Chrome.
class StepsOpenPageReturnTest : public WorkspaceFixture
{
protected:
    void SetUp() override
    {
        world.start();
        chrome = world.connect("profile-a");
        StepsDocument document = sampleDocument(std::nullopt, {}, "https://a.test/");
        std::get<StepsDocument::OpenPage>(document.steps.front().content).viewport = viewport;
        std::get<StepsDocument::OpenPage>(document.steps.front().content).delay = 0;
        // The document must be in the repository before the store loads it, and the session must
        // be loaded before the view is built on it.
        finish(steps.saveSteps(monitor, std::nullopt, StepsWorkflow{document}));
        finishInVirtualTime(store.loadSteps(monitor), world.time);
        view = std::make_unique<StepsEditorView>(monitor, store, nullptr);
        view->resize(700, 800);
        view->show();
        url = view->findChild<QLineEdit*>(QStringLiteral("steps-page-url"));
        status = view->findChild<QLabel*>(QStringLiteral("steps-capture-status"));
        failure = view->findChild<SymbolLabel*>(QStringLiteral("steps-page-failure"));
        size = view->findChild<QLabel*>(QStringLiteral("steps-image-size"));
        // The tests dereference these pointers unchecked. A fatal failure in SetUp makes
        // GoogleTest skip the test body, so a renamed widget fails here instead of crashing there.
        ASSERT_TRUE(url && status && failure && size);
    }

    void TearDown() override
    {
        // The view refers to the store, so it goes first. The store then finishes its outstanding
        // work, and deferred deletes run while the members below still exist.
        view.reset();
        finishInVirtualTime(store.waitUntilIdle(true), world.time);
        flushDeferredDeletes();
    }

    // Declaration order matters: the capture service uses the world, and the store uses the
    // repository, the capture service and the reader. Members are destroyed in reverse, so each
    // user goes before what it uses.
    BrowserClientHarness world;
    std::unique_ptr<FakeChrome> chrome;
    FakeExtension extension;
    StepsCaptureService capture{world.client(), world.time};
    ScriptedStepsReader reader{world.time};
    SQLiteStepsRepository steps{m_database};
    Uuid monitor = insertMonitor();
    StepsStore store{steps, capture, &reader, nullptr, nullptr, viewport, world.time};
    std::unique_ptr<StepsEditorView> view;
    // These four belong to the view and dangle once TearDown has reset it.
    QLineEdit* url = nullptr;
    QLabel* status = nullptr;
    SymbolLabel* failure = nullptr;
    QLabel* size = nullptr;

    std::shared_ptr<Step> firstStep() const { return store.state().session(monitor)->draft()->steps().front(); }
};

TEST_F(StepsOpenPageReturnTest, returnBeforeChromeHasToldItsStatus_saysWhyAndReturnOnceItIsIdleCaptures)
{
    // The profile is chosen; Chrome's answer to the status request that follows is held back.
    waitBounded(world.client().selectProfile("profile-a"));
    // No responder is set yet, so the test takes each message itself. The selection has to be
    // taken first to reach the status request behind it.
    ASSERT_TRUE(chrome->nextOf<BrowserMessage::Selection>());
    const auto statusRequest = chrome->nextOf<BrowserMessage::Request>();
    ASSERT_TRUE(statusRequest);
    ASSERT_EQ(statusRequest->request.command, BrowserCommand::status);
    ASSERT_TRUE(world.client().isConnected());
    const std::string busy = "Chrome is busy or waiting for cleanup. Try again when it is idle.";
    // The reason is already shown before Return is pressed; the checks after the key press show
    // that it stays and that no run starts.
    ASSERT_TRUE(waitUntil([&] { return status->isVisible() && status->text().toStdString() == busy; }));

    url->setFocus();
    QTest::keyClick(url, Qt::Key_Return);
    EXPECT_FALSE(store.isBusy()) << "no test started";
    EXPECT_EQ(status->text().toStdString(), busy) << "the status line says why";
    EXPECT_FALSE(failure->isVisible()) << "the refusal is no result of the step: " << failure->text().toStdString();
    EXPECT_EQ(store.testRefusal(monitor, firstStep()->id()), busy);

    // The answer carries the execution and request IDs of the held request, which tie it to that
    // request.
    chrome->respond(statusRequest->executionID,
                    BrowserResponse{statusRequest->request.requestID, fakeStatus("idle"), true, {}, {}});
    // Once Chrome is idle, nothing says the test was refused any more.
    ASSERT_TRUE(waitUntil([&] { return world.client().isIdle() && !status->isVisible(); }));
    EXPECT_EQ(store.testRefusal(monitor, firstStep()->id()), std::nullopt);
    EXPECT_FALSE(failure->isVisible());
    // Chrome saw nothing but the status request it answered.
    EXPECT_TRUE(chrome->isQuiet()) << "the refused test sent nothing to Chrome";
    // Set only after the quiet check. With a responder in place earlier, the status request would
    // not have been held back for the test.
    chrome->setResponder(extension.responder());
    QTest::keyClick(url, Qt::Key_Return);
    // Checked straight after the key press, with no wait between, so the store must become busy
    // while handling the key.
    EXPECT_TRUE(store.isBusy()) << "the test started";
    ASSERT_TRUE(waitUntil([&] { return !store.isBusy(); }));
    EXPECT_FALSE(failure->isVisible()) << failure->text().toStdString();
    EXPECT_TRUE(size->isVisible());
    EXPECT_EQ(size->text(), u"320 × 200"_qs);
    // The step exposes its screenshot through a more general type. The cast yields null for a
    // missing or different one, which the next assertion catches.
    const auto screenshot = std::dynamic_pointer_cast<const StepsScreenshot>(
        store.state().session(monitor)->draft()->steps().front()->content().openPageSettings()->screenshot());
    ASSERT_NE(screenshot, nullptr);
    EXPECT_EQ(screenshot->url(), "https://a.test/");
    EXPECT_EQ(screenshot->image().width, 320u);
    EXPECT_EQ(screenshot->image().height, 200u);
}

TEST_F(StepsOpenPageReturnTest, aTestRefusedAfterACapture_saysWhyUntilItsCauseEndsAndTheCaptureStaysDone)
{
    chrome->setResponder(extension.responder());
    waitBounded(world.client().selectProfile("profile-a"));
    // Return pressed before the client is idle would be refused, as in the test above, and there
    // would be no capture to protect.
    ASSERT_TRUE(waitUntil([&] { return world.client().isIdle() && !status->isVisible(); }));
    url->setFocus();
    QTest::keyClick(url, Qt::Key_Return);
    // This would also hold if no run had started; the succeeded state asserted below rules that
    // out.
    ASSERT_TRUE(waitUntil([&] { return !store.isBusy(); }));
    const std::shared_ptr<Step> page = firstStep();
    ASSERT_EQ(page->execution().kind(), StepsExecutionState::Kind::succeeded) << page->execution().message();
    // The screenshot and duration are kept from before the refusal, so the later comparisons show
    // that the refused run replaced neither.
    const auto screenshot = page->content().openPageSettings()->screenshot();
    const auto duration = page->executionDuration();

    // A test asked for while a navigation decides (the unsaved-changes question is open) is refused. The editor is
    // disabled then, so the test asks the store as the card's Return and play button do.
    store.setIsNavigating(true);
    store.startExecution(monitor, StepsExecutionMode::testStep(page->id()));
    const std::string navigating(execution_text::finishNavigation);
    EXPECT_FALSE(store.isBusy()) << "no test started";
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text().toStdString(), navigating) << "the status line says why";
    EXPECT_FALSE(failure->isVisible()) << failure->text().toStdString();
    EXPECT_EQ(page->execution().kind(), StepsExecutionState::Kind::succeeded) << "the capture still counts as done";
    EXPECT_EQ(page->executionDuration(), duration);
    EXPECT_EQ(page->content().openPageSettings()->screenshot(), screenshot);
    EXPECT_TRUE(size->isVisible());

    // Ending the navigation is enough to clear the reason: no new run is requested, and the step
    // keeps its earlier result.
    store.setIsNavigating(false);
    ASSERT_TRUE(waitUntil([&] { return !status->isVisible(); })) << status->text().toStdString();
    EXPECT_FALSE(failure->isVisible());
    EXPECT_EQ(page->execution().kind(), StepsExecutionState::Kind::succeeded);
    EXPECT_EQ(page->content().openPageSettings()->screenshot(), screenshot);
}

} // namespace
} // namespace tavlen::ui::test
