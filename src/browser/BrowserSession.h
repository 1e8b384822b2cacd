#pragma once

#include "BrowserCaptureSettings.h"
#include "BrowserRequest.h"
#include "BrowserResponse.h"
#include "BrowserSnapshot.h"

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

namespace tavlen {

class BrowserClientState;
class BrowserCommands;
class BrowserConnections;
class BrowserPendingCommands;
class TimeSource;

// The browser client's session: at most one browser session in the selected profile's extension, owned by an
// execution, started with a URL, asked for snapshots and finished again, and one operation at a time (a second
// is refused, never queued). Main thread only.
class BrowserSession
{
public:
    BrowserSession(BrowserClientState& state,
                   BrowserConnections& connections,
                   BrowserCommands& commands,
                   BrowserPendingCommands& pending,
                   const TimeSource& time);

    // See StepsBrowser; finishing is BrowserSessionCleanup.
    QCoro::Task<void> startSession(std::string executionID,
                                   std::string url,
                                   std::optional<BrowserCaptureSettings> viewport,
                                   std::stop_token stop);
    QCoro::Task<BrowserSnapshot> captureSnapshot(int retries, std::stop_token stop);
    QCoro::Task<BrowserSnapshot> capturePart(BrowserRect part, std::chrono::milliseconds wait, std::stop_token stop);
    // Fails the owning execution's commands with "Browser session stopped.", then asks Chrome to cancel the
    // session and waits for its answer (bounded by the commands' deadline or the caller's watchdog). Never throws.
    QCoro::Task<void> stopSession();

private:
    // A wait shorter than a command's own bounds the answer (BrowserCommands::sendRequest).
    QCoro::Task<BrowserResponse> runOperation(BrowserRequest request,
                                              std::string executionID,
                                              std::stop_token stop,
                                              std::optional<std::chrono::milliseconds> wait = std::nullopt);
    QCoro::Task<BrowserResponse> performRequest(BrowserRequest request,
                                                std::string executionID,
                                                std::uint64_t generation,
                                                std::stop_token stop,
                                                std::optional<std::chrono::milliseconds> wait);
    QCoro::Task<void> runSessionCommand(BrowserCommand command,
                                        std::stop_token stop,
                                        std::optional<BrowserRect> clip = std::nullopt,
                                        std::optional<std::chrono::milliseconds> wait = std::nullopt);

    BrowserClientState& m_state;
    BrowserConnections& m_connections;
    BrowserCommands& m_commands;
    BrowserPendingCommands& m_pending;
    const TimeSource& m_time;
};

} // namespace tavlen
