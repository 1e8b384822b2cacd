#pragma once

#include "MonitorCheckReadAhead.h"
#include "MonitorCheckRepository.h"

#include <mutex>

namespace tavlen {

class MonitorDatabase;
class SqliteConnection;

// The check repository over the monitor_checks and check_readings tables of the workspace file. Failure texts,
// field names and text readings are stored and read back byte for byte. A page asked for after a cursor reads the
// next pages too, and answers the pages that follow it from them while nothing was written in between.
class SQLiteMonitorCheckRepository final : public MonitorCheckRepository
{
public:
    explicit SQLiteMonitorCheckRepository(MonitorDatabase& database)
        : m_database(database)
    {}

    QCoro::Task<void> record(MonitorCheckRecord record, std::stop_token token = {}) override;
    QCoro::Task<std::vector<MonitorCheck>> history(Uuid monitorID,
                                                   std::optional<MonitorCheckCursor> cursor,
                                                   int pageSize,
                                                   std::stop_token token = {}) override;
    QCoro::Task<std::vector<Reading>> checkRecord(Uuid checkID, std::stop_token token = {}) override;
    QCoro::Task<void> deleteCheck(Uuid monitorID, Uuid checkID, std::stop_token token = {}) override;

    // The bodies, for use inside a database access the caller holds (record and delete need a write transaction).
    static void recordBody(SqliteConnection& connection, const MonitorCheckRecord& record);
    static std::vector<MonitorCheck> historyBody(SqliteConnection& connection,
                                                 const Uuid& monitorID,
                                                 const std::optional<MonitorCheckCursor>& cursor,
                                                 int pageSize);
    static std::vector<Reading> checkRecordBody(SqliteConnection& connection, const Uuid& checkID);
    static void deleteCheckBody(SqliteConnection& connection, const Uuid& monitorID, const Uuid& checkID);

private:
    std::optional<std::vector<MonitorCheck>>
    readAheadPage(const Uuid& monitorID, const MonitorCheckCursor& cursor, int limit, std::uint64_t writeCount);

    // How many checks the read for a page after cursor takes.
    int nextReadLimit(const Uuid& monitorID, const MonitorCheckCursor& cursor, int limit);

    MonitorDatabase& m_database;
    std::mutex m_readAheadLock;
    MonitorCheckReadAhead m_readAhead; // guarded by m_readAheadLock, as is
    int m_readLimit = 0;
};

} // namespace tavlen
