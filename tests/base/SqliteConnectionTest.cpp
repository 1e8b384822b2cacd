/*
 * Checks the SQLite wrapper against real database files: configuration on opening, statement
 * preparation, binding, typed reads, scripts, locking and interruption. Failures are compared by
 * result code, mostly the primary one, which primaryCodeOf obtains from the callable it is given.
 * Tests about locks open two connections to the same file, where one holds a write transaction
 * open while the other tries to start its own.
 */
#include "SqliteConnection.h"

#include "FileModesObeyed.h"
#include "SqliteCodes.h"
#include "SqliteStatement.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

namespace tavlen {
namespace {

class SqliteConnectionTest : public testing::Test
{
protected:
    test::TemporaryDirectory m_directory;
    // Initialised from m_directory, so it has to be declared after it. This only forms the path;
    // the file appears when a test opens or writes it.
    std::filesystem::path m_file = m_directory / "test.sqlite";
};

using test::primaryCodeOf;

TEST_F(SqliteConnectionTest, openingAMissingFileCreatesItAndAppliesTheConfiguration)
{
    SqliteConnection connection(m_file, {.preparationStatements = {"PRAGMA synchronous = FULL"}});
    EXPECT_TRUE(std::filesystem::exists(m_file));
    // The test did not ask for this setting, so a 1 shows that the connection turns foreign keys
    // on by itself.
    SqliteStatement foreignKeys(connection, "PRAGMA foreign_keys");
    ASSERT_TRUE(foreignKeys.step());
    EXPECT_EQ(foreignKeys.columnInt64(0), 1);
    SqliteStatement synchronous(connection, "PRAGMA synchronous");
    ASSERT_TRUE(synchronous.step());
    EXPECT_EQ(synchronous.columnInt64(0), 2); // FULL
    SqliteStatement journal(connection, "PRAGMA journal_mode");
    ASSERT_TRUE(journal.step());
    EXPECT_EQ(journal.columnText(0), "delete");
}

// Statistics of SQLite's allocations take a process-wide mutex on every allocation, which connections on threads
// of their own then queue on; they are off before the first connection opens, so nothing is counted.
TEST_F(SqliteConnectionTest, connectionsKeepNoAllocationStatistics)
{
    SqliteConnection connection(m_file, {});
    // Storing and reading a value of 100,000 bytes makes SQLite allocate, so the counters below
    // would not be 0 if statistics were kept.
    connection.execute("CREATE TABLE t (x TEXT); INSERT INTO t VALUES (zeroblob(100000))");
    SqliteStatement statement(connection, "SELECT x FROM t");
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(sqlite3_memory_used(), 0);
    // The argument 0 reads the high-water mark without resetting it. Both counters belong to the
    // process, not to this connection.
    EXPECT_EQ(sqlite3_memory_highwater(0), 0);
}

TEST_F(SqliteConnectionTest, statementRefusesTextHoldingTwoStatementsButAcceptsTrailingComments)
{
    SqliteConnection connection(m_file);
    // SQLite compiles just the first statement of a text and hands back the rest, so refusing the
    // rest is up to the wrapper. A text with only a comment compiles to no statement and is
    // refused with the same code, whereas the misspelt keyword is SQLite's own syntax error.
    EXPECT_EQ(primaryCodeOf([&] { SqliteStatement(connection, "SELECT 1; SELECT 2"); }), SQLITE_MISUSE);
    EXPECT_EQ(primaryCodeOf([&] { SqliteStatement(connection, "  -- nothing\n"); }), SQLITE_MISUSE);
    EXPECT_EQ(primaryCodeOf([&] { SqliteStatement(connection, "SELEC 1"); }), SQLITE_ERROR);
    // What follows the semicolon is only a comment and white space, which does not count as a
    // second statement.
    SqliteStatement statement(connection, "SELECT 1; -- a note\n  ");
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.columnInt64(0), 1);
    EXPECT_FALSE(statement.step());
}

TEST_F(SqliteConnectionTest, bindingKeepsTypesAndAnEmptyTextIsNotNull)
{
    SqliteConnection connection(m_file);
    // The parameters are numbered, so ?1 can be used twice with one binding: column 0 gives its
    // type and column 4 its value. Columns 5 and 6 return ?5 and ?6.
    SqliteStatement statement(connection, "SELECT typeof(?1), typeof(?2), typeof(?3), typeof(?4), ?1, ?5, ?6");
    // The explicit length keeps the NUL and the "b". Binding and reading must both go by byte
    // count, or the text would come back as "a".
    const std::string textWithNul("a\0b", 3);
    statement.bindAll(std::string(), std::int64_t{7}, 2.5, nullptr, std::optional<std::string>(), textWithNul);
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.columnText(0), "text");
    EXPECT_EQ(statement.columnText(1), "integer");
    EXPECT_EQ(statement.columnText(2), "real");
    EXPECT_EQ(statement.columnText(3), "null");
    EXPECT_EQ(statement.columnText(4), "");
    EXPECT_TRUE(statement.isNull(5));
    EXPECT_EQ(statement.columnOptionalText(5), std::nullopt);
    EXPECT_EQ(statement.columnText(6), textWithNul);
}

TEST_F(SqliteConnectionTest, typedColumnReadsRefuseAnotherStoredType)
{
    SqliteConnection connection(m_file);
    // One column for each storage class, in the order integer, text, real, null and blob. The blob
    // holds the bytes of "a", NUL and "b".
    SqliteStatement statement(connection, "SELECT 1, 'one', 1.5, NULL AS absent, x'610062'");
    ASSERT_TRUE(statement.step());
    // The one conversion accepted here: an integer reads as a double. The reverse is refused
    // below, where column 2 holds 1.5.
    EXPECT_EQ(statement.columnDouble(0), 1.0);
    EXPECT_EQ(statement.columnBlobView(4), std::string_view("a\0b", 3));
    EXPECT_EQ(statement.columnIndex("absent"), 3);
    // NULL needs the optional read; the plain text read of the same column fails with a mismatch
    // further down.
    EXPECT_EQ(statement.columnOptionalInt64(3), std::nullopt);
    EXPECT_EQ(primaryCodeOf([&] { statement.columnInt64(1); }), SQLITE_MISMATCH);
    EXPECT_EQ(primaryCodeOf([&] { statement.columnText(0); }), SQLITE_MISMATCH);
    EXPECT_EQ(primaryCodeOf([&] { statement.columnInt64(2); }), SQLITE_MISMATCH);
    EXPECT_EQ(primaryCodeOf([&] { statement.columnText(3); }), SQLITE_MISMATCH);
    EXPECT_EQ(primaryCodeOf([&] { statement.columnBlobView(1); }), SQLITE_MISMATCH);
    // The row has columns 0 to 4, so 9 is out of range, which is reported differently from a wrong
    // type.
    EXPECT_EQ(primaryCodeOf([&] { statement.columnInt64(9); }), SQLITE_RANGE);
    EXPECT_EQ(primaryCodeOf([&] { statement.columnIndex("missing"); }), SQLITE_RANGE);
}

TEST_F(SqliteConnectionTest, executeRunsAScriptAndReportsExtendedCodes)
{
    SqliteConnection connection(m_file);
    connection.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT NOT NULL CHECK (length(v) > 0)) STRICT;"
                       "INSERT INTO t (v) VALUES ('a'); INSERT INTO t (v) VALUES ('b');");
    // Counts the rows of the last INSERT alone, not the two that the script added in total.
    EXPECT_EQ(connection.changes(), 1);
    try {
        // An empty text is not NULL, so it passes NOT NULL and is stopped by the CHECK on its
        // length.
        connection.prepare("INSERT INTO t (v) VALUES (?)").bind(1, "").execute();
        FAIL() << "the CHECK constraint was not enforced";
    } catch (const SqliteError& error) {
        // An extended code carries the primary one in its low byte: 275 & 0xFF is 19,
        // SQLITE_CONSTRAINT.
        EXPECT_EQ(error.extendedCode(), SQLITE_CONSTRAINT_CHECK);
        EXPECT_EQ(error.primaryCode(), SQLITE_CONSTRAINT);
    }
}

TEST_F(SqliteConnectionTest, executeRunsOnlyTheViewItIsGivenEndingInACommentOrMidBuffer)
{
    SqliteConnection connection(m_file);
    const std::string buffer = "CREATE TABLE t (v INTEGER) STRICT; INSERT INTO t VALUES (1); -- one row\n"
                               "INSERT INTO t VALUES (2);";
    // The view ends after the comment's newline, but the buffer goes on with a second INSERT and
    // no NUL between them. Reading past the view would give a count and a maximum of 2.
    connection.execute(std::string_view(buffer).substr(0, buffer.find("INSERT INTO t VALUES (2)")));
    SqliteStatement count(connection, "SELECT count(*), max(v) FROM t");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.columnInt64(0), 1);
    EXPECT_EQ(count.columnInt64(1), 1);
}

TEST_F(SqliteConnectionTest, anotherConnectionsWriteLockFailsWithBusyAfterTheTimeout)
{
    SqliteConnection holder(m_file);
    // BEGIN IMMEDIATE takes the write lock at once, and without a COMMIT the holder keeps it after
    // this call.
    holder.execute("CREATE TABLE t (v INTEGER) STRICT; BEGIN IMMEDIATE; INSERT INTO t VALUES (1);");
    SqliteConnection waiter(m_file, {.busyTimeout = std::chrono::milliseconds(50), .preparationStatements = {}});
    EXPECT_EQ(primaryCodeOf([&] { waiter.execute("BEGIN IMMEDIATE"); }), SQLITE_BUSY);
    holder.execute("COMMIT");
    // The failed attempt must leave the waiter usable, so the same connection now writes
    // successfully.
    waiter.execute("BEGIN IMMEDIATE; INSERT INTO t VALUES (2); COMMIT");
}

TEST_F(SqliteConnectionTest, interruptStopsALockWaitAndALongStatementUntilCleared)
{
    SqliteConnection holder(m_file);
    holder.execute("CREATE TABLE t (v INTEGER) STRICT; BEGIN IMMEDIATE;");
    // With an hour of patience, a lock wait that ignored the interrupt would be plain to see, as
    // the test would not go on.
    SqliteConnection connection(m_file, {.busyTimeout = std::chrono::hours(1), .preparationStatements = {}});
    // The interrupt may arrive before or during the wait. Both orders must give the same result,
    // so the request has to last and not just stop what is running at that moment.
    std::thread interrupter([&] { connection.interrupt(); });
    EXPECT_EQ(primaryCodeOf([&] { connection.execute("BEGIN IMMEDIATE"); }), SQLITE_INTERRUPT);
    interrupter.join();
    // The recursion has no end condition, so count(*) can never return a row. The interrupting
    // thread has already been joined, so the earlier request alone has to stop this statement.
    const char* endless = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n";
    EXPECT_EQ(primaryCodeOf([&] { connection.execute(endless); }), SQLITE_INTERRUPT);
    connection.clearInterrupt();
    // Must come before the INSERT, which would otherwise wait for the write lock for up to an
    // hour.
    holder.execute("ROLLBACK");
    connection.execute("INSERT INTO t VALUES (1)");
    EXPECT_EQ(connection.changes(), 1);
}

TEST_F(SqliteConnectionTest, aFileThatIsNotADatabaseFailsOnFirstUse)
{
    {
        std::FILE* file = std::fopen(m_file.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string junk(4096, 'x');
        std::fwrite(junk.data(), 1, junk.size(), file);
        std::fclose(file);
    }
    // SQLite may put off reading the file until a statement needs it, so opening and the first
    // query share one callable. Querying the schema forces the first page to be read, and it lacks
    // the SQLite header.
    EXPECT_EQ(primaryCodeOf([&] {
                  SqliteConnection connection(m_file);
                  connection.execute("SELECT name FROM sqlite_schema");
              }),
              SQLITE_NOTADB);
}

// SQLite would open such a file for reading only and refuse every write for as long as the connection lived.
TEST_F(SqliteConnectionTest, aFileThatCannotBeWrittenFailsAnOpenForWritingUntilItCanBe)
{
    // The temporary connection closes at the end of this statement, so the file and its table
    // exist before the permissions change.
    SqliteConnection(m_file).execute("CREATE TABLE t(x)");
    const test::FileModesObeyed asOwner;
    std::filesystem::permissions(m_file, std::filesystem::perms::owner_read);
    EXPECT_EQ(primaryCodeOf([&] { SqliteConnection connection(m_file); }), SQLITE_READONLY);
    {
        // The same file opens when reading is all that is asked for, so the refusal above concerns
        // writing only.
        SqliteConnection reading(m_file, {.readOnly = true, .preparationStatements = {}});
        SqliteStatement count(reading, "SELECT count(*) FROM t");
        ASSERT_TRUE(count.step());
        EXPECT_EQ(count.columnInt64(0), 0);
    }

    // This call replaces the permissions instead of adding to them, so reading has to be named
    // again.
    std::filesystem::permissions(m_file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    SqliteConnection writing(m_file);
    writing.execute("INSERT INTO t VALUES (1)");
    EXPECT_EQ(writing.changes(), 1);
}

} // namespace
} // namespace tavlen
