/*
 * Runs the check repository against a workspace database and looks at the outcome both through the
 * repository's own reads and through raw SQL. Tests build records with succeeded() or failed(),
 * store them with record(), and read check rows through page() and readings through checkRecord,
 * which are separate calls. Paging goes on from a cursor made of the start time and id of the last
 * check seen. Raw SQL adds bulk rows, changes made behind the repository's back, and damage that
 * the schema's constraints would otherwise keep out.
 */
#include "SQLiteMonitorCheckRepository.h"

#include "ModelRequestEvent.h"
#include "MonitorCheckError.h"
#include "SQLiteMonitorRepository.h"
#include "Utf8.h"
#include "WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace tavlen {
namespace {

const ModelSelection gpt{ModelSelection::Provider::openAI, "gpt-4o", std::nullopt};

// Each test gets a fresh fixture with one monitor, m_monitor, which owns the checks unless a test
// puts another id into the record.
class SQLiteMonitorCheckRepositoryTest : public test::WorkspaceFixture
{
protected:
    // A succeeded check of the monitor with the given readings.
    MonitorCheckRecord succeeded(std::int64_t startedAt, std::vector<Reading> readings, Uuid id = Uuid::random())
    {
        // The check carries the number of its readings, so the count comes from the same vector
        // that is moved into the record.
        const auto count = static_cast<std::int64_t>(readings.size());
        return {MonitorCheck{id, m_monitor, startedAt, startedAt + 10, std::nullopt, count, std::nullopt},
                std::move(readings)};
    }

    MonitorCheckRecord failed(std::int64_t startedAt, std::string code, std::string message)
    {
        // A failed check is built as one with no readings and a count of 0, and then given its
        // failure. The code decides the outcome: "cancelled" reads back as
        // MonitorCheckOutcome::cancelled.
        MonitorCheckRecord record = succeeded(startedAt, {});
        record.check.failure.emplace(code, message);
        return record;
    }

    // Waits for the write to end, so a raw count() on the next line sees it. Tests that expect a
    // refusal give the task to storeErrorOf instead.
    void record(const MonitorCheckRecord& record) { finish(m_repository.record(record)); }

    // Without a cursor the page starts at the newest check of m_monitor.
    std::vector<MonitorCheck> page(std::optional<MonitorCheckCursor> cursor, int size)
    {
        return finish(m_repository.history(m_monitor, cursor, size));
    }

    SQLiteMonitorCheckRepository m_repository{m_database};
    Uuid m_monitor = insertMonitor();
};

// The field id is new on each call, so readings made here do not clash within a check; a test that
// wants a clash copies an id.
Reading number(std::string name, double value)
{
    return Reading{Uuid::random(), std::move(name), ReadingValue::ofNumber(value)};
}

Reading text(std::string name, std::string value)
{
    return Reading{Uuid::random(), std::move(name), ReadingValue::ofText(std::move(value))};
}

TEST_F(SQLiteMonitorCheckRepositoryTest, aRecordIsStoredOnceAndReadBackByteForByte)
{
    using namespace std::string_literals;
    // The texts mix composed and decomposed accents, so any normalization on the way would show.
    // The s suffix keeps all three bytes of the text with a NUL in it; a plain literal would end
    // at the NUL. The empty text must come back as a text too, not as an absent value.
    MonitorCheckRecord first = succeeded(100,
                                         {number("Pri\xCC\x81s", 12.5),
                                          text("Caf\xC3\xA9", "Cafe\xCC\x81"),
                                          text("\xE4\xBE\xA1\xE6\xA0\xBC", "a\0b"s),
                                          text("Empty", "")});
    first.check.usage.emplace();
    first.check.usage->appendEntry(Uuid::random(), 2, gpt);
    // The 0 is the index of the entry appended just above.
    first.check.usage->recordRequest(ModelRequestEvent::sent(), 0);
    record(first);
    // Storing an identical record again is accepted and adds nothing: the counts below stay at 1
    // check and 4 readings.
    record(first);
    EXPECT_EQ(count("monitor_checks"), 1);
    EXPECT_EQ(count("check_readings"), 4);

    const std::vector<Reading> readings = finish(m_repository.checkRecord(first.check.id));
    ASSERT_EQ(readings.size(), 4u);
    for (std::size_t i = 0; i < readings.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(readings[i].id, first.readings[i].id);
        EXPECT_TRUE(utf8Equal(readings[i].fieldName, first.readings[i].fieldName));
        EXPECT_EQ(readings[i].value, first.readings[i].value);
    }
    EXPECT_EQ(page(std::nullopt, 50), std::vector<MonitorCheck>{first.check});

    // Another record under a stored id, even one differing only in the composition of a text, is refused.
    MonitorCheckRecord composed = first;
    // Same id and same visible text, but the accent is now one composed letter where the stored
    // value has a letter and a combining mark. The refusal must also leave the stored value as it
    // was.
    composed.readings[1].value = ReadingValue::ofText("Caf\xC3\xA9");
    EXPECT_EQ(storeErrorOf(m_repository.record(composed)), MonitorStoreError::invalidStoredData());
    EXPECT_EQ(finish(m_repository.checkRecord(first.check.id))[1].value, first.readings[1].value);
}

TEST_F(SQLiteMonitorCheckRepositoryTest, storedColumnsHoldNullForWhatIsAbsent)
{
    const MonitorCheckRecord plain = succeeded(100, {});
    const MonitorCheckRecord cancelled = failed(200, "cancelled", "Execution cancelled.");
    record(plain);
    record(cancelled);
    // quote() turns an SQL NULL into the word NULL. Without it a single NULL would make the whole
    // concatenation NULL, and an empty text could not be told from an absent one.
    EXPECT_EQ(queryText("SELECT quote(error_code) || quote(error_message) || quote(usage_json) FROM monitor_checks "
                        "WHERE started_at_ms = 100"),
              "NULLNULLNULL");
    EXPECT_EQ(queryText("SELECT typeof(error_code) || error_code FROM monitor_checks WHERE started_at_ms = 200"),
              "textcancelled");
    // A stored check without readings gives an empty list, unlike an id that is not stored, which
    // is an error.
    EXPECT_EQ(finish(m_repository.checkRecord(cancelled.check.id)), std::vector<Reading>{});
    EXPECT_EQ(page(std::nullopt, 1).front().outcome(), MonitorCheckOutcome::cancelled);
}

// The readings of a check must survive whatever its model readers reported: the usage folded from events that
// would break the usage rules if counted literally is still valid, so the record is kept whole.
TEST_F(SQLiteMonitorCheckRepositoryTest, readingsAreNeverLostToTheUsageCountersOfTheirCheck)
{
    MonitorCheckRecord checked = succeeded(100, {number("Price", 9.99)});
    MonitorCheckUsage& usage = checked.check.usage.emplace();
    const std::size_t step = usage.appendEntry(Uuid::random(), 2, gpt);
    ModelUsage cachedOnly;
    cachedOnly.cachedTokens = 1200;                                  // no input or output tokens reported
    usage.recordRequest(ModelRequestEvent::usage(cachedOnly), step); // never announced as sent
    usage.recordRequest(ModelRequestEvent::unbilled(), step);
    checked.validate();
    record(checked);

    const std::vector<MonitorCheck> stored = page(std::nullopt, 10);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front(), checked.check);
    // No request was announced as sent, so the usage and the unbilled event must leave this count
    // at 0 and not push it below.
    EXPECT_EQ(stored.front().usage->steps.front().usage.unreportedRequests, 0);
    EXPECT_EQ(finish(m_repository.checkRecord(checked.check.id)), checked.readings);
}

TEST_F(SQLiteMonitorCheckRepositoryTest, pagesRunNewestFirstAcrossEqualStartTimes)
{
    std::vector<MonitorCheckRecord> records;
    // The ids go in as a, c, b, so neither the order of insertion nor its reverse matches the
    // descending id order expected among equal start times.
    for (const char* id : {"00000000-0000-4000-8000-00000000000a",
                           "00000000-0000-4000-8000-00000000000c",
                           "00000000-0000-4000-8000-00000000000b"}) {
        records.push_back(succeeded(500, {}, *Uuid::parse(id)));
    }
    records.push_back(succeeded(900, {}));
    records.push_back(succeeded(100, {}));
    for (const auto& r : records) {
        record(r);
    }
    // This check starts at 700, between 900 and 500, so it would turn up second if the history did
    // not keep to its monitor.
    const Uuid other = insertMonitor("Other");
    MonitorCheckRecord foreign = succeeded(700, {});
    foreign.check.monitorID = other;
    record(foreign);

    std::vector<Uuid> seen;
    std::optional<MonitorCheckCursor> cursor;
    // The first page ends inside the run of equal starts, at 500 with id c. A cursor holding the
    // time alone would either skip b and a or give c again; with the id the next page is b, a. The
    // loop ends at the first empty page.
    for (std::vector<MonitorCheck> checks = page(cursor, 2); !checks.empty(); checks = page(cursor, 2)) {
        EXPECT_LE(checks.size(), 2u);
        for (const MonitorCheck& check : checks) {
            seen.push_back(check.id);
        }
        cursor = MonitorCheckCursor{checks.back().startedAtMilliseconds, checks.back().id};
    }
    // Newest first: the check at 900, then ids c, b, a at 500, then the one at 100.
    EXPECT_EQ(
        seen,
        (std::vector<Uuid>{
            records[3].check.id, records[1].check.id, records[2].check.id, records[0].check.id, records[4].check.id}));

    // A page size of 0 is raised to 1 and does not give an empty page, which a caller would take
    // for the end of the history.
    EXPECT_EQ(page(std::nullopt, 0).size(), 1u);
    // Adds 250 checks in one statement, enough to show that a request for 500 is cut to 200.
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
            "INSERT INTO monitor_checks (id, monitor_id, started_at_ms, completed_at_ms) "
            "SELECT printf('00000000-0000-4000-8000-%012d', i), '" +
            m_monitor.lowercaseString() + "', 1000 + i, 1000 + i FROM n");
    EXPECT_EQ(page(std::nullopt, 500).size(), 200u);
    // An unknown monitor is an error, while a known one without checks gives an empty page.
    EXPECT_EQ(storeErrorOf(m_repository.history(Uuid::random(), std::nullopt, 10)),
              MonitorStoreError::missingMonitor());
}

TEST_F(SQLiteMonitorCheckRepositoryTest, pagingReturnsEveryCheckOnceNewestFirstWhateverThePageBoundaries)
{
    struct Row
    {
        const char* name;
        std::vector<std::int64_t> starts; // one check each, ids ascending with the position
        int pageSize;
        std::vector<std::size_t> deletedAfterFirstPage; // positions in starts
    };

    // In the run of equal starts, pages of three come as positions 6, 7, 4, then 3, 2, 1, then 0,
    // 5. With {5, 1} deleted, the first page holds 60 and 50; the 60 stays read and the 20 is no
    // longer expected. With {2} deleted, the cursor's own row at 30 is gone, yet the next page
    // must still be 20, 10, so a cursor has to work as a pair of values and not as a row to look
    // up.
    const std::vector<Row> rows{
        {"no checks", {}, 3, {}},
        {"fewer than a page", {10, 30, 20}, 5, {}},
        {"exactly one page", {10, 20, 30}, 3, {}},
        {"pages split inside a run of equal starts", {50, 50, 50, 50, 50, 40, 60, 50}, 3, {}},
        {"checks deleted between pages, one already read and one still ahead", {10, 20, 30, 40, 50, 60}, 2, {5, 1}},
        {"the check the cursor stands on deleted", {10, 20, 30, 40}, 2, {2}},
        {"every check deleted after the first page", {10, 20, 30}, 1, {0, 1, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        execute("DELETE FROM monitor_checks");
        std::vector<MonitorCheck> stored;
        for (std::size_t i = 0; i < row.starts.size(); ++i) {
            const std::string digits = std::to_string(i);
            // Padded to twelve digits, as in 000000000007 for position 7, so that the order of the
            // id texts follows the positions.
            const std::string id = "00000000-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
            const MonitorCheckRecord added = succeeded(row.starts[i], {}, *Uuid::parse(id));
            record(added);
            stored.push_back(added.check);
        }
        std::vector<MonitorCheck> expected = stored;
        // The expected order is worked out here without the repository: later start first, and
        // among equal starts the greater id first.
        std::sort(expected.begin(), expected.end(), [](const MonitorCheck& a, const MonitorCheck& b) {
            return a.startedAtMilliseconds != b.startedAtMilliseconds
                       ? a.startedAtMilliseconds > b.startedAtMilliseconds
                       : a.id.lowercaseString() > b.id.lowercaseString();
        });

        std::vector<MonitorCheck> seen;
        std::optional<MonitorCheckCursor> cursor;
        for (std::vector<MonitorCheck> checks = page(cursor, row.pageSize); !checks.empty();
             checks = page(cursor, row.pageSize)) {
            EXPECT_LE(checks.size(), static_cast<std::size_t>(row.pageSize));
            // seen is filled only at the end of the loop body, so this holds for the first page
            // alone. The deletions fall after that page was read and before the next is asked for.
            if (seen.empty()) {
                for (const std::size_t position : row.deletedAfterFirstPage) {
                    finish(m_repository.deleteCheck(m_monitor, stored[position].id));
                    // A check not read yet is no longer expected; one already read stays read.
                    if (std::find(checks.begin(), checks.end(), stored[position]) == checks.end()) {
                        std::erase(expected, stored[position]);
                    }
                }
            }
            seen.insert(seen.end(), checks.begin(), checks.end());
            cursor = MonitorCheckCursor{checks.back().startedAtMilliseconds, checks.back().id};
        }
        EXPECT_EQ(seen, expected);
    }
}

// Pages after a cursor are read several at a time and the later ones answered from that read: each must still be
// what the file gives at the moment it is asked for, whatever was written since.
TEST_F(SQLiteMonitorCheckRepositoryTest, everyPageIsWhatTheFileHoldsWhenAskedWhateverWasWrittenBefore)
{
    struct Row
    {
        const char* name;
        // Changes the file after the second page; next is what the third page would be.
        std::function<void(const std::vector<MonitorCheck>& next)> write;
    };

    const Uuid other = insertMonitor("Other");
    const auto remove = [this](const MonitorCheck& check) { finish(m_repository.deleteCheck(m_monitor, check.id)); };
    // The history holds starts 10 to 7000 in steps of 10, and two pages of 50 have been read, so
    // next begins at 6000. next[10] is then the check at 5900, and an older one added at 5905
    // falls between 5910 and 5900, inside the page. The check at 1'000'000 is newer than the
    // cursor and must not show up in later pages.
    const std::vector<Row> rows{
        {"nothing written", [](const auto&) {}},
        {"a check of the next page deleted", [&](const auto& next) { remove(next[10]); }},
        {"the last check of the next page deleted", [&](const auto& next) { remove(next.back()); }},
        {"an older check added inside the next page",
         [&](const auto& next) { record(succeeded(next[10].startedAtMilliseconds + 5, {})); }},
        {"a newer check added", [&](const auto&) { record(succeeded(1'000'000, {})); }},
        {"a check of another monitor recorded",
         [&](const auto& next) {
             // Its start, 5965, lies within the next page's range, but it belongs to another
             // monitor and must not appear there.
             MonitorCheckRecord foreign = succeeded(next[3].startedAtMilliseconds - 5, {});
             foreign.check.monitorID = other;
             record(foreign);
         }},
        {"a refused write",
         [&](const auto&) {
             // No such monitor exists, so the record is refused; storeErrorOf takes the error, and
             // the pages must go on unchanged.
             MonitorCheckRecord orphan = succeeded(1, {});
             orphan.check.monitorID = Uuid::random();
             storeErrorOf(m_repository.record(orphan));
         }},
        {"a check of a later page changed by another store",
         [&](const auto& next) {
             // Runs as raw SQL, so the repository is not told of it. Only checks older than the
             // next page change, which would expose a later page answered from an outdated read.
             execute("UPDATE monitor_checks SET completed_at_ms = completed_at_ms + 1 WHERE started_at_ms < " +
                     std::to_string(next.back().startedAtMilliseconds));
         }},
    };
    // As the history model asks (one check more than it shows, going on from the last one shown) and as exactly.
    for (const int overlap : {1, 0}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (overlap ? ", one check more asked for" : ""));
            execute("DELETE FROM monitor_checks; "
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 700) "
                    "INSERT INTO monitor_checks (id, monitor_id, started_at_ms, completed_at_ms) "
                    "SELECT printf('00000000-0000-4000-8000-%012d', i), '" +
                    m_monitor.lowercaseString() + "', i * 10, i * 10 + 1 FROM n");
            // The reference answer: historyBody runs in a read of its own on the database, so
            // nothing m_repository may have kept takes part in it.
            const auto fresh = [&](const std::optional<MonitorCheckCursor>& cursor) {
                return finish(m_database.read([&](SqliteConnection& c) {
                    return SQLiteMonitorCheckRepository::historyBody(c, m_monitor, cursor, 50 + overlap);
                }));
            };
            std::vector<Uuid> seen;
            std::optional<MonitorCheckCursor> cursor;
            // Runs until a page is empty. The 700 checks fill 14 pages of 50 if nothing is
            // written.
            for (int index = 0;; ++index) {
                SCOPED_TRACE(index);
                // The write gets its page from fresh() and not from page(), so the repository is
                // not asked for the third page before the file changes.
                if (index == 2) {
                    row.write(fresh(cursor));
                }
                std::vector<MonitorCheck> checks = page(cursor, 50 + overlap);
                ASSERT_EQ(checks, fresh(cursor));
                if (checks.empty()) {
                    break;
                }
                // Drops the one check asked for in excess, which then opens the next page. The min
                // keeps resize from growing a last page of fewer than 50.
                checks.resize(std::min<std::size_t>(checks.size(), 50));
                for (const MonitorCheck& check : checks) {
                    seen.push_back(check.id);
                }
                cursor = MonitorCheckCursor{checks.back().startedAtMilliseconds, checks.back().id};
            }
            // Once sorted, equal ids stand side by side, so finding no equal neighbours means no
            // check was given twice.
            std::sort(seen.begin(), seen.end());
            EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
            // At most one of the 700 checks is deleted before it is read, which leaves 699.
            EXPECT_GE(seen.size(), 699u);
        }
    }
    // A monitor deleted between pages is reported by the next page.
    const std::vector<MonitorCheck> first = page(std::nullopt, 50);
    const MonitorCheckCursor cursor{first.back().startedAtMilliseconds, first.back().id};
    // This read goes on from a cursor, the kind that may fetch later pages ahead. The same page is
    // asked for again after the monitor is gone, and must then give the error and not the earlier
    // answer.
    page(cursor, 50);
    execute("DELETE FROM monitors WHERE id = '" + m_monitor.lowercaseString() + "'");
    EXPECT_EQ(storeErrorOf(m_repository.history(m_monitor, cursor, 50)), MonitorStoreError::missingMonitor());
}

TEST_F(SQLiteMonitorCheckRepositoryTest, aFailedRecordLeavesNothingAndAGoneMonitorOrCheckIsReported)
{
    // The schema refuses a second reading of the same field; the check and its first reading go with it.
    MonitorCheckRecord broken = succeeded(100, {number("A", 1), number("B", 2)});
    // The names A and B differ; the clash is in the field id alone. Both counts must be 0
    // afterwards, since a check left behind with part of its readings would look complete.
    broken.readings[1].id = broken.readings[0].id;
    EXPECT_EQ(storeErrorOf(m_repository.record(broken)), MonitorStoreError::storage());
    EXPECT_EQ(count("monitor_checks"), 0);
    EXPECT_EQ(count("check_readings"), 0);

    MonitorCheckRecord orphan = succeeded(100, {});
    orphan.check.monitorID = Uuid::random();
    EXPECT_EQ(storeErrorOf(m_repository.record(orphan)), MonitorStoreError::missingMonitor());

    const Uuid gone = Uuid::random();
    // A missing check is reported as MonitorCheckError, not as the MonitorStoreError of the other
    // refusals, so it is caught here by hand.
    try {
        finish(m_repository.checkRecord(gone));
        ADD_FAILURE() << "a check that is not stored was found";
    } catch (const MonitorCheckError& error) {
        EXPECT_EQ(error.errorDescription(), "This check no longer exists.");
    }
}

TEST_F(SQLiteMonitorCheckRepositoryTest, deletingRemovesTheCheckWithItsReadingsOnlyForItsMonitor)
{
    const MonitorCheckRecord kept = succeeded(100, {number("A", 1)});
    const MonitorCheckRecord deleted = succeeded(200, {number("A", 2), text("B", "x")});
    record(kept);
    record(deleted);
    // The monitor exists but does not own the check, so the call succeeds and deletes nothing.
    finish(m_repository.deleteCheck(insertMonitor("Other"), deleted.check.id));
    EXPECT_EQ(count("monitor_checks"), 2);

    finish(m_repository.deleteCheck(m_monitor, deleted.check.id));
    // Deleting a check that is already gone is no error. What remains is one check with its one
    // reading; the deleted check took both of its own along.
    finish(m_repository.deleteCheck(m_monitor, deleted.check.id));
    EXPECT_EQ(count("monitor_checks"), 1);
    EXPECT_EQ(count("check_readings"), 1);
    // A monitor that does not exist is an error, unlike one that merely does not own the check.
    EXPECT_EQ(storeErrorOf(m_repository.deleteCheck(Uuid::random(), kept.check.id)),
              MonitorStoreError::missingMonitor());

    // Deleting the monitor must take its remaining check and that check's reading with it.
    SQLiteMonitorRepository monitors(m_database, m_clock);
    finish(monitors.deleteMonitor(m_monitor));
    EXPECT_EQ(count("monitor_checks"), 0);
    EXPECT_EQ(count("check_readings"), 0);
}

TEST_F(SQLiteMonitorCheckRepositoryTest, storedRowsThatBreakTheRulesAreRefusedWhenRead)
{
    struct Row
    {
        const char* name;
        std::string damage; // run against the one stored check, whose readings are at positions 0 and 1
        bool failsHistory;  // the check row itself is refused, not only its readings
    };

    const Row rows[] = {
        {"a position that skips a number", "UPDATE check_readings SET position = 2 WHERE position = 1", false},
        {"a field id that is not a UUID", "UPDATE check_readings SET field_id = 'f' WHERE position = 1", false},
        {"a text that is not UTF-8",
         "UPDATE check_readings SET text_value = CAST(x'C328' AS TEXT) WHERE position = 1",
         false},
        {"a text of 65537 bytes",
         "UPDATE check_readings SET text_value = printf('%.*c', 65537, 'x') WHERE position = 1",
         false},
        {"a number stored as NULL",
         "DELETE FROM check_readings WHERE position = 0; INSERT INTO check_readings SELECT id, 0, "
         "'00000000-0000-4000-8000-000000000001', 'N', 'number', NULL, NULL FROM monitor_checks",
         false},
        {"a blank field name", "UPDATE check_readings SET field_name = ' ' WHERE position = 1", false},
        {"a code without a message",
         "DELETE FROM check_readings; UPDATE monitor_checks SET error_code = 'x', error_message = NULL",
         true},
        {"a usage that does not decode", "UPDATE monitor_checks SET usage_json = '{\"version\":9}'", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the damaged check of the previous case, so that the damage is run against a
        // single stored check.
        execute("DELETE FROM monitor_checks");
        const MonitorCheckRecord stored = succeeded(100, {number("A", 1), text("B", "y")});
        record(stored);
        // CHECK constraints are what keep such rows out in the first place; the damage bypasses them.
        execute("PRAGMA ignore_check_constraints = ON");
        execute(row.damage);
        // The history reads check rows and not readings, so a damaged reading still leaves a page
        // of one check, while a damaged check row makes the whole page fail.
        if (row.failsHistory) {
            EXPECT_EQ(storeErrorOf(m_repository.history(m_monitor, std::nullopt, 10)),
                      MonitorStoreError::invalidStoredData());
        } else {
            EXPECT_EQ(page(std::nullopt, 10).size(), 1u);
        }
        // Expected for both kinds of damage. The broken usage leaves the readings intact and they
        // are refused all the same, so checkRecord has to look at the check row too.
        EXPECT_EQ(storeErrorOf(m_repository.checkRecord(stored.check.id)), MonitorStoreError::invalidStoredData());
    }
}

TEST_F(SQLiteMonitorCheckRepositoryTest, overlongStoredFailureTextsReadBackCutAtACharacter)
{
    const MonitorCheckRecord stored = failed(100, "x", "y");
    record(stored);
    // Character 233 takes two bytes in UTF-8, here bytes 80 and 81 of the code; character 8364
    // takes three, bytes 4095 to 4097 of the message. Each is dropped whole with what follows it,
    // leaving 79 and 4094 bytes. Overlong failure texts are thus shortened on reading, where an
    // overlong reading text is refused.
    execute("UPDATE monitor_checks SET error_code = printf('%.*c', 79, 'c') || char(233) || 'zz', "
            "error_message = printf('%.*c', 4094, 'm') || char(8364) || 'tail'");
    const MonitorCheck check = page(std::nullopt, 1).front();
    EXPECT_EQ(check.failure->code(), std::string(79, 'c'));
    EXPECT_EQ(check.failure->message(), std::string(4094, 'm'));
}

} // namespace
} // namespace tavlen
