#pragma once

#include <QObject>

#ifndef Q_MOC_RUN
#include "TimeSource.h"
#endif

#include <chrono>
#include <memory>

namespace tavlen {

class AppDelegate;
class SessionManagerLink;

// How long the session manager waits for the user's answer to the unsaved-changes prompt at a logout before
// Tavlen cancels the logout, so that Tavlen never holds a logout past it.
inline constexpr std::chrono::milliseconds sessionEndDecisionBound = std::chrono::seconds(60);

// Tavlen's answers to the session manager (XSMP), made of the delegate's quit decision. A save without shutdown
// (a checkpoint) is answered at once and ends nothing. A logout with leave to ask runs the quit decision when
// Tavlen's turn to interact comes; its answer lets the logout go on or cancels it, and no answer within the bound
// cancels it. A logout without leave to ask is answered at once, asking nothing. Tavlen ends only at the session
// manager's "die", without asking; a logout that is cancelled (by the bound, another client or the user), or the
// loss of the session manager, ends the decision the logout started as if cancelled. Main thread only.
class SessionEnd : public QObject
{
    Q_OBJECT

public:
    SessionEnd(AppDelegate& delegate,
               SessionManagerLink& link,
               std::chrono::milliseconds bound = sessionEndDecisionBound,
               const TimeSource& time = systemTime());
    ~SessionEnd() override;

    void handleSaveYourself(bool shutdown, bool mayInteract);
    void handleInteractionGranted();
    void handleShutdownCancelled();
    void handleDie();
    void handleConnectionLost();

private:
    enum class Phase
    {
        idle,
        awaitingTurn, // the interaction was asked for
        deciding,     // the quit decision runs
        answered,     // the save is done; the logout goes on
    };

    void answerDecision(bool allowed, unsigned round);
    void handleBoundPassed(unsigned round);
    // The logout is over without an end: a decision it started ends as cancelled.
    void goOn();

    AppDelegate& m_delegate;
    SessionManagerLink& m_link;
    std::chrono::milliseconds m_bound;
    const TimeSource& m_time;
    Phase m_phase = Phase::idle;
    // Counts saves, so an answer or a bound left from an earlier one is recognised.
    unsigned m_round = 0;
    std::unique_ptr<TimeSource::Timer> m_boundTimer;
};

} // namespace tavlen
