/*
 * Turns a requested range into a concrete window and gathers the monitor's fields, readings and
 * checks for it over one connection. The window is settled first because the readings and checks
 * are selected by it. The asynchronous entry point runs the synchronous read inside a database
 * read access, handing the stop token to both.
 */
#include "ChartSnapshotReader.h"

#include "CancelledError.h"
#include "ChartFieldReader.h"
#include "ChartSnapshotStatements.h"
#include "ChartWindowReadings.h"
#include "MonitorDatabase.h"
#include "MonitorLookup.h"
#include "MonitorStoreError.h"
#include "SqliteStatement.h"

#include <algorithm>
#include <limits>

namespace tavlen {

namespace {

// Without checks, the all-time range shows the last seven days; it never starts later than a second before its
// end.
constexpr std::int64_t emptyHistoryMilliseconds = 604'800'000;
constexpr std::int64_t shortestAllTimeMilliseconds = 1000;

// Clamps to the lowest value instead of overflowing; the amounts passed here are positive, so a
// difference can leave the range at the low end only.
std::int64_t saturatingMinus(std::int64_t value, std::int64_t amount)
{
    std::int64_t result = 0;
    return __builtin_sub_overflow(value, amount, &result) ? std::numeric_limits<std::int64_t>::min() : result;
}

ChartWindow resolveWindow(SqliteConnection& connection, const Uuid& monitorID, const ChartRange& range)
{
    SqliteStatement statement(connection, chart_statements::earliestCheck);
    statement.bind(1, monitorID.lowercaseString());
    // min() gives a row even without checks, holding NULL, so an empty history arrives here as
    // nullopt.
    const std::optional<std::int64_t> earliest = statement.step() ? statement.columnOptionalInt64(0) : std::nullopt;
    const std::int64_t end = range.endMilliseconds;
    if (range.startMilliseconds) {
        return ChartWindow{*range.startMilliseconds, end};
    }
    const std::int64_t first = earliest.value_or(saturatingMinus(end, emptyHistoryMilliseconds));
    // With end 1,000,000,000 and no checks the start is 395,200,000; with a first check at
    // 999,999,500 it is moved back to 999,999,000, so the window is never empty.
    return ChartWindow{std::min(saturatingMinus(end, shortestAllTimeMilliseconds), first), end};
}

void throwIfStopped(const std::stop_token& token)
{
    if (token.stop_requested()) {
        throw CancelledError();
    }
}

} // namespace

ChartSnapshot ChartSnapshotReader::read(SqliteConnection& connection,
                                        const Uuid& monitorID,
                                        const ChartRange& range,
                                        const std::stop_token& token)
{
    throwIfStopped(token);
    requireMonitor(connection, monitorID);
    ChartSnapshot snapshot;
    snapshot.window = resolveWindow(connection, monitorID, range);
    std::vector<ChartField> workflowFields = readWorkflowChartFields(connection, monitorID);
    ChartWindowReadings readings = ChartWindowReadings::read(connection, monitorID, snapshot.window, token);
    snapshot.fields = withFormerFields(std::move(workflowFields), readings.latestFields);
    snapshot.samples = std::move(readings.samples);
    snapshot.checks = std::move(readings.checks);
    throwIfStopped(token);
    return snapshot;
}

QCoro::Task<ChartSnapshot> ChartSnapshotReader::chartSnapshot(Uuid monitorID, ChartRange range, std::stop_token token)
{
    // Captures copies, so the body holds no references to the coroutine's parameters.
    auto body = [monitorID, range, token](SqliteConnection& connection) {
        return read(connection, monitorID, range, token);
    };
    auto task = m_database.read(std::move(body), token);
    co_return co_await std::move(task);
}

} // namespace tavlen
