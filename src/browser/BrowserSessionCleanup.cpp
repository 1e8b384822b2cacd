/*
 * Ends an execution's session and tells the caller whether Chrome confirmed it. finishSession
 * sorts out the cases that need no work, then starts performCleanup as a task kept in
 * m_cleanupTask, where a second call for the same execution finds it. performCleanup lets
 * stopSession race a watchdog and then judges the result by the state that is left.
 */
#include "BrowserSessionCleanup.h"

#include "BrowserClientState.h"
#include "BrowserClientText.h"
#include "BrowserConnections.h"
#include "BrowserLog.h"
#include "BrowserSession.h"
#include "CancelledError.h"
#include "FailureDescription.h"
#include "MainThread.h"
#include "Sleep.h"

#include <QPointer>

namespace tavlen {

namespace {

using namespace std::chrono_literals;

constexpr auto cleanupWatchdog = 2s;

using Alive = QPointer<BrowserClientState>;

} // namespace

BrowserSessionCleanup::BrowserSessionCleanup(BrowserClientState& state,
                                             BrowserConnections& connections,
                                             BrowserSession& session,
                                             const TimeSource& time)
    : m_state(state)
    , m_connections(connections)
    , m_session(session)
    , m_time(time)
{}

QCoro::Task<bool> BrowserSessionCleanup::finishSession(std::string executionID, std::string connectionID)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    // Works on its own copy of the handle, since the first caller empties m_cleanupTask when the
    // cleanup ends.
    if (m_cleanupTask && m_requestedCleanupExecutionID == executionID) {
        const auto running = *m_cleanupTask;
        co_return co_await running.result();
    }
    const auto peer = m_connections.selectedPeer();
    // The caller names the connection its session ran on; if another one is selected now, there is
    // nothing to stop there.
    if (!peer || peer->id != connectionID) {
        co_return false;
    }
    if (!m_state.executionID() && m_state.sessionEnd && m_state.sessionEnd->executionID == executionID) {
        // Chrome ended this execution's session itself and has reported "idle" since: its tab is closed already.
        co_return m_state.status().state == browser_state::idle;
    }
    if (m_state.executionID() != executionID) {
        co_return false;
    }
    // Set together with the task and cleared together with it below, so a joining call never
    // compares against the ID of an older cleanup.
    m_requestedCleanupExecutionID = executionID;
    m_state.setFinishingSession(true);
    m_cleanupTask.emplace(m_state, [this, connectionID](std::stop_token) { return performCleanup(connectionID); });
    const auto running = *m_cleanupTask;
    const Alive alive(&m_state);
    bool finished = false;
    try {
        finished = co_await running.result();
    } catch (const CancelledError&) {
        finished = false;
    } catch (...) {
        qCWarning(browserLog) << "cleaning up the browser session failed:"
                              << describeFailure(std::current_exception()).c_str();
        finished = false;
    }
    // The fields are cleared after a failure as well; otherwise a later call would join a task
    // that has already ended.
    if (alive) {
        m_cleanupTask.reset();
        m_requestedCleanupExecutionID.reset();
        m_state.setFinishingSession(false);
    }
    co_return finished;
}

QCoro::Task<bool> BrowserSessionCleanup::performCleanup(std::string connectionID)
{
    const Alive alive(&m_state);
    // stopSession sets no deadline of its own for the cancel, so this runs beside it and drops the
    // connection if no answer has come.
    const TaskHandle<void> watchdog(m_state, [this, alive, connectionID](std::stop_token stop) -> QCoro::Task<void> {
        auto waiting = sleepFor(cleanupWatchdog, stop, m_time);
        co_await std::move(waiting);
        if (alive) {
            m_connections.dropPeer(connectionID, browser_text::cleanupTimedOut);
        }
    });
    auto stopping = m_session.stopSession();
    co_await std::move(stopping);
    // Called off as soon as the stop returns, so that a connection that answered in time is not
    // dropped later.
    watchdog.cancel();
    if (!alive) {
        co_return false;
    }
    const auto peer = m_connections.selectedPeer();
    // stopSession reports failures through the state and not by throwing, so success is read from
    // there: same connection, Chrome idle and no owner left.
    co_return peer && peer->id == connectionID&& m_state.status().state == browser_state::idle &&
        !m_state.executionID();
}

} // namespace tavlen
