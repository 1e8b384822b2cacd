/*
 * Sends commands to the selected Chrome profile and pairs each answer with the coroutine waiting
 * for it. sendRequest numbers and encodes a request, awaitResponse files it as pending and sends
 * the bytes, and handle later resumes the waiter or drops a connection whose answer does not fit.
 * Statuses, whether part of an answer or sent on their own, pass through applyStatus, which
 * notices the end of a session and releases its owner. Choosing a profile also starts a follow-up
 * that asks for the status until no earlier session shows.
 */
#include "BrowserCommands.h"

#include "BridgeFailure.h"
#include "BrowserChannel.h"
#include "BrowserClientState.h"
#include "BrowserClientText.h"
#include "BrowserConnections.h"
#include "BrowserLog.h"
#include "BrowserPendingCommands.h"
#include "BrowserProfileRepository.h"
#include "CancelledError.h"
#include "FailureDescription.h"
#include "MainThread.h"
#include "MonitorStoreError.h"
#include "Sleep.h"
#include "TimeSource.h"
#include "Uuid.h"

#include <QPointer>

#include <algorithm>

namespace tavlen {

namespace {

using namespace std::chrono_literals;

// Both the wait used when the caller gives none and the upper bound for one that is given.
constexpr auto commandDeadline = 35s;
constexpr auto silenceAfterHello = 30s;
// How often a session left from before is asked about, how long before the user is told, and then how often.
constexpr auto leftoverPoll = 1s;
constexpr auto leftoverPatience = 10s;
constexpr auto leftoverSlowPoll = 5s;

// An "idle" status can end a session too, when its last error carries the stopped code.
bool endsSession(const BrowserStatus& status)
{
    return status.state == browser_state::stopping || status.state == browser_state::cleanupFailed ||
           (status.lastError && status.lastError->code == bridge_code::stopped);
}

BrowserRequest statusRequest()
{
    return {Uuid::random().uppercaseString(), BrowserCommand::status, std::nullopt, std::nullopt, std::nullopt};
}

} // namespace

BrowserCommands::BrowserCommands(BrowserClientState& state,
                                 BrowserConnections& connections,
                                 BrowserPendingCommands& pending,
                                 BrowserProfileRepository& profileRepository,
                                 const TimeSource& time)
    : m_state(state)
    , m_connections(connections)
    , m_pending(pending)
    , m_profileRepository(profileRepository)
    , m_time(time)
{}

// Fails with chromeDisconnected before anything is filed or numbered when the selected profile has
// no connection.
QCoro::Task<BrowserResponse> BrowserCommands::sendRequest(BrowserRequest request,
                                                          std::optional<std::string> executionID,
                                                          std::optional<std::chrono::milliseconds> wait)
{
    const auto peer = m_connections.selectedPeer();
    if (!peer) {
        throw BridgeFailure(bridge_text::chromeDisconnected);
    }
    const std::int64_t sequence = peer->sequence + 1;
    // The extension bounds its work by what is left of the wait when it gets to the request, however late that is.
    const std::chrono::milliseconds waited = std::clamp<std::chrono::milliseconds>(
        wait.value_or(commandDeadline), std::chrono::milliseconds(0), commandDeadline);
    // Pairs the date of sending with the bounded wait: 50 s becomes 35000 ms and a negative wait
    // becomes 0. The local deadline in awaitResponse runs on the boot-time clock instead.
    const BrowserMessage::AnswerWait answerWait{m_time.date().milliseconds(), waited.count()};
    std::string bytes = m_connections.encode(
        BrowserMessage{BrowserMessage::Request{peer->id, executionID, sequence, request, answerWait}});
    // Advanced only once encoding has returned; if that throws, the number is still free for the
    // next request.
    peer->sequence = sequence;
    auto answer = awaitResponse(
        std::move(bytes), request.requestID, request.command, peer, std::move(executionID), request.sessionID, waited);
    co_return co_await std::move(answer);
}

QCoro::Task<BrowserResponse> BrowserCommands::awaitResponse(std::string bytes,
                                                            std::string requestID,
                                                            std::optional<BrowserCommand> command,
                                                            std::shared_ptr<BrowserPeer> peer,
                                                            std::optional<std::string> executionID,
                                                            std::optional<std::string> sessionID,
                                                            std::optional<std::chrono::milliseconds> wait)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    Completion<BrowserResponse> completion;
    // Only the pending entry owns the completion: should the client go away, the waiter hears CancelledError.
    auto answer = completion.wait();
    // Filed before the send, so that the answer, or the loss of the connection, finds an entry to
    // complete. A wait of 5 s sets the deadline to now plus 5 s, an absent one to now plus 35 s.
    m_pending.add(requestID,
                  {peer->id,
                   std::move(executionID),
                   std::move(sessionID),
                   command,
                   m_time.now(TimeSource::Clock::bootTime) +
                       std::min<std::chrono::milliseconds>(wait.value_or(commandDeadline), commandDeadline),
                   std::move(completion)});
    // A failed send does not throw here: the waiter learns of it through its completion, the same
    // way as of a later disconnection.
    if (!peer->channel->send(std::move(bytes))) {
        m_connections.dropPeer(peer->id);                                        // fails this very command
        m_pending.fail(peer->id, std::nullopt, bridge_text::chromeDisconnected); // even if it was gone already
    }
    co_return co_await std::move(answer);
}

// The message is not const because the response is moved out of it to the waiter. Other kinds of
// message are passed over.
void BrowserCommands::handle(BrowserPeer& sender, BrowserMessage& message)
{
    if (auto* response = std::get_if<BrowserMessage::Response>(&message.payload)) {
        handleResponse(sender, *response);
    } else if (const auto* status = std::get_if<BrowserMessage::Status>(&message.payload)) {
        handleStatus(sender, *status);
    }
}

// The checks come before the entry is taken from the table: an answer that is passed over leaves
// its command waiting, while dropping the peer fails the command with the reason given.
void BrowserCommands::handleResponse(BrowserPeer& sender, BrowserMessage::Response& message)
{
    BrowserResponse& response = message.response;
    if (!response.requestID) {
        return;
    }
    const BrowserPendingCommand* entry = m_pending.find(*response.requestID);
    // A late answer, one from another connection or for another execution leaves the command waiting.
    if (!entry || entry->peerID != sender.id || entry->executionID != message.executionID) {
        return;
    }
    // Compared only when both sides name a session; a command filed without one accepts the ID
    // that the answer brings.
    if (entry->sessionID && response.status.sessionID && *entry->sessionID != *response.status.sessionID) {
        m_connections.dropPeer(sender.id, browser_text::foreignSession);
        return;
    }
    // The last condition works in both directions: a capture must bring a snapshot and a start
    // must not. Answers that report a failure skip this check and go to the waiter.
    if (response.ok && (entry->command == BrowserCommand::start || entry->command == BrowserCommand::capturePage)) {
        const bool complete = response.status.state == browser_state::active && response.status.sessionID &&
                              response.snapshot.has_value() == (entry->command == BrowserCommand::capturePage);
        if (!complete) {
            m_connections.dropPeer(sender.id, browser_text::incompleteResult);
            return;
        }
    }
    // Taken out before the status is applied, since applyStatus may fail the pending commands of
    // this execution; this one then still gets its real answer. An answered start also no longer
    // counts in hasStart(), so an "idle" in its answer can release the owner.
    auto taken = m_pending.take(*response.requestID);
    if (m_state.isSelected(sender.profileID)) {
        applyStatus(response.status);
    }
    // Resumed last, so that the waiter finds the shared state already updated by its own answer.
    taken->completion.resume(std::move(response));
}

void BrowserCommands::handleStatus(BrowserPeer& sender, const BrowserMessage::Status& message)
{
    // Two absent execution IDs match as well, which lets a status through while no execution owns
    // a session.
    if (m_state.isSelected(sender.profileID) && message.executionID == m_state.executionID()) {
        applyStatus(message.status);
    }
}

void BrowserCommands::applyStatus(const BrowserStatus& status)
{
    const auto currentSession = m_state.status().sessionID;
    // An execution holding session s1 must not slip into s2: an active status for s2 drops the
    // connection and is not applied. A status that is not active, or names no session, goes on to
    // the steps below.
    if (m_state.executionID() && status.state == browser_state::active && currentSession && status.sessionID &&
        *currentSession != *status.sessionID) {
        if (const auto peer = m_connections.selectedPeer()) {
            m_connections.dropPeer(peer->id, browser_text::sessionChanged);
            return;
        }
    }
    m_state.setHasSelectedStatus(true);
    // A stored capture belongs to one active session, so a change of session or of state discards
    // it.
    if (status.sessionID != currentSession || status.state != browser_state::active) {
        m_state.capture.reset();
    }
    m_state.setStatus(status);
    if (status.state == browser_state::cleanupFailed) {
        // A failed clean-up without an error of its own clears the operation error, so no older
        // sentence is left to explain it.
        m_state.setOperationError(status.lastError ? std::optional(status.lastError->message) : std::nullopt);
    }
    // The end is taken before an "idle" in the same status releases the owner: a session that ended between two
    // commands (its tab closed, the debugger cancelled) is reported as "idle" with its reason, and the owner's next
    // command must fail with that reason.
    if (endsSession(status)) {
        m_state.capture.reset();
        const auto peer = m_connections.selectedPeer();
        const auto executionID = m_state.executionID();
        // Testing cancelled records the end once: if "stopping" is followed by "cleanup_failed",
        // the first reason stays in sessionEnd and the generation rises by one, not two.
        if (peer && executionID && !m_state.cancelled) {
            const std::string_view reason =
                status.lastError ? std::string_view(status.lastError->message) : browser_text::sessionEnded;
            m_state.sessionEnd = BrowserClientState::SessionEnd{*executionID, std::string(reason)};
            // Flag and generation change before the pending commands fail, so that a waiter
            // resumed by the failure already sees its session as over.
            m_state.cancelled = true;
            ++m_state.generation;
            m_state.setWorking(false);
            m_pending.fail(peer->id, executionID, reason);
        }
    }
    // While a start still waits for its answer, an "idle" from before it does not release the owner.
    if (status.state == browser_state::idle && !m_pending.hasStart()) {
        m_state.setExecutionID(std::nullopt);
    }
}

// Saves the choice before touching the selection, so a failed save leaves the previous profile in
// use. A choice that is not allowed now, or a profile that is not listed, returns without an
// error.
QCoro::Task<void> BrowserCommands::selectProfile(std::string profileID, std::stop_token stop)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    if (!canSelectProfile()) {
        co_return;
    }
    const auto& profiles = m_state.profiles();
    if (std::none_of(profiles.begin(), profiles.end(), [&](const auto& profile) { return profile.id == profileID; })) {
        co_return;
    }
    // Makes canSelectProfile() false during the save, so a second choice made meanwhile returns at
    // once.
    m_state.setSelectingProfile(true);
    m_state.setSelectionError(std::nullopt);
    // The state may be destroyed while the save is suspended; this local pointer is checked before
    // any member is used again.
    const QPointer<BrowserClientState> alive(&m_state);
    std::optional<std::string> failure;
    try {
        auto saving = m_profileRepository.setSelectedProfileID(profileID);
        co_await std::move(saving);
    } catch (...) {
        failure = MonitorStoreError::from(std::current_exception()).errorDescription();
    }
    if (!alive) {
        co_return;
    }
    // A stop during the save leaves the selection in memory unchanged, even if the save went
    // through, and shows no error.
    const bool abandoned = stop.stop_requested() || m_state.stopping;
    if (failure || abandoned) {
        if (failure && !abandoned) {
            m_state.setSelectionError(std::string(browser_text::profileNotSaved) + *failure);
        }
        m_state.setSelectingProfile(false);
        co_return;
    }
    m_state.setSelectedProfileID(profileID);
    // What was known came from the previous profile. With hasSelectedStatus false, isIdle() stays
    // false until the new profile reports a status.
    m_state.setStatus(m_state.initialStatus());
    m_state.capture.reset();
    m_state.setConnectionError(std::nullopt);
    m_state.setOperationError(std::nullopt);
    m_state.setHasSelectedStatus(false);
    // Every identified peer is told, not just the chosen one, so the peer selected before learns
    // that it no longer is.
    for (const auto& peer : m_connections.identifiedPeers()) {
        m_connections.sendMessage(BrowserMessage{BrowserMessage::Selection{peer->id, peer->profileID == profileID}},
                                  *peer);
    }
    m_connections.refreshProfiles();
    // Raises checkingStatus before the selecting flag falls, leaving no moment in which another
    // choice could start between the two.
    followSelectedStatus();
    m_state.setSelectingProfile(false);
}

void BrowserCommands::followSelectedStatus()
{
    TAVLEN_ASSERT_MAIN_THREAD();
    if (m_statusFollowUp) {
        m_statusFollowUp->cancel(); // the newer one owns checkingStatus from here
    }
    // Set here as well as in the loop, so that the check counts as running before the task's first
    // step.
    m_state.setCheckingStatus(true);
    m_statusFollowUp.emplace(m_state, [this](std::stop_token stop) { return followStatus(std::move(stop)); });
}

// Asks for the status, then pauses and asks again for as long as a leftover session shows.
// Returning on cancellation skips the clean-up at the end, which belongs to the newer follow-up.
QCoro::Task<void> BrowserCommands::followStatus(std::stop_token stop)
{
    const auto began = m_time.now(TimeSource::Clock::bootTime);
    bool told = false;
    while (true) {
        try {
            m_state.setCheckingStatus(true);
            auto asking = askForStatus();
            co_await std::move(asking);
            // Returns without clearing checkingStatus, which by now may be the newer follow-up's.
            if (stop.stop_requested()) {
                co_return;
            }
            // Lowered for the pause between two questions. isIdle() stays false meanwhile, because
            // a leftover session means a state other than "idle".
            m_state.setCheckingStatus(false);
            if (!showsLeftoverSession()) {
                break;
            }
            // Checked only after an answer: if answers arrive at 9.5 s and 10.6 s, the second one
            // brings the message, and the pauses grow from 1 s to 5 s.
            if (!told && m_time.now(TimeSource::Clock::bootTime) - began >= leftoverPatience) {
                told = true;
                qCInfo(browserLog) << "Chrome still reports a session from before:" << m_state.status().state.c_str();
                m_state.setOperationError(std::string(browser_text::leftoverSession));
            }
            auto pause = sleepFor(told ? leftoverSlowPoll : leftoverPoll, stop, m_time);
            co_await std::move(pause);
        } catch (const CancelledError&) {
            co_return; // a newer follow-up, or the client is going
        }
    }
    // Removes only this loop's own message; another operation error set in the meantime stays.
    if (m_state.operationError() == browser_text::leftoverSession) {
        m_state.setOperationError(std::nullopt);
    }
}

QCoro::Task<void> BrowserCommands::askForStatus()
{
    try {
        // Sent without an execution ID, so the answer must carry none either, or handleResponse
        // leaves the request waiting.
        auto answer = sendRequest(statusRequest(), std::nullopt);
        co_await std::move(answer);
    } catch (const CancelledError&) {
        // Passed on so that followStatus stops; any other failure is only logged, and the loop
        // then decides from the state it has.
        throw;
    } catch (...) {
        // The status of every answer is applied as it arrives; a failure leaves the status unknown.
        qCInfo(browserLog) << "asking Chrome for its status failed:"
                           << describeFailure(std::current_exception()).c_str();
    }
}

// No execution owns a session here, yet Chrome's last status is not "idle", so the session must be
// from before. A false result ends the polling, also when the connection is gone or the client is
// stopping.
bool BrowserCommands::showsLeftoverSession() const
{
    // Only a status Chrome gave counts; without a connection a new welcome starts over.
    return !m_state.stopping && m_state.hasSelectedStatus() && !m_state.executionID() &&
           m_state.status().state != browser_state::idle && m_connections.selectedPeer() != nullptr;
}

// Unlike isIdle(), needs neither a connection nor a reported status; of the states, it refuses
// only the three in which a session may still exist.
bool BrowserCommands::canSelectProfile() const
{
    const auto& state = m_state.status().state;
    return !m_state.stopping && !m_state.isSettingUp() && !m_state.isSelectingProfile() && !m_state.checkingStatus() &&
           !m_state.isFinishingSession() && !m_state.executionID() && m_pending.isEmpty() &&
           state != browser_state::active && state != browser_state::stopping && state != browser_state::cleanupFailed;
}

// Demands positive evidence: a connected selected profile that has itself reported "idle", with no
// command pending and no other step under way.
bool BrowserCommands::isIdle() const
{
    if (m_state.stopping || m_state.isSelectingProfile() || !m_state.isConnected() || !m_state.hasSelectedStatus() ||
        m_state.working() || m_state.checkingStatus() || m_state.isFinishingSession() || !m_pending.isEmpty() ||
        m_state.executionID() || m_state.status().state != browser_state::idle) {
        return false;
    }
    // The profile list alone does not show that Chrome still answers, so the last message must be
    // recent: 29 s ago passes, exactly 30 s ago does not.
    const auto peer = m_connections.selectedPeer();
    return peer && m_time.now(TimeSource::Clock::bootTime) - peer->lastReceived < silenceAfterHello;
}

} // namespace tavlen
