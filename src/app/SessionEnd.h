#pragma once

#include <chrono>

namespace tavlen {

class AppDelegate;

// The session manager's side of an ending session, as Tavlen answers it; QSessionManager in the program.
class SessionEndRequest
{
public:
    virtual ~SessionEndRequest() = default;
    // Asks leave to show windows; true when granted.
    virtual bool allowsInteraction() = 0;
    // Asks the session manager to cancel the end of the session.
    virtual void cancel() = 0;
    // Gives the leave to interact back; the session manager goes on.
    virtual void release() = 0;
};

// How long the session waits for the quit decision (the user's answer to the unsaved-changes prompt) before
// Tavlen cancels the end of the session and leaves the question open.
inline constexpr std::chrono::milliseconds sessionEndDecisionBound = std::chrono::seconds(60);

// Answers an ending session, on the main thread inside the session manager's request: without leave to ask,
// Tavlen ends without asking; with it, the one quit decision runs (or the one already running is awaited) and
// its answer lets the session end or cancels it. A decision that ends before the wait begins, during it, or not
// within bound is answered alike; no answer within bound cancels, and an allowing answer that comes later still
// ends Tavlen.
void answerSessionEnd(AppDelegate& delegate,
                      SessionEndRequest& request,
                      std::chrono::milliseconds bound = sessionEndDecisionBound);

} // namespace tavlen
