/*
 * Stores checks with their readings and pages through a monitor's checks from newest to oldest.
 * The coroutines hand a body to MonitorDatabase, which runs it within one read access or write
 * transaction on its own executor; the bodies use only the connection and their arguments, not the
 * repository's members. history alone keeps state between calls: checks read beyond the page asked
 * for stay in m_readAhead, and m_readLimit remembers the size of the last such read. Both are used
 * under m_readAheadLock, and kept checks carry the database's write count so that later writes can
 * be noticed.
 */
#include "SQLiteMonitorCheckRepository.h"

#include "CheckRowDecoders.h"
#include "MonitorCheckError.h"
#include "MonitorDatabase.h"
#include "MonitorLookup.h"
#include "MonitorStoreError.h"
#include "SqliteStatement.h"

#include <algorithm>
#include <string>

namespace tavlen {

namespace {

constexpr int largestPage = 200;
// A page after a cursor is read with this many pages after it, so the pages that follow cost no trip to the
// database thread (a trip costs about as much as reading a page). Each request that goes on from the last read
// doubles what the next read takes, up to the largest read: paging through a long history takes few trips while
// a history paged now and then reads a few pages more than shown.
constexpr int pagesReadAhead = 4;
// Must not fall below largestPage * (1 + pagesReadAhead), here 200 * 5 = 1000: nextReadLimit
// passes it to std::clamp as the upper bound, which may not be less than the lower one.
constexpr int largestRead = 2000;

// The casts to BLOB deliver the bytes of the code and the message as stored, next to the plain
// columns of r.*. The count comes with each check, so a list of checks needs no readings loaded.
constexpr const char* checkColumns =
    "SELECT r.*, CAST(error_code AS BLOB) AS code_bytes, CAST(error_message AS BLOB) AS message_bytes,\n"
    "    (SELECT count(*) FROM check_readings o WHERE o.check_id = r.id) AS reading_count\n";
constexpr const char* checkByIdCondition = "FROM monitor_checks r WHERE r.id = ?";
constexpr const char* checksOfMonitorCondition = "FROM monitor_checks r WHERE r.monitor_id = ?";
// The last condition adds nothing to the first but lets SQLite seek the history index to the cursor instead of
// walking every newer check: without it each page costs time in proportion to the pages before it.
constexpr const char* afterCursor =
    " AND (r.started_at_ms < ? OR (r.started_at_ms = ? AND r.id < ?)) AND r.started_at_ms <= ?";
// The id breaks ties between equal start times and must sort the same way as in afterCursor. After
// a cursor at time 1000 with id b, a check at 1000 with id a comes next, while one with id c
// belongs before the cursor.
constexpr const char* newestFirst = " ORDER BY r.started_at_ms DESC, r.id DESC LIMIT ?";

constexpr const char* readingsOfCheck =
    "SELECT *, CAST(field_name AS BLOB) AS field_name_bytes, CAST(text_value AS BLOB) AS text_bytes\n"
    "FROM check_readings WHERE check_id = ? ORDER BY position";

// The code and the message are bound as bytes and cast, so the columns hold text with exactly
// those bytes. A null stays null through the cast.
constexpr const char* insertCheck =
    "INSERT INTO monitor_checks (id, monitor_id, started_at_ms, completed_at_ms, error_code, error_message, "
    "usage_json)\n"
    "VALUES (?, ?, ?, ?, CAST(? AS TEXT), CAST(? AS TEXT), ?)";
constexpr const char* insertReading =
    "INSERT INTO check_readings (check_id, position, field_id, field_name, value_type, number_value, text_value)\n"
    "VALUES (?, ?, ?, CAST(? AS TEXT), ?, ?, CAST(? AS TEXT))";
// Naming the monitor as well keeps a check that belongs to a different monitor from being deleted.
constexpr const char* deleteCheckOfMonitor = "DELETE FROM monitor_checks WHERE id = ? AND monitor_id = ?";

// Searches by check id alone, whichever monitor the check belongs to, so recordBody also finds an
// id already used under another monitor.
std::optional<MonitorCheck> fetchCheck(SqliteConnection& connection, const Uuid& checkID)
{
    SqliteStatement statement(connection, std::string(checkColumns) + checkByIdCondition);
    statement.bind(1, checkID.lowercaseString());
    if (!statement.step()) {
        return std::nullopt;
    }
    return decodeMonitorCheckRow(statement);
}

// The readings of a check in position order; positions must run 0, 1, 2, … without a gap or a repeat.
std::vector<Reading> fetchReadings(SqliteConnection& connection, const Uuid& checkID)
{
    SqliteStatement statement(connection, readingsOfCheck);
    statement.bind(1, checkID.lowercaseString());
    std::vector<Reading> readings;
    if (!statement.step()) {
        return readings;
    }
    // Column positions are looked up once for the whole statement rather than again for each
    // reading.
    const ReadingColumns columns = ReadingColumns::of(statement);
    const int fieldIdColumn = statement.columnIndex("field_id");
    const int positionColumn = statement.columnIndex("position");
    do {
        const std::optional<Uuid> fieldID = Uuid::parse(statement.columnTextView(fieldIdColumn));
        // Rows arrive sorted by position, so the number of readings collected so far is the
        // position expected next: after one reading, a stored position of 2 fails against 1.
        if (!fieldID || statement.columnInt64(positionColumn) != static_cast<std::int64_t>(readings.size())) {
            throw MonitorStoreError::invalidStoredData();
        }
        readings.push_back(decodeReadingRow(statement, columns, *fieldID));
    } while (statement.step());
    return readings;
}

// Writes each reading with its index in the vector as its position, which gives the unbroken run
// from 0 that fetchReadings demands. One prepared statement serves all readings.
void insertReadings(SqliteConnection& connection, const MonitorCheckRecord& record)
{
    SqliteStatement statement(connection, insertReading);
    const std::string checkID = record.check.id.lowercaseString();
    for (std::size_t position = 0; position < record.readings.size(); ++position) {
        const Reading& reading = record.readings[position];
        statement.bind(1, checkID).bind(2, static_cast<std::int64_t>(position));
        statement.bind(3, reading.id.lowercaseString()).bindBlob(4, reading.fieldName);
        // Exactly one value column is filled, as value_type says, and the other is explicitly
        // bound to null, so that no value of the reading before it can remain.
        if (reading.value.isNumber()) {
            statement.bind(5, "number").bind(6, reading.value.number()).bind(7, nullptr);
        } else {
            statement.bind(5, "text").bind(6, nullptr).bindBlob(7, reading.value.text());
        }
        statement.execute();
        // SQLite refuses new bindings on a statement that has been stepped until it is reset.
        statement.reset();
    }
}

// The checks of the monitor after the cursor, newest first, at most limit of them.
std::vector<MonitorCheck> readChecks(SqliteConnection& connection,
                                     const Uuid& monitorID,
                                     const std::optional<MonitorCheckCursor>& cursor,
                                     int limit)
{
    // Separates a missing monitor, which throws, from a monitor without checks, which gives an
    // empty list.
    requireMonitorExists(connection, monitorID);
    std::string sql = std::string(checkColumns) + checksOfMonitorCondition;
    if (cursor) {
        sql += afterCursor;
    }
    sql += newestFirst;
    SqliteStatement statement(connection, sql);
    if (cursor) {
        const std::int64_t start = cursor->startedAtMilliseconds;
        // The values follow the order of the placeholders: the start time appears three times, for
        // the two comparisons around the id and for the extra bound that lets the index seek.
        statement.bindAll(monitorID.lowercaseString(), start, start, cursor->id.lowercaseString(), start, limit);
    } else {
        statement.bindAll(monitorID.lowercaseString(), limit);
    }
    std::vector<MonitorCheck> checks;
    if (!statement.step()) {
        return checks;
    }
    const MonitorCheckColumns columns = MonitorCheckColumns::of(statement);
    // Reserved only once a first row exists, so an empty result allocates nothing. The limit must
    // be positive here; both callers clamp the page size to at least 1.
    checks.reserve(static_cast<std::size_t>(limit));
    do {
        checks.push_back(decodeMonitorCheckRow(statement, columns));
    } while (statement.step());
    return checks;
}

} // namespace

// Stores a check and its readings, or accepts a record that is already stored identically. It
// relies on the caller's write transaction: a failure among the readings throws, and the check row
// inserted before them is rolled back as well.
void SQLiteMonitorCheckRepository::recordBody(SqliteConnection& connection, const MonitorCheckRecord& record)
{
    const MonitorCheck& check = record.check;
    // Decodes the whole monitor row, unlike requireMonitorExists, so a monitor whose row is
    // invalid also stops the write.
    requireMonitor(connection, check.monitorID);
    if (std::optional<MonitorCheck> stored = fetchCheck(connection, check.id)) {
        // A repeated write of the same record is harmless; anything else under this id is not.
        if (MonitorCheckRecord{std::move(*stored), fetchReadings(connection, check.id)} == record) {
            return;
        }
        throw MonitorStoreError::invalidStoredData();
    }
    const std::optional<std::string> usage =
        check.usage ? std::optional<std::string>(check.usage->storedText()) : std::nullopt;
    SqliteStatement statement(connection, insertCheck);
    statement.bindAll(check.id.lowercaseString(),
                      check.monitorID.lowercaseString(),
                      check.startedAtMilliseconds,
                      check.completedAtMilliseconds);
    // Parameters 5 and 6 are set together: a check has both a code and a message, or neither.
    if (check.failure) {
        statement.bindBlob(5, check.failure->code()).bindBlob(6, check.failure->message());
    } else {
        statement.bind(5, nullptr).bind(6, nullptr);
    }
    statement.bind(7, usage);
    statement.execute();
    insertReadings(connection, record);
}

// Reads one page directly, without the read-ahead that history adds. A page size of 0 becomes 1
// and one of 500 becomes 200.
std::vector<MonitorCheck> SQLiteMonitorCheckRepository::historyBody(SqliteConnection& connection,
                                                                    const Uuid& monitorID,
                                                                    const std::optional<MonitorCheckCursor>& cursor,
                                                                    int pageSize)
{
    return readChecks(connection, monitorID, cursor, std::clamp(pageSize, 1, largestPage));
}

std::vector<Reading> SQLiteMonitorCheckRepository::checkRecordBody(SqliteConnection& connection, const Uuid& checkID)
{
    std::optional<MonitorCheck> check = fetchCheck(connection, checkID);
    if (!check) {
        throw MonitorCheckError::missingCheck();
    }
    // The check and its readings are put together so that validate can judge them as one record,
    // although only the readings are returned.
    MonitorCheckRecord record{std::move(*check), fetchReadings(connection, checkID)};
    record.validate();
    // A member of a local object is not moved implicitly on return; without the move the vector
    // would be copied.
    return std::move(record.readings);
}

void SQLiteMonitorCheckRepository::deleteCheckBody(SqliteConnection& connection,
                                                   const Uuid& monitorID,
                                                   const Uuid& checkID)
{
    requireMonitorExists(connection, monitorID);
    // The number of deleted rows is not examined, so deleting a check that is already gone
    // succeeds as long as its monitor exists.
    connection.prepare(deleteCheckOfMonitor).bindAll(checkID.lowercaseString(), monitorID.lowercaseString()).execute();
}

QCoro::Task<void> SQLiteMonitorCheckRepository::record(MonitorCheckRecord record, std::stop_token token)
{
    // The closure owns the record, because the body runs later on the database's executor and
    // recordBody takes only a reference.
    auto body = [record = std::move(record)](SqliteConnection& connection) { recordBody(connection, record); };
    auto task = m_database.write(std::move(body), token);
    co_await std::move(task);
}

// A first page, without a cursor, is read at its own size and nothing of it is kept. A page after
// a cursor comes from the read-ahead if that can supply it; otherwise a larger stretch is read,
// its start returned and the stretch kept for the pages that follow.
QCoro::Task<std::vector<MonitorCheck>> SQLiteMonitorCheckRepository::history(Uuid monitorID,
                                                                             std::optional<MonitorCheckCursor> cursor,
                                                                             int pageSize,
                                                                             std::stop_token token)
{
    const int limit = std::clamp(pageSize, 1, largestPage);
    // Taken before the read is queued: a write queued after it changes the count.
    const std::uint64_t writeCount = m_database.writeCount();
    if (cursor) {
        // A page from the read-ahead never reaches the database, where the token would otherwise
        // be examined, so a stop request has to be honoured here.
        if (token.stop_requested()) {
            throw MonitorStoreError::interrupted();
        }
        if (std::optional<std::vector<MonitorCheck>> page = readAheadPage(monitorID, *cursor, limit, writeCount)) {
            co_return std::move(*page);
        }
    }
    const int readLimit = cursor ? nextReadLimit(monitorID, *cursor, limit) : limit;
    auto body = [monitorID, cursor, readLimit](SqliteConnection& connection) {
        return readChecks(connection, monitorID, cursor, readLimit);
    };
    auto task = m_database.read(std::move(body), token);
    std::vector<MonitorCheck> checks = co_await std::move(task);
    if (!cursor) {
        co_return checks;
    }
    // Copied before checks is moved into the read-ahead below. The minimum covers a history that
    // ends within this page.
    std::vector<MonitorCheck> page(checks.begin(),
                                   checks.begin() + std::min<std::ptrdiff_t>(limit, std::ssize(checks)));
    // Fewer checks than asked for means that no older ones follow: 180 returned of 250 is the end.
    // Exactly 250 leaves it open, even if nothing is left. This too must be worked out before
    // checks is moved away.
    const bool reachedEnd = std::ssize(checks) < readLimit;
    // Locked only after the read has been awaited, so the mutex is never held while the coroutine
    // is suspended.
    const std::lock_guard lock(m_readAheadLock);
    m_readAhead.keep(monitorID, *cursor, std::move(checks), reachedEnd, writeCount);
    co_return page;
}

int SQLiteMonitorCheckRepository::nextReadLimit(const Uuid& monitorID, const MonitorCheckCursor& cursor, int limit)
{
    const std::lock_guard lock(m_readAheadLock);
    const int first = limit * (1 + pagesReadAhead);
    // With pages of 50 the first read takes 50 * 5 = 250 checks, and reads that carry on from it
    // take 500, 1000, 2000 and then stay at 2000. A cursor that does not continue the last read
    // starts again at 250. The lower bound matters when the page size grows while paging.
    m_readLimit = m_readAhead.isFollowedBy(monitorID, cursor) ? std::clamp(m_readLimit * 2, first, largestRead) : first;
    return m_readLimit;
}

// Has the lock to itself for the length of the lookup, so history holds nothing when it goes on to
// nextReadLimit, which locks the same mutex.
std::optional<std::vector<MonitorCheck>> SQLiteMonitorCheckRepository::readAheadPage(const Uuid& monitorID,
                                                                                     const MonitorCheckCursor& cursor,
                                                                                     int limit,
                                                                                     std::uint64_t writeCount)
{
    const std::lock_guard lock(m_readAheadLock);
    return m_readAhead.page(monitorID, cursor, limit, writeCount);
}

QCoro::Task<std::vector<Reading>> SQLiteMonitorCheckRepository::checkRecord(Uuid checkID, std::stop_token token)
{
    auto body = [checkID](SqliteConnection& connection) { return checkRecordBody(connection, checkID); };
    auto task = m_database.read(std::move(body), token);
    co_return co_await std::move(task);
}

// Going through write raises the database's write count, which history compares against when it
// next asks for kept pages.
QCoro::Task<void> SQLiteMonitorCheckRepository::deleteCheck(Uuid monitorID, Uuid checkID, std::stop_token token)
{
    auto body = [monitorID, checkID](SqliteConnection& connection) { deleteCheckBody(connection, monitorID, checkID); };
    auto task = m_database.write(std::move(body), token);
    co_await std::move(task);
}

} // namespace tavlen
