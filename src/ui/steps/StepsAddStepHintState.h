#pragma once

#include "TimeSource.h"

#include <chrono>
#include <functional>
#include <memory>

namespace tavlen::ui {

// When the hint of a disabled "Add step" button shows: a pointer resting on the button for a moment while the hint
// is needed (no area is drawn yet) shows it; the pointer leaving, a scroll, Escape, the application going to the
// background, the button leaving its window or the hint no longer being needed take it away (each reported as
// not hovered). After a dismissal the hint stays away until the pointer enters again.
//
//   idle ──hovered while needed──▶ pending ──delay passed, still wanted and on screen──▶ shown
//     ▲                              │                                                    │
//     └──────── not hovered, not needed, or the delay passed without it being wanted ─────┘
//
// A plain type over an injectable time source; what shows the hint observes the phase. Main thread only.
class StepsAddStepHintState
{
public:
    enum class Phase
    {
        idle,
        pending,
        shown,
    };

    static constexpr std::chrono::milliseconds delay{150};

    // canShow: whether the button is on screen now (in a visible window, not scrolled out of sight). changed is
    // called after each change of the phase. The time source must outlive the state.
    StepsAddStepHintState(const TimeSource& time, std::function<bool()> canShow, std::function<void()> changed);

    Phase phase() const { return m_phase; }

    bool isNeeded() const { return m_isNeeded; }

    bool isHovered() const { return m_isHovered; }

    // A pointer already resting on the button gets the hint when it becomes needed.
    void setNeeded(bool needed);
    void setHovered(bool hovered);

private:
    void wake();
    void dismiss();
    void setPhase(Phase phase);

    const TimeSource& m_time;
    std::function<bool()> m_canShow;
    std::function<void()> m_changed;
    bool m_isNeeded = false;
    bool m_isHovered = false;
    Phase m_phase = Phase::idle;
    std::unique_ptr<TimeSource::Timer> m_presentation;
};

} // namespace tavlen::ui
