#include "SessionEnd.h"

#include "AppDelegate.h"
#include "AppLog.h"
#include "SessionManagerLink.h"

#include <QPointer>

namespace tavlen {

SessionEnd::SessionEnd(AppDelegate& delegate,
                       SessionManagerLink& link,
                       std::chrono::milliseconds bound,
                       const TimeSource& time)
    : m_delegate(delegate)
    , m_link(link)
    , m_bound(bound)
    , m_time(time)
{}

SessionEnd::~SessionEnd() = default;

void SessionEnd::handleSaveYourself(bool shutdown, bool mayInteract)
{
    ++m_round;
    m_boundTimer.reset();
    if (!shutdown) {
        // A checkpoint: Tavlen keeps no state of its own in the session, and its monitors are in its workspace.
        qCInfo(appLog) << "The session manager saved the session; Tavlen goes on.";
        m_phase = Phase::idle;
        m_link.saveDone();
        return;
    }
    if (mayInteract && !m_delegate.isEnding()) {
        m_phase = Phase::awaitingTurn;
        m_link.requestInteraction();
        return;
    }
    // Nobody may be asked: unsaved changes stay as they are until the session manager ends Tavlen, which then
    // leaves them unsaved, or the session goes on with them.
    qCInfo(appLog) << "The session is ending without leave to ask; Tavlen ends when the session manager ends it.";
    m_phase = Phase::answered;
    m_link.saveDone();
}

void SessionEnd::handleInteractionGranted()
{
    if (m_phase != Phase::awaitingTurn) {
        // Granted for a save that is over: given back at once, so the session manager does not wait on Tavlen.
        m_link.interactionDone(false);
        return;
    }
    m_phase = Phase::deciding;
    const unsigned round = m_round;
    m_boundTimer = m_time.startTimer(TimeSource::Clock::bootTime,
                                     deadlineAfter(m_time.now(TimeSource::Clock::bootTime), m_bound),
                                     [this, round] { handleBoundPassed(round); });
    // The answer may come at once (nothing to ask) or long after this save is over.
    m_delegate.applicationShouldEndSession([self = QPointer<SessionEnd>(this), round](bool allowed) {
        if (self) {
            self->answerDecision(allowed, round);
        }
    });
}

void SessionEnd::answerDecision(bool allowed, unsigned round)
{
    if (round != m_round || m_phase != Phase::deciding) {
        return;
    }
    m_boundTimer.reset();
    m_phase = Phase::answered;
    if (!allowed) {
        qCInfo(appLog) << "Tavlen's user cancelled the logout.";
    }
    m_link.interactionDone(!allowed);
    m_link.saveDone();
}

void SessionEnd::handleBoundPassed(unsigned round)
{
    if (round != m_round || m_phase != Phase::deciding) {
        return;
    }
    m_boundTimer.reset();
    m_phase = Phase::answered;
    qCWarning(appLog) << "Nobody answered Tavlen's question within" << m_bound.count() / 1000
                      << "seconds; Tavlen cancels the logout.";
    m_link.interactionDone(true);
    m_link.saveDone();
    goOn();
}

void SessionEnd::handleShutdownCancelled()
{
    const bool saving = m_phase == Phase::awaitingTurn || m_phase == Phase::deciding;
    ++m_round;
    m_boundTimer.reset();
    m_phase = Phase::idle;
    qCInfo(appLog) << "The logout was cancelled; Tavlen goes on.";
    if (saving) {
        // A save the logout began still owes its end.
        m_link.saveDone();
    }
    goOn();
}

void SessionEnd::handleDie()
{
    ++m_round;
    m_boundTimer.reset();
    m_phase = Phase::idle;
    qCInfo(appLog) << "The session manager ends Tavlen.";
    m_delegate.terminateWithoutAsking();
}

void SessionEnd::handleConnectionLost()
{
    ++m_round;
    m_boundTimer.reset();
    m_phase = Phase::idle;
    goOn();
}

void SessionEnd::goOn()
{
    m_delegate.sessionEndCancelled();
}

} // namespace tavlen
