/*
 * Follows a browser session from start through captures to its end, with the test playing Chrome's
 * part. Most tests start a task on the client, take the request from the fake connection, answer
 * it, and then wait for the task; waiting before answering would not get anywhere. The client
 * keeps one owner, the execution that started the session, and the tests check when that owner is
 * kept or released. Failures are compared as strings made by failureOf and failure, which share
 * one format. Pauses and time limits run on the harness's clock, so they pass when a test advances
 * it.
 */
#include "BoundedWait.h"
#include "BridgeFailure.h"
#include "BrowserClientHarness.h"
#include "BrowserClientText.h"
#include "CancelledError.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tavlen {
namespace {

using namespace std::chrono_literals;
using test::BrowserClientHarness;
using test::FakeChrome;
using test::fakeSnapshot;
using test::fakeStatus;
using test::waitBounded;
using test::waitUntil;
using Request = BrowserMessage::Request;
using Cancel = BrowserMessage::Cancel;

constexpr const char* execution = "6E1B0D2C-3A4F-4B5E-9C7D-8E9F0A1B2C3D";
constexpr const char* page = "https://example.com/prices";
const BrowserCaptureSettings viewport{320, 200, 1, false};

// The failure a task ended with, as "message|code"; "" when it succeeded, "cancelled" for a cancellation.
template <class T> std::string failureOf(QCoro::Task<T> task)
{
    try {
        // The task's value is discarded, as only the way it ended matters. Exceptions other than
        // the two caught below pass on and fail the test.
        waitBounded(std::move(task));
    } catch (const BridgeFailure& failure) {
        // A failure without a code still ends in the bar, so "Stale." gives "Stale.|" and can
        // never be mistaken for the empty string of a success.
        return failure.message() + "|" + failure.code().value_or("");
    } catch (const CancelledError&) {
        return "cancelled";
    }
    return "";
}

// Builds the expected side in the format of failureOf; leaving out the code asserts that the
// failure carries none.
std::string failure(std::string_view message, std::string_view code = "")
{
    return std::string(message) + "|" + std::string(code);
}

BrowserResponse answer(const Request& request, BrowserStatus status, std::optional<BrowserSnapshot> snapshot = {})
{
    // Repeats the id of the request, which ties the answer to the question it belongs to.
    return {request.request.requestID, std::move(status), true, std::move(snapshot), std::nullopt};
}

// Takes a status besides the error because Chrome reports its state even when it refuses, and the
// client uses that state to decide whether the owner is released.
BrowserResponse refusal(const std::string& requestID, BrowserStatus status, std::string code, std::string message)
{
    return {requestID, std::move(status), false, std::nullopt, BrowserToolError{std::move(code), std::move(message)}};
}

class BrowserSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world.start();
        // Leaves a connected and selected profile, so that a test can start a session right away.
        chrome = world.connectSelected("profile-a");
    }

    BrowserClient& client() { return world.client(); }

    const BrowserClientState& state() { return world.state(); }

    // Starts a session for the execution and answers the start with an active session.
    void startSession(const std::string& executionID = execution, const std::string& session = "session-1")
    {
        // The task is held and awaited last: it can finish only after the fake Chrome has taken
        // the request and answered it below.
        auto starting = client().startSession(executionID, page, viewport, {});
        const auto start = chrome->nextOf<Request>();
        // A failure here leaves this helper but not the test that called it.
        ASSERT_TRUE(start);
        chrome->respond(start->executionID, answer(*start, fakeStatus("active", session)));
        waitBounded(std::move(starting));
    }

    // Answers the next capture request with a stale refusal; when the client is to retry, lets its pause pass.
    void answerStale(bool retried = true)
    {
        const auto capture = chrome->nextOf<Request>();
        ASSERT_TRUE(capture);
        // Counted before the answer goes out, so that the timer for the pause shows up as an
        // increase.
        const auto armed = world.time.armedTimers();
        chrome->respond(
            capture->executionID,
            refusal(capture->request.requestID, fakeStatus("active", "session-1"), "stale_snapshot", "Stale."));
        if (retried) {
            // The timer has to exist before the clock moves. Time advanced too early would not
            // count towards the pause.
            ASSERT_TRUE(waitUntil([&] { return world.time.armedTimers() > armed; })) << "no pause before the retry";
            // The pause is 200 ms: after 199 nothing may be sent, and the last millisecond
            // releases the retry.
            world.time.advance(199ms);
            EXPECT_TRUE(chrome->isQuiet()) << "retried before the pause ended";
            world.time.advance(1ms);
        }
    }

    BrowserClientHarness world;
    // Declared after the harness and so destroyed before it, which closes Chrome's end while the
    // harness still exists.
    std::unique_ptr<FakeChrome> chrome;
};

TEST_F(BrowserSessionTest, aSession_startsCapturesAndFinishesOverTheSelectedConnection)
{
    ASSERT_TRUE(client().isIdle());
    auto starting = client().startSession(execution, page, viewport, {});
    const auto start = chrome->nextOf<Request>();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->executionID, execution);
    EXPECT_EQ(start->request.command, BrowserCommand::start);
    EXPECT_EQ(start->request.url, page);
    EXPECT_EQ(start->request.viewport, viewport);
    // A start names no session, because the id comes back in Chrome's answer and is used from then
    // on.
    EXPECT_EQ(start->request.sessionID, std::nullopt);
    // The client counts as working as soon as the start is under way, before Chrome has said
    // anything.
    EXPECT_TRUE(state().working());
    EXPECT_FALSE(client().isIdle());
    chrome->respond(start->executionID, answer(*start, fakeStatus("active", "session-1")));
    waitBounded(std::move(starting));
    EXPECT_EQ(state().executionID(), execution);
    EXPECT_EQ(state().status().sessionID, "session-1");
    EXPECT_FALSE(state().working());

    auto capturing = client().captureSnapshot(2, {});
    const auto capture = chrome->nextOf<Request>();
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->request.command, BrowserCommand::capturePage);
    // The id from the answer to the start is now sent along with the capture.
    EXPECT_EQ(capture->request.sessionID, "session-1");
    const auto snapshot = fakeSnapshot(viewport, page);
    chrome->respond(capture->executionID, answer(*capture, fakeStatus("active", "session-1"), snapshot));
    EXPECT_EQ(waitBounded(std::move(capturing)), snapshot);
    EXPECT_EQ(state().capture, std::nullopt) << "the capture is handed over, not kept";

    // Finishing names both the execution and the connection, and both have to match the current
    // session.
    auto finishing = client().finishSession(execution, chrome->connectionID());
    // Already true while the cancel is unanswered; it ends together with the task.
    EXPECT_TRUE(state().isFinishingSession());
    const auto cancel = chrome->nextOf<Cancel>();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->executionID, execution);
    // The answer to a cancel carries the id of the cancel itself. Its idle status is what makes
    // finishing return true.
    chrome->respond(execution, BrowserResponse{cancel->requestID, fakeStatus("idle"), true, {}, {}});
    EXPECT_TRUE(waitBounded(std::move(finishing)));
    EXPECT_EQ(state().executionID(), std::nullopt);
    EXPECT_FALSE(state().isFinishingSession());
    EXPECT_TRUE(client().isIdle());
}

TEST_F(BrowserSessionTest, aWellBehavedExtension_servesACaptureThatKeepsTheViewport)
{
    // Declared before the connection that uses its responder, so it is destroyed after it. The
    // responder answers by itself, which lets this test wait for each task directly.
    test::FakeExtension extension;
    auto served = world.connect("profile-b", "Served");
    served->setResponder(extension.responder());
    // Moves the selection away from the profile that SetUp had chosen, so the requests below go to
    // this connection.
    world.select(*served, "profile-b");
    ASSERT_TRUE(client().isIdle());

    const BrowserCaptureSettings retina{300, 150, 2, false};
    waitBounded(client().startSession(execution, page, retina, {}));
    const auto snapshot = waitBounded(client().captureSnapshot(2, {}));
    EXPECT_NO_THROW(snapshot.checkGeometry(retina));
    // The image is measured in device pixels: a width of 300 at scale 2 gives 600.
    EXPECT_EQ(snapshot.imageWidth, 600);
    EXPECT_EQ(snapshot.url, page);
    EXPECT_TRUE(waitBounded(client().finishSession(execution, *client().connectionID())));
    EXPECT_TRUE(client().isIdle());
}

TEST_F(BrowserSessionTest, startSession_checksTheViewportFirst_thenRefusesUnlessIdle_sendingNothing)
{
    // The client is idle and connected here, so the width of 0 is the one reason left for the
    // refusal.
    EXPECT_EQ(failureOf(client().startSession(execution, page, BrowserCaptureSettings{0, 200, 1, false}, {})),
              failure(bridge_text::invalidCaptureSettings, bridge_code::invalidRequest));

    // A second harness is needed for a client that is connected but does not know its profile's
    // status yet. The one from SetUp is already idle.
    BrowserClientHarness fresh("profile-a");
    fresh.start();
    auto connected = fresh.connect("profile-a", "Work", false);
    // Taking this request off the connection first leaves isQuiet below to speak for the refused
    // start alone.
    ASSERT_TRUE(connected->nextOf<Request>()) << "the status request after the welcome, left unanswered";
    ASSERT_TRUE(fresh.client().isConnected());
    EXPECT_FALSE(fresh.state().hasSelectedStatus());
    EXPECT_EQ(failureOf(fresh.client().startSession(execution, page, viewport, {})), failure(browser_text::notIdle));
    // A refused start must not record an owner, or later starts would be blocked by a session that
    // never was.
    EXPECT_EQ(fresh.state().executionID(), std::nullopt);
    EXPECT_TRUE(connected->isQuiet());
    EXPECT_TRUE(chrome->isQuiet());
}

TEST_F(BrowserSessionTest, aSecondOperation_isRefused_whileTheFirstWaits)
{
    startSession();
    auto capturing = client().captureSnapshot(0, {});
    const auto capture = chrome->nextOf<Request>();
    ASSERT_TRUE(capture);

    // The capture is refused because another operation is waiting, while the start below is
    // refused earlier in its meaning: a client with a session is not idle.
    EXPECT_EQ(failureOf(client().captureSnapshot(0, {})), failure(browser_text::operationRunning));
    EXPECT_EQ(failureOf(client().startSession("7A1B0D2C-3A4F-4B5E-9C7D-8E9F0A1B2C3D", page, viewport, {})),
              failure(browser_text::notIdle));
    EXPECT_TRUE(chrome->isQuiet()) << "nothing queued";

    const auto snapshot = fakeSnapshot(viewport, page);
    chrome->respond(capture->executionID, answer(*capture, fakeStatus("active", "session-1"), snapshot));
    // The first capture still gets its own snapshot, so the two refusals did not disturb it.
    EXPECT_EQ(waitBounded(std::move(capturing)), snapshot);
}

TEST_F(BrowserSessionTest, aSessionCommand_withoutAnOwnedSession_isRefused)
{
    // The client is connected and idle, but no execution owns a session, so the command fails
    // without reaching Chrome.
    EXPECT_EQ(failureOf(client().captureSnapshot(2, {})), failure(browser_text::noSession));
    EXPECT_TRUE(chrome->isQuiet());
}

// Chrome may end a session between the owner's commands: its tab closed just as its page loaded, the debugging bar's
// Cancel, Chrome gone. The owner's next command fails with what happened, and finishing it needs no cancel once
// Chrome reports idle.
TEST_F(BrowserSessionTest, aSessionChromeEndedBetweenCommands_failsTheOwnersNextCommandWithWhatHappened)
{
    enum class Finish
    {
        atOnce,      // Chrome reported idle: finishing is true without a cancel
        withCancel,  // the session is still held: finishing cancels it
        unconfirmed, // the connection is gone: false
    };

    struct Row
    {
        const char* name;
        std::optional<BrowserStatus> status; // none: the connection ends
        std::string failure;
        Finish finish;
    };

    auto ended = [](const char* state) {
        // Goes through string_view because comparing two char pointers would compare addresses. An
        // idle status has no session id; the others keep "session-1".
        const bool idle = std::string_view(state) == "idle";
        auto status = fakeStatus(state, idle ? std::nullopt : std::optional<std::string>("session-1"));
        status.lastError = BrowserToolError{"stopped", "The page was closed in Chrome."};
        return status;
    };
    const Row rows[] = {
        {"idle at once, with the reason", ended("idle"), "The page was closed in Chrome.", Finish::atOnce},
        {"stopping with the reason", ended("stopping"), "The page was closed in Chrome.", Finish::withCancel},
        {"Chrome gone", std::nullopt, std::string(bridge_text::chromeDisconnected), Finish::unconfirmed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        startSession();
        // Saved now because one row destroys the connection, and finishing still has to name it.
        const std::string connection = chrome->connectionID();
        if (row.status) {
            chrome->sendStatus(*row.status, execution);
            // Until the client has taken in the status, a capture would be sent to Chrome as usual
            // instead of failing with the reason.
            ASSERT_TRUE(waitUntil([&] { return state().status().state == row.status->state; }));
        } else {
            chrome.reset();
            ASSERT_TRUE(waitUntil([&] { return state().profiles().empty(); }));
        }
        // The command fails locally with the row's text and no code. In the row without a
        // connection there is nobody left to answer it.
        EXPECT_EQ(failureOf(client().captureSnapshot(2, {})), failure(row.failure));
        auto finishing = client().finishSession(execution, connection);
        if (row.finish == Finish::withCancel) {
            const auto cancel = chrome->nextOf<Cancel>();
            ASSERT_TRUE(cancel);
            chrome->respond(execution, BrowserResponse{cancel->requestID, fakeStatus("idle"), true, {}, {}});
        }
        // True for the two rows in which Chrome is known to be idle. With the connection gone
        // nobody can confirm that, so the result is false.
        EXPECT_EQ(waitBounded(std::move(finishing)), row.finish != Finish::unconfirmed);
        if (!row.status) {
            chrome = world.connect("profile-a"); // still the selected profile
        }
        // The next row starts a session of its own, and a start is refused unless the client is
        // idle.
        ASSERT_TRUE(waitUntil([&] { return client().isIdle(); }));
        EXPECT_TRUE(chrome->isQuiet());
    }

    SCOPED_TRACE("stopped on Tavlen's side: a cancellation, not a reason");
    startSession();
    std::stop_source stop;
    // The request has to reach Chrome before the stop is requested, so that the stop hits a
    // capture that is already waiting.
    auto capturing = client().captureSnapshot(2, stop.get_token());
    ASSERT_TRUE(chrome->nextOf<Request>());
    stop.request_stop();
    const auto cancel = chrome->nextOf<Cancel>();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(failureOf(std::move(capturing)), failure(browser_text::sessionStopped));
    // The capture that was waiting ended with the stopped text. A command issued after the stop
    // ends as a cancellation instead, although Chrome has not answered the cancel yet.
    EXPECT_EQ(failureOf(client().captureSnapshot(2, {})), "cancelled");
    chrome->respond(execution, BrowserResponse{cancel->requestID, fakeStatus("idle"), true, {}, {}});
    EXPECT_TRUE(waitUntil([&] { return client().isIdle(); }));
}

TEST_F(BrowserSessionTest, aRefusedStart_releasesTheOwnerUnlessChromeKeepsASessionForAnotherReason)
{
    struct Row
    {
        const char* name;
        BrowserStatus status;
        const char* code;
        bool ownerKept;
    };

    // Code and status decide together. With "busy" the session shown is not the one being asked
    // for, so the owner is released; with an idle status there is nothing to clean up. In the last
    // row a session exists and the refusal does not explain it, so the owner stays until a cancel
    // is answered.
    const Row rows[] = {
        {"busy while Chrome shows a session", fakeStatus("active", "session-9"), "busy", false},
        {"another refusal without a session", fakeStatus("idle"), "invalid_request", false},
        {"another refusal while Chrome shows a session", fakeStatus("active", "session-9"), "invalid_request", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto starting = client().startSession(execution, page, viewport, {});
        const auto start = chrome->nextOf<Request>();
        ASSERT_TRUE(start);
        chrome->respond(start->executionID, refusal(start->request.requestID, row.status, row.code, "No tab."));
        // The caller gets Chrome's own message together with its code, while the state shows just
        // the message.
        EXPECT_EQ(failureOf(std::move(starting)), failure("No tab.", row.code));
        EXPECT_EQ(state().operationError(), "No tab.");
        EXPECT_EQ(state().executionID().has_value(), row.ownerKept);
        if (row.ownerKept) {
            // An owner that was kept has to finish explicitly, which sends a cancel and makes the
            // client idle for the next row.
            auto finishing = client().finishSession(execution, chrome->connectionID());
            const auto cancel = chrome->nextOf<Cancel>();
            ASSERT_TRUE(cancel);
            chrome->respond(execution, BrowserResponse{cancel->requestID, fakeStatus("idle"), true, {}, {}});
            EXPECT_TRUE(waitBounded(std::move(finishing)));
        } else {
            // After the "busy" row the last known status still shows session-9, so Chrome has to
            // report idle before another start is possible.
            chrome->sendStatus(fakeStatus("idle"), std::nullopt);
            ASSERT_TRUE(waitUntil([&] { return client().isIdle(); }));
        }
    }
}

// A successful start must come with an active status, a session id and no snapshot. Each row
// breaks one of these.
TEST_F(BrowserSessionTest, anIncompleteStartAnswer_dropsTheConnection)
{
    struct Row
    {
        const char* name;
        BrowserStatus status;
        bool withSnapshot;
    };

    const Row rows[] = {
        {"ok but still idle", fakeStatus("idle"), false},
        {"active but without a session id", fakeStatus("active"), false},
        {"with a snapshot", fakeStatus("active", "session-1"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto starting = client().startSession(execution, page, viewport, {});
        const auto start = chrome->nextOf<Request>();
        ASSERT_TRUE(start);
        chrome->respond(
            start->executionID,
            answer(*start, row.status, row.withSnapshot ? std::optional(fakeSnapshot(viewport, page)) : std::nullopt));
        // The caller learns just that Chrome was disconnected; the actual cause, the incomplete
        // result, is kept as the connection error.
        EXPECT_EQ(failureOf(std::move(starting)), failure(bridge_text::chromeDisconnected));
        EXPECT_EQ(state().connectionError(), browser_text::incompleteResult);
        EXPECT_EQ(state().executionID(), std::nullopt);
        EXPECT_TRUE(chrome->waitForEnd());
        // The connection was dropped by the row, so the next one needs a new connection with the
        // profile selected again.
        chrome = world.connectSelected("profile-a");
    }
}

TEST_F(BrowserSessionTest, aStaleCapture_isRetriedTwiceAtMost)
{
    startSession();
    SCOPED_TRACE("two stale answers, then a snapshot");
    // The number is the count of retries and not of attempts, so 2 allows three captures in all.
    auto capturing = client().captureSnapshot(2, {});
    answerStale();
    answerStale();
    // The second pause has passed inside answerStale, so the third request is the last one
    // allowed.
    const auto third = chrome->nextOf<Request>();
    ASSERT_TRUE(third);
    const auto snapshot = fakeSnapshot(viewport, page, "snapshot-3");
    chrome->respond(third->executionID, answer(*third, fakeStatus("active", "session-1"), snapshot));
    EXPECT_EQ(waitBounded(std::move(capturing)), snapshot);

    SCOPED_TRACE("three stale answers: the third reaches the caller");
    capturing = client().captureSnapshot(2, {});
    answerStale();
    answerStale();
    // With both retries spent no pause follows, so the helper must not wait for a timer.
    answerStale(false);
    EXPECT_EQ(failureOf(std::move(capturing)), failure("Stale.", bridge_code::staleSnapshot));
    EXPECT_TRUE(chrome->isQuiet()) << "no fourth capture";

    SCOPED_TRACE("more retries allowed than two: the last stale answer is an invalid message");
    // Here all three stale answers are followed by a pause. After the third pause the task fails
    // without a fourth request, so a larger number does not buy more captures.
    capturing = client().captureSnapshot(5, {});
    answerStale();
    answerStale();
    answerStale();
    EXPECT_EQ(failureOf(std::move(capturing)), failure(bridge_text::invalidMessage));
    EXPECT_TRUE(chrome->isQuiet());

    SCOPED_TRACE("no retries: a stale answer is passed on at once");
    capturing = client().captureSnapshot(0, {});
    // The very first stale answer is final, so no timer is expected and the refusal reaches the
    // caller with its code.
    answerStale(false);
    EXPECT_EQ(failureOf(std::move(capturing)), failure("Stale.", bridge_code::staleSnapshot));
    EXPECT_EQ(state().operationError(), "Stale.");
    EXPECT_TRUE(chrome->isQuiet());
}

TEST_F(BrowserSessionTest, finishSession_calledTwice_sendsOneCancel_andBothGetItsResult)
{
    startSession();
    // A call with the wrong connection or the wrong execution returns false without a cancel, so a
    // stale owner cannot end a session that belongs to someone else.
    EXPECT_FALSE(waitBounded(client().finishSession(execution, "00000000-0000-4000-8000-000000000000")))
        << "another connection";
    EXPECT_FALSE(waitBounded(client().finishSession("7A1B0D2C-3A4F-4B5E-9C7D-8E9F0A1B2C3D", chrome->connectionID())))
        << "another execution";
    EXPECT_TRUE(chrome->isQuiet());

    // Both calls are made before the cancel is answered, so the second one joins the first instead
    // of sending its own.
    auto first = client().finishSession(execution, chrome->connectionID());
    auto second = client().finishSession(execution, chrome->connectionID());
    const auto cancel = chrome->nextOf<Cancel>();
    ASSERT_TRUE(cancel);
    // One answer completes both tasks, each with true.
    chrome->respond(execution, BrowserResponse{cancel->requestID, fakeStatus("idle"), true, {}, {}});
    EXPECT_TRUE(waitBounded(std::move(first)));
    EXPECT_TRUE(waitBounded(std::move(second)));
    EXPECT_TRUE(chrome->isQuiet()) << "one cancel";
}

TEST_F(BrowserSessionTest, aCancelAnsweredWithCleanupFailed_finishesFalse_showingChromesReason)
{
    startSession();
    auto finishing = client().finishSession(execution, chrome->connectionID());
    const auto cancel = chrome->nextOf<Cancel>();
    ASSERT_TRUE(cancel);
    // The session id stays in the status: Chrome accepted the cancel but still holds the session.
    auto status = fakeStatus("cleanup_failed", "session-1");
    status.lastError = BrowserToolError{"tab_stuck", "The tab could not be closed."};
    chrome->respond(execution, BrowserResponse{cancel->requestID, status, true, {}, {}});
    // The answer is marked as successful, yet the result is false, because the status and not that
    // mark decides whether the session is over.
    EXPECT_FALSE(waitBounded(std::move(finishing)));
    EXPECT_EQ(state().operationError(), "The tab could not be closed.");
    EXPECT_EQ(state().executionID(), execution) << "until Chrome reports idle";
    EXPECT_FALSE(client().canSelectProfile());

    // An idle status that Chrome sends later releases the owner, without a second cancel.
    chrome->sendStatus(fakeStatus("idle"), execution);
    EXPECT_TRUE(waitUntil([&] { return client().isIdle(); }));
}

TEST_F(BrowserSessionTest, aCancelNeverAnswered_dropsTheConnectionAfterTwoSeconds)
{
    startSession();
    auto finishing = client().finishSession(execution, chrome->connectionID());
    // The cancel has to arrive before the clock moves, so that the time advanced below counts
    // against an unanswered cancel.
    ASSERT_TRUE(chrome->nextOf<Cancel>());
    world.time.advance(1999ms);
    EXPECT_FALSE(finishing.isReady());
    EXPECT_FALSE(state().connectionError());
    // Completes the 2000 ms. One millisecond earlier the task was still waiting and the connection
    // had no error.
    world.time.advance(1ms);
    EXPECT_FALSE(waitBounded(std::move(finishing)));
    // Two texts result: the connection error names the timeout, and the operation error says that
    // Chrome was disconnected.
    EXPECT_EQ(state().connectionError(), browser_text::cleanupTimedOut);
    EXPECT_EQ(state().operationError(), bridge_text::chromeDisconnected);
    EXPECT_TRUE(chrome->waitForEnd());
    // With the connection dropped nothing more can be confirmed, so the owner is released, unlike
    // after a cleanup_failed answer.
    EXPECT_EQ(state().executionID(), std::nullopt);
}

TEST_F(BrowserSessionTest, cancellingTheCapturingTask_stopsTheSession_andTheCaptureFailsAsStopped)
{
    startSession();
    std::stop_source stop;
    auto capturing = client().captureSnapshot(2, stop.get_token());
    ASSERT_TRUE(chrome->nextOf<Request>());
    // Stopping the caller's token sends a cancel for the whole session and does not merely abandon
    // the one capture.
    stop.request_stop();
    const auto cancel = chrome->nextOf<Cancel>();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->executionID, execution);
    // The capture ends before Chrome has answered the cancel.
    EXPECT_EQ(failureOf(std::move(capturing)), failure(browser_text::sessionStopped));
    EXPECT_EQ(state().operationError(), std::nullopt) << "left to whoever changed the session";

    // The client becomes idle only after this answer, although the capturing task has long ended.
    chrome->respond(execution, BrowserResponse{cancel->requestID, fakeStatus("idle"), true, {}, {}});
    EXPECT_TRUE(waitUntil([&] { return client().isIdle(); }));
}

TEST_F(BrowserSessionTest, stop_whileACaptureWaitsAndChromeIsSilent_endsWithinTheWatchdog)
{
    startSession();
    auto capturing = client().captureSnapshot(2, {});
    ASSERT_TRUE(chrome->nextOf<Request>());

    // Stopping has two parts: the waiting capture fails right away, while the stop itself stays
    // open until the cancel is answered or its time runs out.
    auto stopping = client().stop();
    EXPECT_EQ(failureOf(std::move(capturing)), failure(browser_text::sessionStopped)) << "failed at once";
    ASSERT_TRUE(chrome->nextOf<Cancel>());
    world.time.advance(1999ms);
    EXPECT_FALSE(stopping.isReady()) << "Chrome is given two seconds";
    // Reaches the 2000 ms. Chrome never answers, so the connection is dropped and the stop can
    // complete.
    world.time.advance(1ms);
    waitBounded(std::move(stopping));

    EXPECT_TRUE(chrome->waitForEnd());
    EXPECT_TRUE(state().profiles().empty());
    EXPECT_EQ(state().executionID(), std::nullopt);
    // The socket file is gone once the stop has completed, so no new connection can be made
    // through that path.
    EXPECT_FALSE(std::filesystem::exists(world.bundle().socketPath())) << "the listener stopped";
    EXPECT_EQ(state().operationError(), bridge_text::chromeDisconnected);

    auto second = client().stop();
    EXPECT_TRUE(second.isReady()) << "a second stop returns at once";
    waitBounded(std::move(second));
}

} // namespace
} // namespace tavlen
