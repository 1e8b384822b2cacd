#pragma once

#include "BrowserCaptureSettings.h"
#include "BrowserSnapshot.h"
#include "StepsBrowserChanges.h"

#include <QCoroTask>

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>

namespace tavlen {

// The browser as the capture service drives it: the selected Chrome profile's connection and one browser
// session at a time, owned by an execution. The browser client implements it; tests may script it.
class StepsBrowser
{
public:
    virtual ~StepsBrowser() = default;

    // The selected Chrome profile is among the connected profiles.
    virtual bool isConnected() const = 0;
    // A session may start now.
    virtual bool isIdle() const = 0;
    // The one-line connection text shown to the user.
    virtual std::string connectionState() const = 0;
    // The connection id of the selected profile's live connection.
    virtual std::optional<std::string> connectionID() const = 0;
    // Tells when the four answers above may have changed: Chrome connecting or going, its status, a session.
    virtual const StepsBrowserChanges& changes() const = 0;

    // Opens the URL in a temporary tab of a new session owned by executionID, at the viewport when one is given.
    // Throws BridgeFailure; CancelledError when stop is requested (the session is then stopped).
    virtual QCoro::Task<void> startSession(std::string executionID,
                                           std::string url,
                                           std::optional<BrowserCaptureSettings> viewport,
                                           std::stop_token stop) = 0;

    // A full-page snapshot of the session's page; a stale capture is repeated up to retries (at most 2) times.
    // Throws BridgeFailure (when Chrome ended the session, with its reason); CancelledError when stop is requested
    // (the session is then stopped).
    virtual QCoro::Task<BrowserSnapshot> captureSnapshot(int retries, std::stop_token stop) = 0;

    // A second look at a part of the session's page (CSS px), once Chrome has loaded and decoded the pictures under
    // it: a snapshot of at least that part, whose contentRect says which part of the page its image shows. Chrome
    // has at most `wait` to answer (never more than a command's own). Throws as captureSnapshot does. By default the
    // whole page is captured again, which shows the part too.
    virtual QCoro::Task<BrowserSnapshot>
    capturePart(BrowserRect part, std::chrono::milliseconds wait, std::stop_token stop);

    // Ends the execution's session over the given connection and closes its tab. True only when Chrome confirmed
    // it over that same, still selected connection (also when Chrome had ended that session itself and reported
    // "idle" since). Never throws.
    virtual QCoro::Task<bool> finishSession(std::string executionID, std::string connectionID) = 0;
};

} // namespace tavlen
