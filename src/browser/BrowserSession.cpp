/*
 * Runs a browser session over the command channel: a start makes an execution the owner, captures
 * need that owner and a session ID, and a stop gives the session up. Start and capture requests
 * pass through runOperation, which guards the working flag and wires up cancellation, and
 * performRequest, which sends and sorts the answer. A snapshot reaches its caller by way of
 * m_state.capture. The generation, raised by each accepted start and each stop that has an owner
 * and a peer, tells a coroutine that wakes up late that its session is over. The state can be
 * destroyed during a wait, so a weak pointer is checked before it is used again.
 */
#include "BrowserSession.h"

#include "BridgeFailure.h"
#include "BrowserClientState.h"
#include "BrowserClientText.h"
#include "BrowserCommands.h"
#include "BrowserConnections.h"
#include "BrowserLog.h"
#include "BrowserPendingCommands.h"
#include "CancelledError.h"
#include "FailureDescription.h"
#include "MainThread.h"
#include "Sleep.h"
#include "Uuid.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace tavlen {

namespace {

using namespace std::chrono_literals;

constexpr auto staleRetryPause = 200ms;
constexpr int maximumRetries = 2;

using Alive = QPointer<BrowserClientState>;

std::string newRequestID()
{
    return Uuid::random().uppercaseString();
}

// An exception_ptr can only be looked into by throwing it again. A failure of another type, or one
// without a code, gives false.
bool hasCode(const std::exception_ptr& error, std::string_view code)
{
    try {
        std::rethrow_exception(error);
    } catch (const BridgeFailure& failure) {
        return failure.code() == code;
    } catch (...) {
        return false;
    }
}

// Why a command of the execution cannot go on: the reason Chrome ended its session with, when it did; otherwise the
// session was stopped on Tavlen's side, a cancellation.
std::exception_ptr sessionGone(const BrowserClientState& state, const std::optional<std::string>& executionID)
{
    // Without an execution ID the recorded end is taken as it is; with one it must belong to that
    // execution, so that one session's reason is not reported for another.
    if (state.sessionEnd && (!executionID || state.sessionEnd->executionID == *executionID)) {
        return std::make_exception_ptr(BridgeFailure(state.sessionEnd->reason));
    }
    return std::make_exception_ptr(CancelledError());
}

// The session stop that a cancelled operation starts; it holds the client weakly.
QCoro::Task<void>
stopAfterCancellation(BrowserSession* session, BrowserClientState* state, Alive alive, std::string executionID)
{
    // The stop arrives through the main thread's queue, and by then another execution may own the
    // session; the ID check keeps it from being stopped by mistake.
    if (alive && state->executionID() == executionID) {
        auto stopping = session->stopSession();
        co_await std::move(stopping);
    }
}

} // namespace

BrowserSession::BrowserSession(BrowserClientState& state,
                               BrowserConnections& connections,
                               BrowserCommands& commands,
                               BrowserPendingCommands& pending,
                               const TimeSource& time)
    : m_state(state)
    , m_connections(connections)
    , m_commands(commands)
    , m_pending(pending)
    , m_time(time)
{}

QCoro::Task<BrowserResponse> BrowserSession::runOperation(BrowserRequest request,
                                                          std::string executionID,
                                                          std::stop_token stop,
                                                          std::optional<std::chrono::milliseconds> wait)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    // There is no wait between this check and setting the flag, so two calls on the main thread
    // cannot both get through.
    if (m_state.working()) {
        throw BridgeFailure(browser_text::operationRunning);
    }
    m_state.setWorking(true);
    m_state.setOperationError(std::nullopt);
    const std::uint64_t generation = m_state.generation;
    // A snapshot left from an earlier operation must not pass for the result of this one.
    m_state.capture.reset();
    const Alive alive(&m_state);
    // May run on any thread: it only hands the stop to the main thread.
    const std::stop_callback onCancel(stop, [this, alive, executionID] {
        postToMain([this, alive, executionID] { stopAfterCancellation(this, &m_state, alive, executionID); });
    });
    std::exception_ptr failure;
    BrowserResponse response;
    try {
        auto performing = performRequest(std::move(request), executionID, generation, stop, wait);
        response = co_await std::move(performing);
    } catch (...) {
        failure = std::current_exception();
    }
    // m_state refers to a destroyed object from here on, so leave before the generation is read.
    if (!alive) {
        throw CancelledError();
    }
    // stopSession clears the flag itself and raises the generation. A newer operation may have set
    // the flag since, and an old one that wakes up here must leave it alone.
    if (m_state.generation == generation) {
        m_state.setWorking(false);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return response;
}

QCoro::Task<BrowserResponse> BrowserSession::performRequest(BrowserRequest request,
                                                            std::string executionID,
                                                            std::uint64_t generation,
                                                            std::stop_token stop,
                                                            std::optional<std::chrono::milliseconds> wait)
{
    const Alive alive(&m_state);
    std::exception_ptr failure;
    try {
        // Checked before sending, so an operation that is already cancelled sends no request.
        if (stop.stop_requested()) {
            throw CancelledError();
        }
        auto sending = m_commands.sendRequest(std::move(request), executionID, wait);
        BrowserResponse response = co_await std::move(sending);
        if (!alive) {
            throw CancelledError();
        }
        // Even a successful answer is dropped here. If the request went out at generation 4 and a
        // stop has made it 5, the answer belongs to a session that is over.
        if (m_state.generation != generation || m_state.cancelled) {
            // The session changed while the answer was on its way.
            std::rethrow_exception(sessionGone(m_state, executionID));
        }
        if (response.ok) {
            if (response.snapshot) {
                m_state.capture = std::move(response.snapshot);
                // A moved-from optional still counts as filled, so it is emptied by hand.
                response.snapshot.reset();
            }
            co_return response;
        }
        if (response.error) {
            // The code goes along with the message because captureSnapshot looks for a stale
            // snapshot and startSession for "busy".
            throw BridgeFailure(response.error->message, std::optional<std::string>(response.error->code));
        }
        throw BridgeFailure(browser_text::operationFailed);
    } catch (...) {
        failure = std::current_exception();
    }
    // The exceptions thrown above land here too. After a stop or a new start the generation
    // differs, so a late failure does not overwrite the newer session's error text; the caller
    // still gets the exception.
    if (alive && m_state.generation == generation) {
        try {
            std::rethrow_exception(failure);
        } catch (const BridgeFailure& bridgeFailure) {
            m_state.setOperationError(bridgeFailure.message());
        } catch (const CancelledError&) {
            m_state.setOperationError(std::string(browser_text::operationCancelled));
        } catch (...) {
            qCWarning(browserLog) << "a browser operation failed:" << describeFailure(failure).c_str();
            m_state.setOperationError(std::string(browser_text::operationCancelled));
        }
        m_state.capture.reset();
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> BrowserSession::runSessionCommand(BrowserCommand command,
                                                    std::stop_token stop,
                                                    std::optional<BrowserRect> clip,
                                                    std::optional<std::chrono::milliseconds> wait)
{
    const auto& executionID = m_state.executionID();
    const auto& sessionID = m_state.status().sessionID;
    if (!executionID || !sessionID || m_state.cancelled) {
        const auto& ended = m_state.sessionEnd;
        if (ended && (!executionID || ended->executionID == *executionID)) {
            throw BridgeFailure(ended->reason); // what ended it, not a session that never was
        }
        throw BridgeFailure(browser_text::noSession);
    }
    // The fields go by position: after the session ID come the URL and the viewport, which only a
    // start fills in.
    BrowserRequest request{newRequestID(), command, sessionID, std::nullopt, std::nullopt, clip};
    auto running = runOperation(std::move(request), *executionID, std::move(stop), wait);
    co_await std::move(running);
}

QCoro::Task<void> BrowserSession::startSession(std::string executionID,
                                               std::string url,
                                               std::optional<BrowserCaptureSettings> viewport,
                                               std::stop_token stop)
{
    if (viewport) {
        viewport->validate();
    }
    // Like the viewport check, this comes before any state is written, so a refused start leaves
    // the present owner and the recorded session end untouched.
    if (!m_commands.isIdle()) {
        throw BridgeFailure(browser_text::notIdle);
    }
    m_state.setExecutionID(executionID);
    // Must be false again before the request goes out, or performRequest would throw away the
    // answer to the start.
    m_state.cancelled = false;
    m_state.sessionEnd.reset();
    // Raised before runOperation reads it, so what is left of the previous session no longer
    // matches.
    ++m_state.generation;
    const Alive alive(&m_state);
    std::exception_ptr failure;
    try {
        BrowserRequest request{newRequestID(), BrowserCommand::start, std::nullopt, std::move(url), viewport};
        auto starting = runOperation(std::move(request), executionID, std::move(stop));
        co_await std::move(starting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    // Chrome may still hold a session after a refusal other than "busy": the owner stays, so finishing ends it.
    if (alive && m_state.executionID() == executionID &&
        (!m_state.status().sessionID || hasCode(failure, bridge_code::busy))) {
        m_state.setExecutionID(std::nullopt);
    }
    std::rethrow_exception(failure);
}

QCoro::Task<BrowserSnapshot> BrowserSession::captureSnapshot(int retries, std::stop_token stop)
{
    const Alive alive(&m_state);
    const std::uint64_t generation = m_state.generation;
    const int allowed = std::max(retries, 0);
    // With retries 1, a second stale answer is passed on as it is. With retries 5, allowed is 5
    // and last is 2: three captures are made, and if the third is stale too, the loop pauses once
    // more and then throws invalidMessage. A negative count means a single capture.
    const int last = std::min(allowed, maximumRetries);
    for (int attempt = 0;; ++attempt) {
        if (m_state.cancelled) {
            std::rethrow_exception(sessionGone(m_state, m_state.executionID()));
        }
        std::exception_ptr failure;
        try {
            auto capturing = runSessionCommand(BrowserCommand::capturePage, stop);
            co_await std::move(capturing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive) {
            throw CancelledError();
        }
        if (!failure) {
            // A status that arrived with or after the answer may have cleared it.
            if (!m_state.capture) {
                throw BridgeFailure::invalidMessage();
            }
            BrowserSnapshot snapshot = std::move(*m_state.capture);
            m_state.capture.reset();
            co_return snapshot;
        }
        // Only a stale snapshot is worth another try; other failures go straight to the caller.
        if (attempt >= allowed || !hasCode(failure, bridge_code::staleSnapshot)) {
            std::rethrow_exception(failure);
        }
        auto pause = sleepFor(staleRetryPause, stop, m_time);
        co_await std::move(pause);
        if (!alive) {
            throw CancelledError();
        }
        if (attempt == last) {
            throw BridgeFailure::invalidMessage();
        }
        // A stop or a new start may have happened during the pause. Without this check the loop
        // could capture a page of a different session.
        if (m_state.generation != generation) {
            std::rethrow_exception(sessionGone(m_state, m_state.executionID()));
        }
    }
}

QCoro::Task<BrowserSnapshot>
BrowserSession::capturePart(BrowserRect part, std::chrono::milliseconds wait, std::stop_token stop)
{
    const Alive alive(&m_state);
    if (m_state.cancelled) {
        std::rethrow_exception(sessionGone(m_state, m_state.executionID()));
    }
    // There is a single try here, so a stale snapshot goes to the caller as a failure. The part
    // travels as the request's clip.
    auto capturing = runSessionCommand(BrowserCommand::capturePage, std::move(stop), part, wait);
    co_await std::move(capturing);
    if (!alive) {
        throw CancelledError();
    }
    if (!m_state.capture) {
        throw BridgeFailure::invalidMessage();
    }
    BrowserSnapshot snapshot = std::move(*m_state.capture);
    m_state.capture.reset();
    co_return snapshot;
}

QCoro::Task<void> BrowserSession::stopSession()
{
    TAVLEN_ASSERT_MAIN_THREAD();
    const auto peer = m_connections.selectedPeer();
    const auto executionID = m_state.executionID();
    // Without an owner or a connection there is no session to cancel, so only the kept snapshot is
    // dropped.
    if (!executionID || !peer) {
        m_state.capture.reset();
        co_return;
    }
    // All of this comes before the wait for Chrome, so a command that wakes up meanwhile sees the
    // new generation and ends. The working flag is cleared here because runOperation leaves it
    // alone once the generation has moved on.
    ++m_state.generation;
    m_state.cancelled = true;
    m_state.capture.reset();
    m_state.setWorking(false);
    // Done before the cancel is sent under the same execution ID, so that it is the earlier
    // commands that fail and not the cancel's own wait.
    m_pending.fail(peer->id, executionID, browser_text::sessionStopped);
    const Alive alive(&m_state);
    try {
        const std::string requestID = newRequestID();
        // The peer's counter moves only after encoding has succeeded. At 7 the cancel carries 8;
        // if encode throws, the peer stays at 7 and no number is skipped.
        const std::int64_t sequence = peer->sequence + 1;
        std::string bytes =
            m_connections.encode(BrowserMessage{BrowserMessage::Cancel{peer->id, *executionID, sequence, requestID}});
        peer->sequence = sequence;
        auto cancelling =
            m_commands.awaitResponse(std::move(bytes), requestID, std::nullopt, peer, executionID, std::nullopt);
        const BrowserResponse answer = co_await std::move(cancelling);
        if (!alive) {
            co_return;
        }
        if (answer.status.state == browser_state::cleanupFailed) {
            m_state.setOperationError(answer.status.lastError ? std::optional(answer.status.lastError->message)
                                                              : std::nullopt);
        }
        // Only "idle" gives up the ownership. In another state the owner stays, so a later stop
        // can send the cancel again, and performCleanup reports false.
        if (answer.status.state == browser_state::idle) {
            m_state.setExecutionID(std::nullopt);
        }
    } catch (const BridgeFailure& failure) {
        if (alive) {
            m_state.setOperationError(failure.message());
        }
    } catch (...) {
        qCWarning(browserLog) << "stopping the browser session failed:"
                              << describeFailure(std::current_exception()).c_str();
        if (alive) {
            m_state.setOperationError(std::string(browser_text::stopFailed));
        }
    }
}

} // namespace tavlen
