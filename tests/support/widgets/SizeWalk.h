#pragma once

#include "EventLoopSettling.h"

#include <QSize>

#include <initializer_list>
#include <string>
#include <vector>

namespace tavlen::test {

// The sizes a walk across a window's widths passes: at each height, every `widening`-th width from the least to the
// most, then every `narrowing`-th back, so that the way back passes other widths than the way there.
std::vector<QSize>
widthsThereAndBack(int leastWidth, int mostWidth, std::initializer_list<int> heights, int widening, int narrowing);

// The same walk across heights: at each width, every `growing`-th height from the least to the most and back by
// `shrinking`.
std::vector<QSize>
heightsThereAndBack(int leastHeight, int mostHeight, std::initializer_list<int> widths, int growing, int shrinking);

// The rounds of posted events within which a change of size is done, at most.
inline constexpr int settlingRounds = 20;

// What went wrong in a settling after a change, for a failure message: empty where the application went idle
// within settlingRounds and no scroll bar came and went more than twice.
std::string faultOf(const Settling& settling);

// The faults a walk across sizes meets: each fails the test with what was walked and the size `sized` had (the
// window, a free area); after `most` of them the walk is to stop, so that a layout that fails at every size fails a
// dozen times rather than thousands.
class WalkFaults
{
public:
    explicit WalkFaults(std::string what, std::string sized = "the window", int most = 12);

    // Fails the test where `fault` is not empty; false once the rest of the walk is to be left out.
    bool note(QSize size, const std::string& fault);

private:
    std::string m_what;
    std::string m_sized;
    int m_most;
    int m_count = 0;
};

} // namespace tavlen::test
