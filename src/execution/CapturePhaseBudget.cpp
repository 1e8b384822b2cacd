/*
 * Fixes the phase's end once, at construction, and measures what is left against it.
 */
#include "CapturePhaseBudget.h"

#include <algorithm>

namespace tavlen {

CapturePhaseBudget::CapturePhaseBudget(const TimeSource& time)
    : m_time(time)
    , m_deadline(time.now(TimeSource::Clock::bootTime) + bound)
{}

std::chrono::milliseconds CapturePhaseBudget::left() const
{
    const auto left = m_deadline - m_time.now(TimeSource::Clock::bootTime);
    // Cut to whole milliseconds and never negative: 1.9 ms gives 1, an overrun 0.
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(left), std::chrono::milliseconds::zero());
}

} // namespace tavlen
