#pragma once

#include "BrowserMessage.h"
#include "BrowserPeer.h"
#include "BrowserRequest.h"
#include "BrowserResponse.h"
#include "TaskHandle.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace tavlen {

class BrowserClientState;
class BrowserConnections;
class BrowserPendingCommands;
class BrowserProfileRepository;
class TimeSource;

// The browser client's commands: requests to the selected profile's extension, each answered by the response
// with its request id within 35 seconds; Chrome's status folded into the client's; the user's choice of profile
// and the idle test. Main thread only.
class BrowserCommands
{
public:
    BrowserCommands(BrowserClientState& state,
                    BrowserConnections& connections,
                    BrowserPendingCommands& pending,
                    BrowserProfileRepository& profileRepository,
                    const TimeSource& time);

    // Sends the request to the selected profile's peer and returns its answer. Throws BridgeFailure "Chrome
    // disconnected. …" without a selected peer or when the command fails, or the check's failure for a message
    // that cannot be sent (nothing was sent then). A wait shorter than a command's 35 s (a capture phase's rest) is
    // sent with it, and the command fails once it has passed.
    QCoro::Task<BrowserResponse> sendRequest(BrowserRequest request,
                                             std::optional<std::string> executionID,
                                             std::optional<std::chrono::milliseconds> wait = std::nullopt);

    // Sends checked bytes to the peer and waits for the response with requestID. Throws BridgeFailure when the
    // command fails (the peer is dropped, the session stopped or ended) before an answer comes.
    QCoro::Task<BrowserResponse> awaitResponse(std::string bytes,
                                               std::string requestID,
                                               std::optional<BrowserCommand> command,
                                               std::shared_ptr<BrowserPeer> peer,
                                               std::optional<std::string> executionID,
                                               std::optional<std::string> sessionID,
                                               std::optional<std::chrono::milliseconds> wait = std::nullopt);

    // The response and status messages of an identified peer; a response's snapshot is moved to its command.
    void handle(BrowserPeer& sender, BrowserMessage& message);

    // Folds a status of the selected profile's extension into the client's and reacts to a changed or ended
    // session.
    void applyStatus(const BrowserStatus& status);

    // Saves the choice, tells every connection whether it is the chosen one and asks the chosen one for its
    // status. Does nothing when a profile cannot be selected now or is not listed; never throws.
    QCoro::Task<void> selectProfile(std::string profileID, std::stop_token stop = {});
    bool canSelectProfile() const;

    // A new session may start: connected, the selected profile's status known and "idle", nothing running or
    // pending, and its peer heard from within 30 seconds.
    bool isIdle() const;

    // Learns the selected profile's status, after its choice or its connection's welcome: asks for it at once
    // (any extension answers a status request). While the answer shows a session that no execution owns (one
    // left from before, still being closed), asks again every second; past ten seconds the user is told what
    // to do, and it goes on asking every five seconds, so the profile becomes idle by itself once Chrome has
    // let the session go. Ends when the profile is idle or owned, its connection goes, or a newer one starts.
    void followSelectedStatus();

private:
    void handleResponse(BrowserPeer& sender, BrowserMessage::Response& message);
    void handleStatus(BrowserPeer& sender, const BrowserMessage::Status& message);
    QCoro::Task<void> followStatus(std::stop_token stop);
    QCoro::Task<void> askForStatus();
    bool showsLeftoverSession() const;

    BrowserClientState& m_state;
    BrowserConnections& m_connections;
    BrowserPendingCommands& m_pending;
    BrowserProfileRepository& m_profileRepository;
    const TimeSource& m_time;
    std::optional<TaskHandle<void>> m_statusFollowUp;
};

} // namespace tavlen
