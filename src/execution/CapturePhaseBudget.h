#pragma once

#include "TimeSource.h"

#include <chrono>

namespace tavlen {

// The time the capture phase of one check has: the capture and every look at a part of it end within `bound` of
// when the capture was asked for, counted on the boot-time clock as the extension's own waits are. Says whether a
// look or a whole capture may still start: neither starts that could not end within the bound. Main thread.
class CapturePhaseBudget
{
public:
    static constexpr std::chrono::seconds bound{60};
    // A look at a part needs this much: the extension keeps 3 s of a look's wait for its answer, waits up to 5 s for
    // the pictures under the part, and needs two frames and the screenshot besides.
    static constexpr std::chrono::seconds lookWait{10};
    // A capture of the whole page, or a look at the whole of it, needs this much: a capture's own command may take it.
    static constexpr std::chrono::seconds wholeCaptureWait{35};

    // The phase starts now. The time source must outlive the budget.
    explicit CapturePhaseBudget(const TimeSource& time);

    // What is left of the phase, none once it is over: the wait to give the next command.
    std::chrono::milliseconds left() const;

    // Whether a look at a part of the page may start.
    bool mayLook() const { return left() >= lookWait; }

    // Whether the page may be captured whole, or looked at whole.
    bool mayCaptureWhole() const { return left() >= wholeCaptureWait; }

private:
    const TimeSource& m_time;
    std::chrono::nanoseconds m_deadline;
};

} // namespace tavlen
