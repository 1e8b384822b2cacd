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

} // namespace tavlen::test
