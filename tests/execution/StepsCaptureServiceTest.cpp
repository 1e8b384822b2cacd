/*
 * Runs the capture service against a scripted browser and a virtual clock, then checks the phases
 * it reports, the browser calls it makes and the sentence it fails with. A capture is a coroutine
 * task: the fixture starts it, finishInVirtualTime drives it to its end, and failureOf turns a
 * thrown error into comparable text. Phase changes come back through a signal on the settings
 * object, and the fixture records them and hands them to an optional hook, which lets a test
 * cancel or go stale at an exact phase. The table-driven tests build a new browser and service for
 * each row but share the fixture's clock, settings and phase list.
 */
#include "StepsCaptureService.h"

#include "BridgeFailure.h"
#include "CancelledError.h"
#include "ScriptedStepsBrowser.h"
#include "StepsOpenPageSettings.h"
#include "StepsScreenshot.h"
#include "VirtualTimeWait.h"

#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

const BrowserCaptureSettings viewport{320, 200, 1, false};

class StepsCaptureServiceTest : public testing::Test
{
protected:
    StepsCaptureServiceTest()
    {
        // The phase is stored before the hook runs, so a phase at which the hook cancels still
        // appears in the list. The hook receives a dereferenced optional, so while one is
        // installed each change must carry a value.
        QObject::connect(&settings, &StepsOpenPageSettings::phaseChanged, [this] {
            phases.push_back(settings.phase());
            if (onPhase) {
                onPhase(*settings.phase());
            }
        });
    }

    QCoro::Task<std::shared_ptr<const StepsScreenshot>>
    capture(std::int64_t delay = 0, std::string url = "https://a.test/", BrowserCaptureSettings size = viewport)
    {
        // The lambda reads current whenever the service asks, so a test can change the answer
        // while a capture is under way.
        return service.capture(
            std::move(url), delay, size, settings, [this] { return current; }, std::nullopt, stop.get_token());
    }

    // The failure's sentence, or "cancelled"; "none" when the capture succeeded.
    std::string failureOf(QCoro::Task<std::shared_ptr<const StepsScreenshot>> task)
    {
        try {
            // Rethrows whatever the task ended with. Cancellation has its own handler first, so it
            // yields a fixed word and not an exception text.
            finishInVirtualTime(std::move(task), time);
        } catch (const CancelledError&) {
            return "cancelled";
        } catch (const std::exception& error) {
            return error.what();
        }
        return "none";
    }

    // Declaration order matters here: the browser is built on the clock, and the service on both,
    // so each must exist before the next and outlive it.
    VirtualTime time;
    ScriptedStepsBrowser browser{time};
    StepsCaptureService service{browser, time};
    StepsOpenPageSettings settings{"https://a.test/", 320, 200, false, 1};
    std::stop_source stop;
    bool current = true;
    std::vector<std::optional<StepsCapturePhase>> phases;
    std::function<void(StepsCapturePhase)> onPhase;
};

TEST_F(StepsCaptureServiceTest, unavailableReason_followsCapturingThenConnectionThenIdleness)
{
    EXPECT_EQ(service.unavailableReason(), std::nullopt);
    browser.idle = false;
    EXPECT_EQ(service.unavailableReason(), "Chrome is busy or waiting for cleanup. Try again when it is idle.");
    // The browser is still not idle at this point, so the next expectation shows that a missing
    // connection outranks being busy. The sentence is the browser's own state text followed by the
    // hint about the toolbar button.
    browser.connected = false;
    browser.state = "Select a Chrome profile to continue.";
    EXPECT_EQ(service.unavailableReason(),
              "Select a Chrome profile to continue. Click the Chrome button in the toolbar to connect.");
    EXPECT_EQ(failureOf(capture()),
              "Select a Chrome profile to continue. Click the Chrome button in the toolbar to connect.");
    // The attempted capture gave the same sentence as the query and never reached the browser.
    EXPECT_TRUE(browser.calls.empty());
}

TEST_F(StepsCaptureServiceTest, goodCapture_passesEveryPhaseAndClosesTheTabWithTheHeldConnection)
{
    // A nonzero delay is needed for the waiting phase to show up in the expected list.
    const std::shared_ptr<const StepsScreenshot> screenshot = finishInVirtualTime(capture(3), time);
    ASSERT_NE(screenshot, nullptr);
    EXPECT_EQ(screenshot->image().width, 320u);
    EXPECT_EQ(phases,
              (std::vector<std::optional<StepsCapturePhase>>{StepsCapturePhase::loading,
                                                             StepsCapturePhase::waiting,
                                                             StepsCapturePhase::capturing,
                                                             StepsCapturePhase::closing,
                                                             StepsCapturePhase::decoding}));
    EXPECT_EQ(browser.calls, (std::vector<std::string>{"start https://a.test/", "capture 2", "finish connection-1"}));
    EXPECT_EQ(browser.startedExecutionID, browser.finishedExecutionID);
    // Parsing the ID and printing it again in uppercase must give back the same text, so this
    // proves both that it is a valid UUID and that it was sent in uppercase.
    EXPECT_EQ(Uuid::parse(browser.startedExecutionID)->uppercaseString(), browser.startedExecutionID);
    EXPECT_FALSE(service.capturing());
}

TEST_F(StepsCaptureServiceTest, delay_isSleptInFullAndZeroSkipsWaiting)
{
    auto task = capture(3);
    // 2999 ms is one millisecond short of the 3 second delay, so only the start call has been
    // made. The next advance reaches exactly 3000 ms and releases the capture.
    time.advance(2999ms);
    EXPECT_EQ(browser.calls.size(), 1u) << "still waiting before the capture";
    time.advance(1ms);
    // Captured as the delay ended; the tab closes once the capture has been looked at, off the main thread.
    ASSERT_GE(browser.calls.size(), 2u);
    EXPECT_EQ(browser.calls[1], "capture 2");
    ASSERT_NE(finishInVirtualTime(std::move(task), time), nullptr);
    EXPECT_EQ(browser.calls.size(), 3u);

    // The first capture left a waiting entry in the shared list, which would spoil the count
    // below.
    phases.clear();
    ASSERT_NE(finishInVirtualTime(capture(0), time), nullptr);
    EXPECT_EQ(std::count(phases.begin(), phases.end(), StepsCapturePhase::waiting), 0);
}

TEST_F(StepsCaptureServiceTest, refusals_happenBeforeAnyBrowserCall)
{
    struct Row
    {
        const char* name;
        std::int64_t delay;
        std::string url;
        BrowserCaptureSettings size;
        // Left empty by rows that need no browser change. Calling an empty std::function throws,
        // hence the check in the loop.
        std::function<void(ScriptedStepsBrowser&)> adjust;
        std::string failure;
    };

    // The delays 61 and -1 sit just outside the accepted range of 0 to 60, so they pin both of its
    // ends.
    const std::vector<Row> rows{
        {"not a page address", 0, "ftp://a.test/", viewport, {}, "Enter a complete HTTP(S) URL."},
        {"delay above a minute", 61, "https://a.test/", viewport, {}, "Enter a screenshot delay from 0 to 60 seconds."},
        {"negative delay", -1, "https://a.test/", viewport, {}, "Enter a screenshot delay from 0 to 60 seconds."},
        {"zero width",
         0,
         "https://a.test/",
         {0, 200, 1, false},
         {},
         "Enter positive viewport dimensions and device scale factor."},
        {"busy Chrome",
         0,
         "https://a.test/",
         viewport,
         [](ScriptedStepsBrowser& b) { b.idle = false; },
         "Chrome is busy or waiting for cleanup. Try again when it is idle."},
        {"no live connection",
         0,
         "https://a.test/",
         viewport,
         [](ScriptedStepsBrowser& b) { b.connection.reset(); },
         "Chrome disconnected. Start a new session after reconnecting."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedStepsBrowser fresh(time);
        if (row.adjust) {
            row.adjust(fresh);
        }
        StepsCaptureService refusing(fresh, time);
        auto task = refusing.capture(row.url, row.delay, row.size, settings, [] { return true; }, std::nullopt, {});
        EXPECT_EQ(failureOf(std::move(task)), row.failure);
        EXPECT_TRUE(fresh.calls.empty());
        EXPECT_FALSE(refusing.capturing());
    }
    // The settings object is shared by all the rows, so this one check covers every refusal: none
    // of them reported a phase.
    EXPECT_TRUE(phases.empty());
}

TEST_F(StepsCaptureServiceTest, secondCapture_isRefusedAtOnceWithoutDisturbingTheFirst)
{
    // The task runs up to its first suspension as soon as it is created, so the service already
    // counts as capturing before any time passes.
    auto first = capture(5);
    EXPECT_TRUE(service.capturing());
    EXPECT_EQ(failureOf(capture()), "Another check or browser operation is active.");
    EXPECT_NE(finishInVirtualTime(std::move(first), time), nullptr);
    // Start, capture and finish of the first task make three. A call made for the refused one
    // would raise the count.
    EXPECT_EQ(browser.calls.size(), 3u);
    EXPECT_FALSE(service.capturing());
}

TEST_F(StepsCaptureServiceTest, failuresAfterTheStart_closeTheTabOnceAndKeepTheirError)
{
    struct Row
    {
        const char* name;
        std::function<void(ScriptedStepsBrowser&)> adjust;
        // An empty value never equals a phase, so rows without one run without being cancelled.
        std::optional<StepsCapturePhase> cancelAt;
        std::string failure;
    };

    const std::vector<Row> rows{
        {"opening fails",
         [](ScriptedStepsBrowser& b) {
             b.startError = std::make_exception_ptr(BridgeFailure("Chrome said no.", std::string_view("busy")));
         },
         std::nullopt,
         "Chrome said no."},
        {"capturing fails",
         [](ScriptedStepsBrowser& b) { b.captureError = std::make_exception_ptr(BridgeFailure("Too slow.")); },
         std::nullopt,
         "Too slow."},
        {"geometry not kept",
         [](ScriptedStepsBrowser& b) {
             // The snapshot claims 640 by 400 where 320 by 200 was requested, so the capture
             // itself succeeds and the mismatch is what fails.
             b.snapshot = fakeSnapshot({640, 400, 1, false}, "https://a.test/");
         },
         std::nullopt,
         "Chrome did not maintain the requested capture viewport or pixel scale. Start a new session."},
        {"cancelled while loading",
         [](ScriptedStepsBrowser& b) { b.holdStart = true; },
         StepsCapturePhase::loading,
         "cancelled"},
        {"cancelled while waiting", {}, StepsCapturePhase::waiting, "cancelled"},
        {"cancelled while capturing",
         [](ScriptedStepsBrowser& b) { b.holdCapture = true; },
         StepsCapturePhase::capturing,
         "cancelled"},
        {"cancelled while closing", {}, StepsCapturePhase::closing, "cancelled"},
        {"cancelled while decoding", {}, StepsCapturePhase::decoding, "cancelled"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedStepsBrowser fresh(time);
        if (row.adjust) {
            row.adjust(fresh);
        }
        StepsCaptureService failing(fresh, time);
        std::stop_source cancel;
        // The hook holds the row and stop source by reference, so each pass must install a new one
        // before it starts its task.
        onPhase = [&](StepsCapturePhase phase) {
            if (phase == row.cancelAt) {
                cancel.request_stop();
            }
        };
        // The 2 second delay makes the waiting phase occur. With zero it would be skipped and the
        // row that cancels there would never trigger.
        auto task = failing.capture(
            "https://a.test/", 2, viewport, settings, [] { return true; }, std::nullopt, cancel.get_token());
        EXPECT_EQ(failureOf(std::move(task)), row.failure);
        // Exactly one finish is expected in every row, including the one where opening fails and
        // those cancelled during or after closing.
        EXPECT_EQ(std::count_if(fresh.calls.begin(),
                                fresh.calls.end(),
                                [](const std::string& call) { return call.starts_with("finish"); }),
                  1);
        EXPECT_FALSE(failing.capturing());
    }
}

TEST_F(StepsCaptureServiceTest, unconfirmedClose_failsAlthoughTheSnapshotWasGood)
{
    browser.finishAnswer = false;
    EXPECT_EQ(failureOf(capture()),
              "Chrome did not confirm that its temporary tab closed. Click the Chrome button in the toolbar to check "
              "the connection.");
    // Closing is the last phase seen, so decoding does not begin until the browser has confirmed
    // the close.
    EXPECT_EQ(phases.back(), StepsCapturePhase::closing);
}

TEST_F(StepsCaptureServiceTest, undecodableImage_failsWithTheImageSentence)
{
    BrowserSnapshot wrongSize = fakeSnapshot(viewport, "https://a.test/");
    // Only the stated image width changes, while the requested viewport stays as it was. The
    // failure is therefore the image sentence and not the one about viewport geometry.
    wrongSize.imageWidth += 1;
    browser.snapshot = wrongSize;
    EXPECT_EQ(failureOf(capture()),
              "Chrome returned an image that could not be opened. Test the Open page step again.");
    EXPECT_FALSE(service.capturing());
}

TEST_F(StepsCaptureServiceTest, phases_stopChangingOnceTheExecutionIsNoLongerCurrent)
{
    // Going stale at the capturing phase does not stop the work: the capture still returns a
    // screenshot, but closing and decoding are no longer written to the settings, which stay at
    // capturing.
    onPhase = [this](StepsCapturePhase phase) {
        if (phase == StepsCapturePhase::capturing) {
            current = false;
        }
    };
    EXPECT_NE(finishInVirtualTime(capture(1), time), nullptr);
    EXPECT_EQ(settings.phase(), StepsCapturePhase::capturing);
}

} // namespace
} // namespace tavlen::test
