#pragma once

#include "ChartCheckEvent.h"
#include "ChartFieldTrails.h"
#include "ChartReading.h"
#include "ChartWindow.h"
#include "ChartWindowReadings.h"
#include "ChartWindowRuns.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tavlen {
class SqliteConnection;
}

// The joins of a chart window's checks to the stored readings in memory: a whole run of the readings read in the
// order they are stored, each page once, instead of each check's readings looked up by its id.
namespace tavlen::chart_window {

// A run of the window read on its own, before it joins the result.
struct SlicedRun
{
    std::int64_t expectedChecks = 0;
    FieldTrails trails;
    std::vector<ChartReading> samples;
    std::vector<ChartCheckEvent> checks;
    std::int64_t checksRead = 0;
};

enum class JoinOutcome
{
    joined,
    notWorthIt, // read nothing into the result: the window's checks are too few
    noCompanion,
};

// The window's runs read with their readings joined in memory: each run's checks are read on their own, the stored
// readings in runs of row ids side by side (in the order they are stored, each page once) keeping those of the
// window's checks, and each run's checks then meet their readings as the window's statement would give them. All
// runs write their checks and readings into the result; the first run's fields go to trails, the others' to
// runs[i].trails, with their samples' indexes in the result.
JoinOutcome joinReadingsInMemory(SqliteConnection& connection,
                                 const std::string& monitorID,
                                 const std::vector<ChartWindow>& slices,
                                 const RowSpan& rows,
                                 std::int64_t checksBefore,
                                 const std::stop_token& token,
                                 FieldTrails& trails,
                                 ChartWindowReadings& result,
                                 std::vector<SlicedRun>& runs);

// The checks before the window read with their readings joined in memory, as walkBeforeRun would find them: the
// checks' ids and starts in runs of equal time side by side, then the stored readings' check and field ids in runs
// of row ids side by side (in the order they are stored, each page once), keeping each field's newest check. A
// year before the last week walked check by check looked every check's readings up by its id. Returns how many
// checks there are, or nothing, having left the trails alone, when they are too few for it to pay or no companion
// could be opened.
std::optional<std::int64_t> joinBeforeInMemory(SqliteConnection& connection,
                                               const std::string& monitorID,
                                               const std::vector<ChartWindow>& runs,
                                               const RowSpan& rows,
                                               const std::stop_token& token,
                                               FieldTrails& trails);

} // namespace tavlen::chart_window
