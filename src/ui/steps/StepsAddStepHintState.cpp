/*
 * Decides when a hint shows by moving between idle, pending and shown. Hovering while the hint is
 * needed starts a timer, its wake-up checks the conditions again, and losing either condition
 * returns to idle. The owner hears of phase changes through one callback.
 */
#include "StepsAddStepHintState.h"

namespace tavlen::ui {

StepsAddStepHintState::StepsAddStepHintState(const TimeSource& time,
                                             std::function<bool()> canShow,
                                             std::function<void()> changed)
    : m_time(time)
    , m_canShow(std::move(canShow))
    , m_changed(std::move(changed))
{}

void StepsAddStepHintState::setNeeded(bool needed)
{
    if (m_isNeeded == needed) {
        return;
    }
    m_isNeeded = needed;
    if (needed) {
        // Replays the remembered hover, so a pointer already resting on the button starts the
        // delay without entering again.
        setHovered(m_isHovered);
    } else {
        dismiss();
    }
}

void StepsAddStepHintState::setHovered(bool hovered)
{
    m_isHovered = hovered;
    if (!hovered || !m_isNeeded) {
        dismiss();
        return;
    }
    // A second enter while waiting or showing changes nothing.
    if (m_phase != Phase::idle) {
        return;
    }
    const auto deadline = deadlineAfter(m_time.now(TimeSource::Clock::monotonic), delay);
    m_presentation = m_time.startTimer(TimeSource::Clock::monotonic, deadline, [this] { wake(); });
    setPhase(Phase::pending);
}

void StepsAddStepHintState::wake()
{
    m_presentation.reset();
    // Whether the hint can show is asked only once the delay is over; without a callback the
    // answer counts as yes.
    if (m_isHovered && m_isNeeded && (!m_canShow || m_canShow())) {
        setPhase(Phase::shown);
    } else {
        dismiss();
    }
}

void StepsAddStepHintState::dismiss()
{
    m_presentation.reset();
    setPhase(Phase::idle);
}

void StepsAddStepHintState::setPhase(Phase phase)
{
    if (m_phase == phase) {
        return;
    }
    // Stored before the callback runs, since the callback may read the phase.
    m_phase = phase;
    if (m_changed) {
        m_changed();
    }
}

} // namespace tavlen::ui
