#pragma once

#include "ChartWindowReadings.h"

namespace tavlen::test {

// The readings of a chart window as the two statements with window functions read them before the walks over the
// history index replaced them, and its checks as a statement of their own read them: the differential tests hold
// ChartWindowReadings::read to the same results and errors.
ChartWindowReadings
referenceChartWindowReadings(SqliteConnection& connection, const Uuid& monitorID, const ChartWindow& window);

} // namespace tavlen::test
