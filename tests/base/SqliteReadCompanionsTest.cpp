/*
 * Checks a group of extra read-only connections opened beside an existing one on the same database
 * file. They are indexed like an array and hold their shared locks until the group is destroyed,
 * which the first test shows with a competing writer. The second covers a stop request and a
 * database that has no file.
 */
#include "SqliteReadCompanions.h"

#include "SqliteCodes.h"
#include "SqliteStatement.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace tavlen {
namespace {

using test::primaryCodeOf;

class SqliteReadCompanionsTest : public testing::Test
{
protected:
    // count(*) returns a row even for an empty table, so -1 stands apart from a true count of 0.
    std::int64_t rowsIn(SqliteConnection& connection)
    {
        SqliteStatement count(connection, "SELECT count(*) FROM t");
        return count.step() ? count.columnInt64(0) : -1;
    }

    test::TemporaryDirectory m_directory;
    // Declared after m_directory because it opens a file in it; members are destroyed in reverse,
    // so the connection closes before the directory object goes.
    SqliteConnection m_connection{m_directory / "test.sqlite"};
};

// They read what the first connection's access reads, write nothing, and keep a writer from committing until they
// end.
TEST_F(SqliteReadCompanionsTest, companionsReadTheSameFileAndHoldItsSharedLock)
{
    m_connection.execute("CREATE TABLE t (v INTEGER) STRICT; INSERT INTO t VALUES (1), (2)");
    // The short timeout lets the blocked COMMIT below fail quickly.
    SqliteConnection writer(m_directory / "test.sqlite",
                            {.busyTimeout = std::chrono::milliseconds(20), .preparationStatements = {}});
    {
        SqliteReadCompanions companions(m_connection, 2, {});
        ASSERT_EQ(companions.size(), 2u);
        EXPECT_EQ(rowsIn(companions[0]), 2);
        EXPECT_EQ(rowsIn(companions[1]), 2);
        EXPECT_EQ(primaryCodeOf([&] { companions[1].execute("INSERT INTO t VALUES (3)"); }), SQLITE_READONLY);
        // With a rollback journal, a writer can start and change rows beside readers, but COMMIT
        // needs them gone. That is why this line succeeds and the next reports busy.
        writer.execute("BEGIN IMMEDIATE; INSERT INTO t VALUES (3)");
        EXPECT_EQ(primaryCodeOf([&] { writer.execute("COMMIT"); }), SQLITE_BUSY);
        EXPECT_EQ(rowsIn(companions[0]), 2);
    }
    // A busy COMMIT leaves the transaction open, so it can be repeated once the companions are
    // gone. The two rows then become three.
    writer.execute("COMMIT");
    EXPECT_EQ(rowsIn(m_connection), 3);
}

TEST_F(SqliteReadCompanionsTest, aStopRequestInterruptsThemAndADatabaseWithoutAFileHasNone)
{
    std::stop_source stop;
    SqliteReadCompanions companions(m_connection, 2, stop.get_token());
    // Nothing is running yet, so the interrupt has to stay in force for statements that start
    // later. Both queries below would otherwise run without end.
    stop.request_stop();
    const char* endless = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n";
    EXPECT_EQ(primaryCodeOf([&] { companions[0].execute(endless); }), SQLITE_INTERRUPT);
    EXPECT_EQ(primaryCodeOf([&] { companions[1].execute(endless); }), SQLITE_INTERRUPT);

    // An in-memory database is private to its connection, so there is no file for a companion to
    // open.
    SqliteConnection memory(":memory:");
    EXPECT_EQ(primaryCodeOf([&] { SqliteReadCompanions none(memory, 1, {}); }), SQLITE_CANTOPEN);
}

} // namespace
} // namespace tavlen
