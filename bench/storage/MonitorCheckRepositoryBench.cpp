/*
 * Times two uses of the check history, recording a finished check and paging through 100,000
 * stored ones, each once through the repository and once as hand-written SQL on the SQLite C API.
 * Each benchmark works in a directory and database of its own and inserts the monitor first, since
 * the checks refer to it. The bare versions run their statements in one transaction per check or
 * per page, so a pair differs by what the layers above SQLite add. The paging benchmarks also
 * count the rows they see and report an error if the total is not the number seeded.
 */
#include "BenchWorkspace.h"
#include "MonitorDatabase.h"
#include "SQLiteMonitorCheckRepository.h"
#include "SqliteStatement.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace tavlen {
namespace {

using bench::BenchDirectory;
using bench::finish;
using bench::runBare;

// Used both for the readings built and for the count stored in the check, which must agree.
constexpr int readingsPerCheck = 5;
// Must equal the limit written out in seedChecks, or both paging benchmarks report an error.
constexpr std::int64_t storedChecks = 100'000;

// Has to stay above the SQL strings: they are built from it when the program starts, and within a
// source file such objects are initialised in the order they are defined.
const Uuid monitorID = *Uuid::parse("3f2504e0-4f89-41d3-9a0c-0305e82c3301");

const std::string insertMonitor = "INSERT INTO monitors (id, name, version, created_at_ms) VALUES ('" +
                                  monitorID.lowercaseString() + "', 'Prices', 1, 0)";

// 100,000 checks of the monitor, one second apart, each with one reading.
const std::string seedChecks =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
    "INSERT INTO monitor_checks (id, monitor_id, started_at_ms, completed_at_ms) "
    "SELECT lower(printf('%08x-0000-4000-8000-000000000000', i)), '" +
    monitorID.lowercaseString() +
    "', i * 1000, i * 1000 + 500 FROM n; "
    "INSERT INTO check_readings (check_id, position, field_id, field_name, value_type, number_value) "
    "SELECT id, 0, '9c5b2d61-0e4f-4b7a-8d3c-2a1f6e9b7c40', 'Price', 'number', started_at_ms / 1000.0 "
    "FROM monitor_checks";

// Builds the input ahead of the timed loops. The field ids are drawn once and shared by the
// records, as checks of one monitor read the same fields again, while each check gets a random id
// of its own.
std::vector<MonitorCheckRecord> makeRecords(std::int64_t count)
{
    std::vector<Uuid> fields;
    for (int i = 0; i < readingsPerCheck; ++i) {
        fields.push_back(Uuid::random());
    }
    std::vector<MonitorCheckRecord> records;
    for (std::int64_t n = 0; n < count; ++n) {
        MonitorCheckRecord record;
        record.check = MonitorCheck{Uuid::random(), monitorID, n * 1000, n * 1000 + 700, {}, readingsPerCheck, {}};
        for (int i = 0; i < readingsPerCheck; ++i) {
            // Even positions hold numbers and odd ones text: record 3 gets 3.0, "In stock 3", 4.0,
            // "In stock 3" and 5.0, so both value columns are written for every check.
            record.readings.push_back(Reading{fields[static_cast<std::size_t>(i)],
                                              "Field " + std::to_string(i),
                                              i % 2 == 0 ? ReadingValue::ofNumber(n + i * 0.5)
                                                         : ReadingValue::ofText("In stock " + std::to_string(n))});
        }
        records.push_back(std::move(record));
    }
    return records;
}

// Each iteration records one finished check with five readings, one transaction each, as the check-result store
// does: the monitor is looked up, the id is looked up, the check and its readings are inserted.
void BM_RecordCheck(benchmark::State& state)
{
    // Declared before the database so that it is destroyed after it, when the database object is
    // already gone.
    BenchDirectory directory;
    MonitorDatabase database(directory.path() / "Tavlen.sqlite");
    finish(database.write([](SqliteConnection& c) { c.execute(insertMonitor); }));
    SQLiteMonitorCheckRepository repository(database);
    // One record for each iteration. The registration fixes the number at 10,000, so the size is
    // known here and the index in the loop can't run past the end.
    std::vector<MonitorCheckRecord> records = makeRecords(state.max_iterations);
    std::size_t next = 0;
    for (auto _ : state) {
        // The record is moved out and its slot is not used again; a second pass over the same
        // records would offer ids that are already stored.
        finish(repository.record(std::move(records[next++])));
    }
}

// The counterpart of BM_RecordCheck: the same two lookups and the inserts, written out by hand
// inside one transaction per check.
void BM_BareSqlRecordCheck(benchmark::State& state)
{
    BenchDirectory directory;
    sqlite3* db = bench::openBareWorkspace(directory.path() / "Tavlen.sqlite");
    bench::execute(db, insertMonitor);
    const std::vector<MonitorCheckRecord> records = makeRecords(state.max_iterations);
    std::size_t next = 0;
    for (auto _ : state) {
        const MonitorCheckRecord& record = records[next++];
        const std::string checkID = record.check.id.lowercaseString();
        // IMMEDIATE takes the write lock before the lookups, so the transaction never has to turn
        // from a reader into a writer halfway.
        bench::execute(db, "BEGIN IMMEDIATE");
        runBare(db, "SELECT m.* FROM monitors m WHERE m.id = ?", monitorID.lowercaseString());
        // The id is freshly drawn, so this finds no row; it is run for the cost of looking.
        runBare(db,
                "SELECT r.*, CAST(error_code AS BLOB) AS code_bytes, CAST(error_message AS BLOB) AS message_bytes,\n"
                "    (SELECT count(*) FROM check_readings o WHERE o.check_id = r.id) AS reading_count\n"
                "FROM monitor_checks r WHERE r.id = ?",
                checkID);
        runBare(db,
                "INSERT INTO monitor_checks (id, monitor_id, started_at_ms, completed_at_ms, error_code, "
                "error_message, usage_json)\nVALUES (?, ?, ?, ?, NULL, NULL, NULL)",
                checkID,
                monitorID.lowercaseString(),
                record.check.startedAtMilliseconds,
                record.check.completedAtMilliseconds);
        // Prepared once per check and run once for each of its readings.
        sqlite3_stmt* insert = nullptr;
        bench::check(db,
                     sqlite3_prepare_v2(db,
                                        "INSERT INTO check_readings (check_id, position, field_id, field_name, "
                                        "value_type, number_value, text_value)\n"
                                        "VALUES (?, ?, ?, CAST(? AS TEXT), ?, ?, CAST(? AS TEXT))",
                                        -1,
                                        &insert,
                                        nullptr));
        for (std::size_t i = 0; i < record.readings.size(); ++i) {
            const Reading& reading = record.readings[i];
            const std::string fieldID = reading.id.lowercaseString();
            // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy, so the
            // string need not outlive the call.
            sqlite3_bind_text(insert, 1, checkID.data(), static_cast<int>(checkID.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 2, static_cast<std::int64_t>(i));
            sqlite3_bind_text(insert, 3, fieldID.data(), static_cast<int>(fieldID.size()), SQLITE_TRANSIENT);
            // Bound as bytes and turned into text by the CAST in the statement; parameter 7 works
            // the same way.
            sqlite3_bind_blob(
                insert, 4, reading.fieldName.data(), static_cast<int>(reading.fieldName.size()), SQLITE_TRANSIENT);
            // Exactly one of parameters 6 and 7 gets a value. The other must be set to NULL
            // explicitly, because sqlite3_reset keeps earlier bindings and the previous reading's
            // value would otherwise be stored again.
            if (reading.value.isNumber()) {
                sqlite3_bind_text(insert, 5, "number", -1, SQLITE_STATIC);
                sqlite3_bind_double(insert, 6, reading.value.number());
                sqlite3_bind_null(insert, 7);
            } else {
                sqlite3_bind_text(insert, 5, "text", -1, SQLITE_STATIC);
                sqlite3_bind_null(insert, 6);
                sqlite3_bind_blob(insert,
                                  7,
                                  reading.value.text().data(),
                                  static_cast<int>(reading.value.text().size()),
                                  SQLITE_TRANSIENT);
            }
            bench::check(db, sqlite3_step(insert));
            // Needed before the next round: SQLite refuses to bind to a statement that has been
            // stepped and not reset.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        bench::execute(db, "COMMIT");
    }
    sqlite3_close(db);
}

// Pages through all of the monitor's checks, newest first, as the history model does: one page after the other
// in one task. Gives the number of checks seen.
QCoro::Task<std::int64_t> pageThroughHistory(MonitorCheckRepository& repository, int pageSize)
{
    // The repository is held by reference while the task is suspended, so it has to outlive the
    // task; the benchmark waits for the result before its repository goes out of scope.
    std::int64_t seen = 0;
    // Empty for the first request, which starts at the newest check.
    std::optional<MonitorCheckCursor> cursor;
    for (;;) {
        auto request = repository.history(monitorID, cursor, pageSize);
        const std::vector<MonitorCheck> page = co_await std::move(request);
        // Only an empty page ends the walk, not a short one. With 50 a page that makes 2,000 full
        // pages and one empty request; with 150 it makes 666 full pages, one of 100 checks and one
        // empty request.
        if (page.empty()) {
            co_return seen;
        }
        seen += static_cast<std::int64_t>(page.size());
        // The last check of a page is its oldest and marks where the next page goes on. The id is
        // part of the mark so that checks started in the same millisecond are neither skipped nor
        // repeated.
        cursor = MonitorCheckCursor{page.back().startedAtMilliseconds, page.back().id};
    }
}

// Each iteration pages through all 100,000 stored checks of the monitor, newest first, as many at a time as the
// argument says: 50 as one page of the History tab is read, 150 as a refresh reading on asks for three pages.
void BM_HistoryPaging(benchmark::State& state)
{
    const auto pageSize = static_cast<int>(state.range(0));
    BenchDirectory directory;
    MonitorDatabase database(directory.path() / "Tavlen.sqlite");
    finish(database.write([](SqliteConnection& c) {
        c.execute(insertMonitor);
        c.execute(seedChecks);
    }));
    SQLiteMonitorCheckRepository repository(database);
    for (auto _ : state) {
        // Guards the measurement: a paging error that loses or repeats checks shows up as a failed
        // benchmark instead of a misleading time.
        if (finish(pageThroughHistory(repository, pageSize)) != storedChecks) {
            state.SkipWithError("not every check was paged");
        }
    }
}

// The counterpart of BM_HistoryPaging. Every page has its own transaction, monitor lookup and
// freshly prepared statement, including the empty page at the end.
void BM_BareSqlHistoryPaging(benchmark::State& state)
{
    const auto pageSize = static_cast<int>(state.range(0));
    BenchDirectory directory;
    sqlite3* db = bench::openBareWorkspace(directory.path() / "Tavlen.sqlite");
    // The explicit transaction puts all the seed rows into a single commit.
    bench::execute(db, "BEGIN;" + insertMonitor + ";" + seedChecks + ";COMMIT");
    const std::string monitor = monitorID.lowercaseString();
    // The loop below reads results by position. r.* supplies columns 0 to 6, the two casts are 7
    // and 8 and the count is 9, so a column added to the table shifts the last three.
    const std::string columns =
        "SELECT r.*, CAST(error_code AS BLOB) AS code_bytes, CAST(error_message AS BLOB) AS message_bytes,\n"
        "    (SELECT count(*) FROM check_readings o WHERE o.check_id = r.id) AS reading_count\n"
        "FROM monitor_checks r WHERE r.monitor_id = ?";
    const std::string first = columns + " ORDER BY r.started_at_ms DESC, r.id DESC LIMIT ?";
    // Goes on strictly after the cursor in the order of the ORDER BY. The last condition on
    // started_at_ms excludes nothing more, but states a plain upper bound outside the OR. With 50
    // a page, the first page ends at 99,951,000 ms and the second starts at 99,950,000.
    const std::string next =
        columns + " AND (r.started_at_ms < ? OR (r.started_at_ms = ? AND r.id < ?)) AND r.started_at_ms <= ?" +
        " ORDER BY r.started_at_ms DESC, r.id DESC LIMIT ?";
    for (auto _ : state) {
        std::int64_t seen = 0;
        // Created anew in each iteration, so every one starts again at the newest check.
        std::optional<std::pair<std::int64_t, std::string>> cursor;
        for (;;) {
            bench::execute(db, "BEGIN");
            runBare(db, "SELECT m.* FROM monitors m WHERE m.id = ?", monitor);
            sqlite3_stmt* statement = nullptr;
            bench::check(db, sqlite3_prepare_v2(db, cursor ? next.c_str() : first.c_str(), -1, &statement, nullptr));
            sqlite3_bind_text(statement, 1, monitor.data(), static_cast<int>(monitor.size()), SQLITE_TRANSIENT);
            if (cursor) {
                sqlite3_bind_int64(statement, 2, cursor->first);
                sqlite3_bind_int64(statement, 3, cursor->first);
                // The copy made by SQLITE_TRANSIENT is essential: the row loop replaces the
                // cursor's string while this statement is still being stepped.
                sqlite3_bind_text(
                    statement, 4, cursor->second.data(), static_cast<int>(cursor->second.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int64(statement, 5, cursor->first);
            }
            // The limit is the last parameter of both statements: number 6 after a cursor, number
            // 2 without one.
            sqlite3_bind_int64(statement, cursor ? 6 : 2, pageSize);
            std::int64_t rows = 0;
            while (sqlite3_step(statement) == SQLITE_ROW) {
                ++rows;
                // Overwritten for each row, so the last row of the page remains. The id has to be
                // copied, as SQLite's pointer is good only until the next step or finalize.
                cursor.emplace(sqlite3_column_int64(statement, 2),
                               reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
                // Every column the check decoder reads: monitor id, completion, usage, failure texts, count.
                benchmark::DoNotOptimize(sqlite3_column_text(statement, 1));
                benchmark::DoNotOptimize(sqlite3_column_int64(statement, 3));
                benchmark::DoNotOptimize(sqlite3_column_text(statement, 6));
                benchmark::DoNotOptimize(sqlite3_column_blob(statement, 7));
                benchmark::DoNotOptimize(sqlite3_column_blob(statement, 8));
                benchmark::DoNotOptimize(sqlite3_column_int64(statement, 9));
            }
            sqlite3_finalize(statement);
            bench::execute(db, "COMMIT");
            // Checked after the COMMIT, so leaving the loop leaves no transaction open.
            if (rows == 0) {
                break;
            }
            seen += rows;
        }
        if (seen != storedChecks) {
            state.SkipWithError("not every check was paged");
        }
    }
    sqlite3_close(db);
}

// Process CPU time includes work done on threads other than the benchmark's own, and real time
// includes the waiting. The fixed iteration count also sets how many records are built.
BENCHMARK(BM_RecordCheck)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(10'000);
BENCHMARK(BM_BareSqlRecordCheck)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(10'000);
// One iteration is a walk through the entire history, so five are enough work for a run.
BENCHMARK(BM_HistoryPaging)
    ->Arg(50)
    ->Arg(150)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_BareSqlHistoryPaging)
    ->Arg(50)
    ->Arg(150)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(5);

} // namespace
} // namespace tavlen
