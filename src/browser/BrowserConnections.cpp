/*
 * Carries each accepted socket from registration through hello and welcome to its drop. Frames are
 * decoded on the channel's reader thread, then posted to the main thread, where handle refreshes
 * the peer's age, enforces the hello-first rule and passes responses and status messages to the
 * command layer. Failures end in dropPeer, which removes the peer from the map, fails its commands
 * and resets the session if its profile was selected. Because sending can itself drop a peer,
 * callers hold their own shared pointer and copy whatever they iterate. Resources must be set
 * before accept takes a connection.
 */
#include "BrowserConnections.h"

#include "BridgeFailure.h"
#include "BrowserChannel.h"
#include "BrowserClientState.h"
#include "BrowserClientText.h"
#include "BrowserLog.h"
#include "BrowserPendingCommands.h"
#include "BrowserResources.h"
#include "BrowserWireGate.h"
#include "BrowserWireReader.h"
#include "CancelledError.h"
#include "FileDescriptor.h"
#include "MainThread.h"
#include "TimeSource.h"
#include "Utf8.h"
#include "Uuid.h"

#include <QPointer>

#include <unistd.h>

#include <algorithm>

namespace tavlen {

namespace {

using namespace std::chrono_literals;

// A peer last heard at 0 s is pinged at about 10 s and 20 s; if nothing has arrived by 30 s it is
// dropped, so a lost answer to one ping does not end the connection.
constexpr auto silenceBeforeHello = 5s;
constexpr auto silenceAfterHello = 30s;
constexpr auto pingInterval = 10s;

// A negative limit becomes 0; cast directly, -1 would wrap round to the largest size and lift the
// limit altogether.
std::size_t limit(std::int64_t bytes)
{
    return static_cast<std::size_t>(std::max<std::int64_t>(bytes, 0));
}

} // namespace

BrowserConnections::BrowserConnections(BrowserClientState& state,
                                       BrowserPendingCommands& pending,
                                       const TimeSource& time)
    : m_state(state)
    , m_pending(pending)
    , m_time(time)
{}

// Closes the channels directly instead of through dropPeer, so no command is failed and the client
// state is not touched during destruction.
BrowserConnections::~BrowserConnections()
{
    for (const auto& [id, peer] : m_peers) {
        peer->channel->close();
    }
}

std::shared_ptr<BrowserPeer> BrowserConnections::selectedPeer() const
{
    // Without this return, an absent selection would equal the absent profileID of a peer that has
    // not said hello, and that peer would be returned.
    const auto& selected = m_state.selectedProfileID();
    if (!selected) {
        return nullptr;
    }
    for (const auto& [id, peer] : m_peers) {
        if (peer->profileID == selected) {
            return peer;
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<BrowserPeer>> BrowserConnections::identifiedPeers() const
{
    std::vector<std::shared_ptr<BrowserPeer>> identified;
    for (const auto& [id, peer] : m_peers) {
        if (peer->isIdentified()) {
            identified.push_back(peer);
        }
    }
    return identified;
}

void BrowserConnections::accept(int fd)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    // Owns the descriptor until release below, so each early return closes it.
    FileDescriptor connection(fd);
    // Peers still waiting for their hello count towards the maximum too.
    if (!m_resources || m_peers.size() >= maximumPeers || m_state.stopping) {
        return;
    }
    const auto& limits = m_resources->configuration().limits;
    auto peer = std::make_shared<BrowserPeer>();
    peer->id = Uuid::random().uppercaseString();
    // The channel writes with MSG_NOSIGNAL, so a closed peer cannot raise SIGPIPE.
    peer->channel = BrowserChannel::make(connection.get(),
                                         connection.get(),
                                         true,
                                         limit(limits.resultBytes),
                                         limit(limits.requestBytes),
                                         limit(limits.queueBytes));
    connection.release(); // the channel owns it now
    // Both ages start at acceptance: a peer accepted at 100 s that sends no hello is dropped by
    // the first tick at or after 105 s. Left at zero, the silence would be measured from the
    // clock's origin.
    peer->lastReceived = peer->lastPing = m_time.now(TimeSource::Clock::bootTime);
    m_peers.emplace(peer->id, peer);
    startChannel(peer);
}

void BrowserConnections::startChannel(const std::shared_ptr<BrowserPeer>& peer)
{
    // Both handlers may outlive the client: they reach it only on the main thread, and only while it exists.
    const QPointer<BrowserClientState> alive(&m_state);
    // The connection's reader: used on the channel's reader thread only, frame after frame.
    auto reader = std::make_shared<BrowserWireReader>();
    // The handlers capture the peer's id, not its pointer: the peer owns the channel and the
    // channel holds the handlers, so a shared pointer here would form a cycle. The guard watches
    // the client state, not this object, so this object must be valid whenever a handler finds the
    // state alive.
    auto onMessage = [this, alive, id = peer->id, reader, validator = m_resources->validator()](BrowserFrame frame) {
        // Checked here, on the channel's reader thread; handled on the main thread before the next frame is read.
        std::shared_ptr<BrowserMessage> message;
        // A frame that fails decoding leaves message null, which the main thread takes as the
        // order to drop the peer.
        try {
            message = std::make_shared<BrowserMessage>(decodeFrameFromChrome(validator, *reader, frame));
        } catch (const std::exception& error) {
            qCDebug(browserLog) << "refused a frame from Chrome:" << error.what();
        }
        try {
            postToMainAndWait([this, alive, id, message] {
                if (!alive) {
                    return;
                }
                if (message) {
                    handle(*message, id);
                } else {
                    dropPeer(id, browser_text::incompatibleConnection);
                }
            });
        } catch (const CancelledError&) {
            // The application is shutting down.
        }
    };
    // Posts without waiting. When this side dropped the peer first, its id is no longer in the map
    // and dropPeer does nothing.
    auto onClose = [this, alive, id = peer->id] {
        postToMain([this, alive, id] {
            if (alive) {
                dropPeer(id);
            }
        });
    };
    peer->channel->start(std::move(onMessage), std::move(onClose));
}

std::string BrowserConnections::encode(const BrowserMessage& message) const
{
    if (!m_resources) {
        throw BridgeFailure(bridge_text::resourcesMissing);
    }
    return encodeFrameForChrome(m_resources->validator(), message);
}

// On false the peer has already left the map, and the reference stays valid only because the
// caller holds a shared pointer to it, as tick and handle do.
bool BrowserConnections::sendMessage(const BrowserMessage& message, BrowserPeer& peer)
{
    std::string bytes;
    try {
        bytes = encode(message);
    } catch (const std::exception& error) {
        qCWarning(browserLog) << "a message to Chrome failed its check:" << error.what();
        dropPeer(peer.id);
        return false;
    }
    if (!peer.channel->send(std::move(bytes))) {
        dropPeer(peer.id);
        return false;
    }
    return true;
}

void BrowserConnections::dropPeer(const std::string& peerID, std::optional<std::string_view> message)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    const auto found = m_peers.find(peerID);
    if (found == m_peers.end()) {
        return;
    }
    // Keeps the peer alive past the erase. The peerID argument may refer to the peer's own id, as
    // it does from sendMessage, and is still needed below.
    const auto peer = found->second;
    m_peers.erase(found);
    peer->channel->close();
    m_pending.fail(peerID, std::nullopt, bridge_text::chromeDisconnected);
    if (m_state.isSelected(peer->profileID)) {
        // Must come before the resets below, which clear the execution id and set cancelled. An
        // execution already cancelled gets no session end here.
        if (m_state.executionID() && !m_state.cancelled) {
            m_state.sessionEnd =
                BrowserClientState::SessionEnd{*m_state.executionID(), std::string(bridge_text::chromeDisconnected)};
        }
        ++m_state.generation;
        m_state.cancelled = true;
        m_state.capture.reset();
        m_state.setExecutionID(std::nullopt);
        m_state.setWorking(false);
        m_state.setStatus(m_state.initialStatus());
        m_state.setHasSelectedStatus(false);
    }
    if (message) {
        m_state.setConnectionError(std::string(*message));
    }
    refreshProfiles();
}

void BrowserConnections::dropAll()
{
    // The ids are copied first because dropPeer erases from the map and would invalidate the
    // loop's iterator.
    std::vector<std::string> ids;
    for (const auto& [id, peer] : m_peers) {
        ids.push_back(id);
    }
    for (const auto& id : ids) {
        dropPeer(id);
    }
}

void BrowserConnections::refreshProfiles()
{
    std::vector<BrowserProfile> profiles;
    // Only identified peers have a profileID to dereference. A peer dropped just before is already
    // out of the map and so leaves the list.
    for (const auto& peer : identifiedPeers()) {
        profiles.push_back(
            {*peer->profileID, peer->profileName, m_state.isSelected(peer->profileID), peer->version, peer->id});
    }
    // Profiles with equal names keep the map's order, by connection id, so they do not swap places
    // between refreshes.
    std::stable_sort(profiles.begin(), profiles.end(), [](const BrowserProfile& a, const BrowserProfile& b) {
        return textCompare(a.profileName, b.profileName) < 0;
    });
    m_state.setProfiles(profiles);
    if (m_state.isConnected()) {
        m_state.setConnectionState(std::string(browser_text::connected));
    } else if (!profiles.empty()) {
        m_state.setConnectionState(std::string(browser_text::selectProfile));
    } else {
        m_state.setConnectionState(std::string(browser_text::waiting));
    }
}

void BrowserConnections::tick()
{
    // Ages and deadlines (here, in the hello and ping rules and in command deadlines) run on the boot-time
    // clock rather than the wall clock on purpose: a wall-clock jump (a manual change, an NTP step) then never
    // drops a live peer or expires a command early, while time asleep still counts, as wall time would.
    const auto now = m_time.now(TimeSource::Clock::bootTime);
    // Iterates over a copy, since both dropPeer and a failed sendMessage erase from m_peers; the
    // copy also keeps each peer alive for its turn.
    const auto peers = m_peers;
    for (const auto& [id, peer] : peers) {
        const auto silence = now - peer->lastReceived;
        if (!peer->isIdentified()) {
            if (silence >= silenceBeforeHello) {
                dropPeer(id, browser_text::connectionTimedOut);
            }
        } else if (silence >= silenceAfterHello) {
            dropPeer(id, browser_text::connectionTimedOut);
        } else if (now - peer->lastPing >= pingInterval) {
            // Set before sending, so the next ping is due 10 s from now whether or not an answer
            // comes. Received messages update lastReceived alone.
            peer->lastPing = now;
            sendMessage(BrowserMessage{BrowserMessage::Ping{id}}, *peer);
        }
    }
    // Peers dropped above have had their commands removed, so they do not appear here. A peer with
    // two overdue commands is listed twice; the second dropPeer finds nothing and returns.
    for (const auto& peerID : m_pending.peersPastDeadline(now)) {
        dropPeer(peerID, browser_text::responseTimedOut);
    }
}

void BrowserConnections::handle(BrowserMessage& message, const std::string& peerID)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    // The peer may have been dropped while its frame waited for the main thread.
    const auto found = m_peers.find(peerID);
    if (found == m_peers.end()) {
        return;
    }
    const auto peer = found->second;
    // Any decoded message counts as a sign of life, not only a pong.
    peer->lastReceived = m_time.now(TimeSource::Clock::bootTime);
    using Kind = BrowserMessage::Kind;
    if (message.kind() == Kind::hello) {
        handleHello(*peer, std::get<BrowserMessage::Hello>(message.payload));
        return;
    }
    // Everything but hello comes from an identified peer and names its own connection.
    if (!peer->isIdentified() || message.connectionID() != peer->id) {
        dropPeer(peerID);
        return;
    }
    switch (message.kind()) {
    case Kind::ping:
        sendMessage(BrowserMessage{BrowserMessage::Pong{peer->id}}, *peer);
        break;
    case Kind::pong:
        break;
    case Kind::response:
    case Kind::status:
        if (m_messageHandler) {
            m_messageHandler(*peer, message);
        }
        break;
    default: // kinds that only travel towards Chrome
        dropPeer(peerID);
        break;
    }
}

void BrowserConnections::handleHello(BrowserPeer& peer, const BrowserMessage::Hello& hello)
{
    const std::string peerID = peer.id;
    // A second hello on one connection is refused, so a peer's identity cannot change once set.
    if (peer.isIdentified()) {
        dropPeer(peerID);
        return;
    }
    if (m_conflictedProfileIDs.contains(hello.profileID)) {
        dropPeer(peerID, browser_text::conflictedIdentity);
        return;
    }
    // Peers without a hello have no profileID and cannot match. The ids are gathered first because
    // dropping erases from the map being searched.
    std::vector<std::string> duplicates;
    for (const auto& [id, other] : m_peers) {
        if (id != peerID && other->profileID == hello.profileID) {
            duplicates.push_back(id);
        }
    }
    if (!duplicates.empty()) {
        // Both sides of a conflict go: if A holds profile P and B says hello as P, A and B are
        // dropped, and a later C naming P is refused by the check above.
        m_conflictedProfileIDs.insert(hello.profileID);
        duplicates.push_back(peerID);
        for (const auto& id : duplicates) {
            dropPeer(id, browser_text::duplicateIdentity);
        }
        return;
    }
    // Set only after the checks, as a profileID is what makes the peer identified.
    peer.profileID = hello.profileID;
    peer.profileName = hello.profileName;
    peer.version = hello.version;
    const bool selected = m_state.isSelected(peer.profileID);
    sendMessage(BrowserMessage{BrowserMessage::Welcome{peerID, currentAppVersion(), selected}}, peer);
    refreshProfiles();
    // A failed welcome has already dropped the peer; its connection error must then stay and no
    // status be asked for.
    if (selected && m_peers.contains(peerID)) {
        m_state.setConnectionError(std::nullopt);
        // Chrome tells its status only when asked or when a session of its own changes, so a profile chosen
        // before this connection (in an earlier run of Tavlen or of Chrome) would never be known to be idle.
        if (m_selectedWelcomed) {
            m_selectedWelcomed();
        }
    }
}

} // namespace tavlen
