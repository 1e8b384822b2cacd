/*
 * Answers the questions that settle whether a chart read goes in one walk or in several runs, and
 * where the cuts fall. The database figures come from statements stepped once on the connection
 * passed in; the slicing limits and the cuts are plain arithmetic. Nothing is kept between calls.
 */
#include "ChartWindowRuns.h"

#include "ChartSnapshotStatements.h"
#include "SqliteStatement.h"

#include <algorithm>
#include <limits>

namespace tavlen::chart_window {

namespace {

// Empty both when the statement yields no row and when its first column is null.
std::optional<std::int64_t> readingRow(SqliteConnection& connection, const char* sql)
{
    SqliteStatement statement(connection, sql);
    return statement.step() ? statement.columnOptionalInt64(0) : std::nullopt;
}

} // namespace

std::int64_t countWindowChecks(SqliteConnection& connection,
                               const std::string& monitorID,
                               const ChartWindow& window,
                               std::int64_t atMost)
{
    SqliteStatement statement(connection, chart_statements::windowCheckCount);
    statement.bindAll(monitorID, window.startMilliseconds, window.endMilliseconds, atMost);
    statement.step();
    return statement.columnInt64(0);
}

// Each slice starts where the one before ended, so slices neither overlap nor leave gaps; an empty
// window gives none.
std::vector<ChartWindow> sliceWindow(const ChartWindow& window, std::size_t count)
{
    // Unsigned, where the span of any window fits.
    const auto first = static_cast<std::uint64_t>(window.startMilliseconds);
    const std::uint64_t span = static_cast<std::uint64_t>(window.endMilliseconds) - first;
    std::vector<ChartWindow> slices;
    std::int64_t start = window.startMilliseconds;
    for (std::size_t i = 1; i <= count; ++i) {
        // Quotient and remainder are scaled apart because span * i could overflow. From 0 to 10 in
        // three: 3, 6, then the exact end, 10. From 0 to 2 in four, the ends are 0, 1, 1, 2, and
        // the test below drops the two empty slices.
        const std::int64_t end = i == count
                                     ? window.endMilliseconds
                                     : static_cast<std::int64_t>(first + span / count * i + span % count * i / count);
        if (end > start) {
            slices.push_back(ChartWindow{start, end});
            start = end;
        }
    }
    return slices;
}

RowSpan storedReadingRows(SqliteConnection& connection)
{
    const std::optional<std::int64_t> first = readingRow(connection, chart_statements::firstReadingRow);
    const std::optional<std::int64_t> last = readingRow(connection, chart_statements::lastReadingRow);
    if (!first || !last) {
        return RowSpan{};
    }
    // Gaps between row ids count as rows. The quarter is rounded up: ids 1 to 10 give (10 + 3) / 4
    // = 3 checks.
    const auto rows = static_cast<std::uint64_t>(*last) - static_cast<std::uint64_t>(*first) + 1;
    const auto worth = static_cast<std::int64_t>(
        std::min<std::uint64_t>((rows + 3) / 4, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    return RowSpan{*first, *last + 1, worth};
}

std::size_t sliceCount(const ChartWindowSlicing& slicing)
{
    if (slicing.slices > 0) {
        return slicing.slices;
    }
    return std::clamp<std::size_t>(usableProcessorCount(), 1, 8);
}

// At least 2, so that a window of a single check is never cut, even with a setting of 0.
std::int64_t smallestSlicedRange(const ChartWindowSlicing& slicing)
{
    return std::max<std::int64_t>(slicing.smallestSlicedWindow, 2);
}

std::int64_t earliestStart(SqliteConnection& connection, const std::string& monitorID)
{
    SqliteStatement statement(connection, chart_statements::earliestCheck);
    statement.bind(1, monitorID);
    statement.step();
    return statement.columnInt64(0);
}

} // namespace tavlen::chart_window
