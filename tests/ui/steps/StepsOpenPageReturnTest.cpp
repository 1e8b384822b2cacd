#include "BrowserClientHarness.h"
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
        finish(steps.saveSteps(monitor, std::nullopt, StepsWorkflow{document}));
        finishInVirtualTime(store.loadSteps(monitor), world.time);
        view = std::make_unique<StepsEditorView>(monitor, store, nullptr);
        view->resize(700, 800);
        view->show();
        url = view->findChild<QLineEdit*>(QStringLiteral("steps-page-url"));
        status = view->findChild<QLabel*>(QStringLiteral("steps-capture-status"));
        failure = view->findChild<SymbolLabel*>(QStringLiteral("steps-page-failure"));
        size = view->findChild<QLabel*>(QStringLiteral("steps-image-size"));
        ASSERT_TRUE(url && status && failure && size);
    }

    void TearDown() override
    {
        view.reset();
        finishInVirtualTime(store.waitUntilIdle(true), world.time);
        flushDeferredDeletes();
    }

    BrowserClientHarness world;
    std::unique_ptr<FakeChrome> chrome;
    FakeExtension extension;
    StepsCaptureService capture{world.client(), world.time};
    ScriptedStepsReader reader{world.time};
    SQLiteStepsRepository steps{m_database};
    Uuid monitor = insertMonitor();
    StepsStore store{steps, capture, &reader, nullptr, nullptr, viewport, world.time};
    std::unique_ptr<StepsEditorView> view;
    QLineEdit* url = nullptr;
    QLabel* status = nullptr;
    SymbolLabel* failure = nullptr;
    QLabel* size = nullptr;
};

TEST_F(StepsOpenPageReturnTest, returnBeforeChromeHasToldItsStatus_saysWhyAndReturnOnceItIsIdleCaptures)
{
    // The profile is chosen; Chrome's answer to the status request that follows is held back.
    waitBounded(world.client().selectProfile("profile-a"));
    ASSERT_TRUE(chrome->nextOf<BrowserMessage::Selection>());
    const auto statusRequest = chrome->nextOf<BrowserMessage::Request>();
    ASSERT_TRUE(statusRequest);
    ASSERT_EQ(statusRequest->request.command, BrowserCommand::status);
    ASSERT_TRUE(world.client().isConnected());
    const std::string busy = "Chrome is busy or waiting for cleanup. Try again when it is idle.";
    ASSERT_TRUE(waitUntil([&] { return status->isVisible() && status->text().toStdString() == busy; }));

    url->setFocus();
    QTest::keyClick(url, Qt::Key_Return);
    EXPECT_FALSE(store.isBusy()) << "no test started";
    EXPECT_TRUE(failure->isVisible());
    EXPECT_EQ(failure->text().toStdString(), busy) << "the step's result says why";

    chrome->respond(statusRequest->executionID,
                    BrowserResponse{statusRequest->request.requestID, fakeStatus("idle"), true, {}, {}});
    ASSERT_TRUE(waitUntil([&] { return world.client().isIdle() && !status->isVisible(); }));
    // Chrome saw nothing but the status request it answered.
    EXPECT_TRUE(chrome->isQuiet()) << "the refused test sent nothing to Chrome";
    EXPECT_EQ(failure->text().toStdString(), busy) << "the refusal stays the step's result until the next test";
    chrome->setResponder(extension.responder());
    QTest::keyClick(url, Qt::Key_Return);
    EXPECT_TRUE(store.isBusy()) << "the test started";
    ASSERT_TRUE(waitUntil([&] { return !store.isBusy(); }));
    EXPECT_FALSE(failure->isVisible()) << failure->text().toStdString();
    EXPECT_TRUE(size->isVisible());
    EXPECT_EQ(size->text(), u"320 × 200"_qs);
    const auto screenshot = std::dynamic_pointer_cast<const StepsScreenshot>(
        store.state().session(monitor)->draft()->steps().front()->content().openPageSettings()->screenshot());
    ASSERT_NE(screenshot, nullptr);
    EXPECT_EQ(screenshot->url(), "https://a.test/");
    EXPECT_EQ(screenshot->image().width, 320u);
    EXPECT_EQ(screenshot->image().height, 200u);
}

} // namespace
} // namespace tavlen::ui::test
