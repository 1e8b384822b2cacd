#pragma once

#include "ChartWindow.h"
#include "ChartWindowReadings.h"
#include "SideBySide.h"
#include "SqliteError.h"
#include "SqliteReadCompanions.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// How a chart window's checks and the stored readings are cut into runs read side by side.
namespace tavlen::chart_window {

// How many checks started in the window, counting no further than atMost (-1: all of them).
std::int64_t countWindowChecks(SqliteConnection& connection,
                               const std::string& monitorID,
                               const ChartWindow& window,
                               std::int64_t atMost);

// The window cut into runs of equal time, fewer where it is too short. A monitor's checks come on a schedule, so the
// runs hold about as many checks each without a pass over the history to place the cuts; checks that started at
// once stay in one run, as the walk orders them by start, then id.
std::vector<ChartWindow> sliceWindow(const ChartWindow& window, std::size_t count);

// Runs run(i, companion) for each i below count side by side, each on a companion of the caller's connection of its
// own; once all have ended, rethrows the first failure by i. False, having run nothing, when no companion could be
// opened. The caller's connection (the workspace's shared one) reads none of the runs: its page cache, eight times a
// companion's, would grow into fresh memory for pages read once, and push out the pages the other views keep
// reading.
template <typename Run>
bool runSideBySide(SqliteConnection& connection, std::size_t count, const std::stop_token& token, const Run& run)
{
    std::optional<SqliteReadCompanions> companions;
    try {
        companions.emplace(connection, count, token);
    } catch (const SqliteError&) {
        return false;
    }
    eachSideBySideRethrowing(count, [&](std::size_t i) { run(i, (*companions)[i]); });
    return true;
}

// The stored readings' row ids, [first, end), and how many of the window's checks make reading them all, in the
// order they are stored, cost less than looking each check's readings up: a look-up by a check's id lands anywhere
// in the readings' index and took six times what a row read in order takes (a year of checks with random ids), so
// the window's checks have to be at least a quarter of the rows.
struct RowSpan
{
    std::int64_t first = 0;
    std::int64_t end = 0;
    std::int64_t worthChecks = 0;
};

// The row ids of all stored readings.
RowSpan storedReadingRows(SqliteConnection& connection);

// How many runs side by side at most.
std::size_t sliceCount(const ChartWindowSlicing& slicing);

// Fewer checks than this are read in one walk.
std::int64_t smallestSlicedRange(const ChartWindowSlicing& slicing);

// The start of the monitor's first check.
std::int64_t earliestStart(SqliteConnection& connection, const std::string& monitorID);

} // namespace tavlen::chart_window
