/*
 * Measures what the workspace database adds to plain SQLite for a small write, an empty read and a
 * long script. The wrapped versions of the first two hand a function to the database and run the
 * main loop until its result is back, while the bare ones make the C calls directly. A third
 * variant of the empty read uses a hand-made worker thread, to separate the cost of changing
 * threads from the rest. Every benchmark has its own directory, and databases are opened and
 * seeded before timing, except in the script pair, which opens a connection in each iteration.
 */
#include "BenchWorkspace.h"
#include "MonitorDatabase.h"
#include "SqliteStatement.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace tavlen {
namespace {

using bench::BenchDirectory;
using bench::check;
using bench::execute;
using bench::finish;

// Also written out in the seed statement of BM_BareSqliteWrite; if the two differ, the bare update
// matches no row.
constexpr const char* monitorId = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
constexpr const char* updateMonitor = "UPDATE monitors SET name = ?, version = version + 1 WHERE id = ?";
constexpr const char* insertCheck =
    "INSERT INTO monitor_checks (id, monitor_id, started_at_ms, completed_at_ms) VALUES (?, ?, ?, ?)";

void seedMonitor(SqliteConnection& connection)
{
    connection.prepare("INSERT INTO monitors (id, name, version, created_at_ms) VALUES (?, 'Prices', 1, 0)")
        .bind(1, monitorId)
        .execute();
}

// One monitor row updated and five check rows inserted, in one write of the workspace database.
void BM_MonitorDatabaseWrite(benchmark::State& state)
{
    BenchDirectory directory;
    MonitorDatabase database(directory.path() / "Tavlen.sqlite");
    finish(database.write([](SqliteConnection& c) {
        seedMonitor(c);
        return 0;
    }));
    // Runs on across iterations so that no check id is used twice: the first inserts check-0 to
    // check-4, the second check-5 to check-9.
    std::int64_t next = 0;
    for (auto _ : state) {
        // The body changes next through a reference. That is sound because finish returns only
        // once the write is done, so the two sides never use it at once.
        const std::int64_t changed = finish(database.write([&next](SqliteConnection& c) {
            c.prepare(updateMonitor).bindAll("Prices " + std::to_string(next), monitorId).execute();
            for (int row = 0; row < 5; ++row, ++next) {
                c.prepare(insertCheck).bindAll("check-" + std::to_string(next), monitorId, next, next + 1).execute();
            }
            return c.changes();
        }));
        benchmark::DoNotOptimize(changed);
    }
}

// The same statements through the bare C API on the calling thread.
void BM_BareSqliteWrite(benchmark::State& state)
{
    BenchDirectory directory;
    sqlite3* db = bench::openBareWorkspace(directory.path() / "Tavlen.sqlite");
    execute(db,
            "INSERT INTO monitors (id, name, version, created_at_ms) VALUES "
            "('3f2504e0-4f89-41d3-9a0c-0305e82c3301', 'Prices', 1, 0)");
    std::int64_t next = 0;
    for (auto _ : state) {
        // Takes the write lock at once and joins the update and five inserts into a single commit.
        execute(db, "BEGIN IMMEDIATE");
        sqlite3_stmt* update = nullptr;
        check(db, sqlite3_prepare_v2(db, updateMonitor, -1, &update, nullptr));
        const std::string name = "Prices " + std::to_string(next);
        // The name is a local string and is copied by SQLite; the monitor id below is a literal
        // that lives as long as the program, so SQLITE_STATIC can do without a copy.
        sqlite3_bind_text(update, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(update, 2, monitorId, -1, SQLITE_STATIC);
        check(db, sqlite3_step(update));
        sqlite3_finalize(update);
        for (int row = 0; row < 5; ++row, ++next) {
            // Prepared and finalized for each row, so compiling the statement five times is part
            // of the measured time.
            sqlite3_stmt* insert = nullptr;
            check(db, sqlite3_prepare_v2(db, insertCheck, -1, &insert, nullptr));
            const std::string id = "check-" + std::to_string(next);
            sqlite3_bind_text(insert, 1, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, monitorId, -1, SQLITE_STATIC);
            sqlite3_bind_int64(insert, 3, next);
            sqlite3_bind_int64(insert, 4, next + 1);
            check(db, sqlite3_step(insert));
            sqlite3_finalize(insert);
        }
        execute(db, "COMMIT");
        // COMMIT does not alter this number: it still tells of the last insert, which is 1 row.
        benchmark::DoNotOptimize(sqlite3_changes(db));
    }
    sqlite3_close(db);
}

// The fixed cost of one access: the hop to the database's executor and back, and the read transaction around an
// empty body; every repository operation pays it once.
void BM_MonitorDatabaseEmptyRead(benchmark::State& state)
{
    BenchDirectory directory;
    MonitorDatabase database(directory.path() / "Tavlen.sqlite");
    // One read ahead of the loop keeps whatever only a first access costs out of the timing.
    finish(database.read([](SqliteConnection&) { return 0; }));
    for (auto _ : state) {
        benchmark::DoNotOptimize(finish(database.read([](SqliteConnection&) { return 0; })));
    }
}

// A plain BEGIN is deferred: SQLite takes no lock until a statement reads or writes, so this pair
// costs little more than parsing and running two commands.
void BM_BareSqliteEmptyRead(benchmark::State& state)
{
    BenchDirectory directory;
    sqlite3* db = bench::openBareWorkspace(directory.path() / "Tavlen.sqlite");
    for (auto _ : state) {
        execute(db, "BEGIN");
        execute(db, "COMMIT");
    }
    sqlite3_close(db);
}

// The floor under every hop: the same empty read through the bare C API on a thread of its own, asked through a
// mutex and condition variable and answered through the main loop (a queued call). Two threads put to sleep and
// woken per access, as the workspace database's hop does, with nothing else.
void BM_BareThreadEmptyRead(benchmark::State& state)
{
    BenchDirectory directory;
    sqlite3* db = bench::openBareWorkspace(directory.path() / "Tavlen.sqlite");
    // Guards asked and stopping, which both threads use. The flag answered needs no lock, since it
    // is set and read only on the benchmark's thread.
    std::mutex mutex;
    std::condition_variable wake;
    bool asked = false;
    bool stopping = false;
    bool answered = false;
    // Belongs to the thread that creates it, which is why calls queued to it run in the main loop
    // below.
    QObject receiver;
    std::thread worker([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            // The condition covers both a wake-up without cause and a request made before the
            // worker began to wait.
            wake.wait(lock, [&] { return asked || stopping; });
            if (stopping) {
                return;
            }
            // Cleared while the lock is held, so each request is served once.
            asked = false;
            // Released while the SQL runs, so that the benchmark's thread is not kept from the
            // flags.
            lock.unlock();
            execute(db, "BEGIN");
            execute(db, "COMMIT");
            QMetaObject::invokeMethod(
                &receiver, [&answered] { answered = true; }, Qt::QueuedConnection);
            lock.lock();
        }
    });
    for (auto _ : state) {
        // Must be cleared before asking, or the flag left from the last round would end the wait
        // at once.
        answered = false;
        {
            const std::lock_guard lock(mutex);
            asked = true;
        }
        wake.notify_one();
        // Events other than the answer can also end processEvents, hence the loop.
        while (!answered) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    // The worker uses the connection and the locals above, so it has to end before any of them
    // goes; a std::thread destroyed without a join would also end the program.
    worker.join();
    sqlite3_close(db);
}

// A script of many statements (a migration, a seeded fixture) run through the connection, beside sqlite3_exec.
std::string insertScript(int statements)
{
    std::string script = "CREATE TABLE t (a INTEGER, b TEXT);\n";
    for (int row = 0; row < statements; ++row) {
        script += "INSERT INTO t VALUES (" + std::to_string(row) + ", 'row " + std::to_string(row) + "');\n";
    }
    return script;
}

// The rollback undoes the CREATE TABLE as well, so the next iteration can run the same script on
// the same file. Opening the connection counts towards the time.
void BM_ConnectionExecuteScript(benchmark::State& state)
{
    const std::string script = insertScript(static_cast<int>(state.range(0)));
    BenchDirectory directory;
    for (auto _ : state) {
        SqliteConnection connection(directory.path() / "script.sqlite");
        connection.execute("BEGIN");
        connection.execute(script);
        connection.execute("ROLLBACK");
    }
    // Reported as script text per second, which makes the runs with 1,000 and 8,000 inserts
    // comparable.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
}

// The counterpart of BM_ConnectionExecuteScript, with the same open, script and rollback in each
// iteration.
void BM_BareSqliteExecScript(benchmark::State& state)
{
    const std::string script = insertScript(static_cast<int>(state.range(0)));
    BenchDirectory directory;
    const std::string path = (directory.path() / "script.sqlite").string();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        check(db, sqlite3_open(path.c_str(), &db));
        execute(db, "BEGIN");
        execute(db, script);
        execute(db, "ROLLBACK");
        sqlite3_close(db);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
}

// Judged by real time, because a write also waits for the disk and, in the wrapped version, for
// another thread.
BENCHMARK(BM_MonitorDatabaseWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BareSqliteWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MonitorDatabaseEmptyRead)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_BareSqliteEmptyRead)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_BareThreadEmptyRead)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ConnectionExecuteScript)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(8000);
BENCHMARK(BM_BareSqliteExecScript)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(8000);

} // namespace
} // namespace tavlen
