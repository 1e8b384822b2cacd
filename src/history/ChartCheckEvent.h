#pragma once

#include "ChartCheckFields.h"
#include "HeapOptional.h"
#include "MonitorCheckFailure.h"
#include "Uuid.h"

#include <cstdint>

namespace tavlen {

// A stored check that started in the chart's window.
struct ChartCheckEvent
{
    Uuid id;
    std::int64_t timeMilliseconds = 0;         // the check's start
    HeapOptional<MonitorCheckFailure> failure; // held apart, a pointer wide: most checks have none
    ChartCheckFields fieldIDs;                 // the fields it has a reading of in the window

    friend bool operator==(const ChartCheckEvent&, const ChartCheckEvent&) = default;
};

} // namespace tavlen
