#pragma once

#include "ChartBufferPool.h"
#include "ChartTextInterval.h"

#include <vector>

namespace tavlen {

// A text lane's intervals: a list like any other, whose room goes back to the chart buffer pool when it ends, so
// the next build of a long text lane fills warm memory.
class ChartTextIntervals : public std::vector<ChartTextInterval>
{
public:
    ChartTextIntervals() = default;

    ChartTextIntervals(std::vector<ChartTextInterval> intervals)
        : std::vector<ChartTextInterval>(std::move(intervals))
    {}

    ChartTextIntervals(const ChartTextIntervals&) = default;
    ChartTextIntervals(ChartTextIntervals&&) = default;
    ChartTextIntervals& operator=(const ChartTextIntervals&) = default;
    ChartTextIntervals& operator=(ChartTextIntervals&&) = default;

    ~ChartTextIntervals() { ChartBufferPool::give<ChartTextInterval>(*this); }
};

} // namespace tavlen
