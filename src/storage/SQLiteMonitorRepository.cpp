/*
 * Lists, creates, edits, deletes and reorders monitors. Each public coroutine hands a body to the
 * database's read or write access; create and saveChanges first bring their input into its stored
 * form or check it. Two counters guard edits, version for the name and schedule_version for the
 * schedule: each is compared with what the caller expects and tested again in the UPDATE itself.
 * One save can carry a name, steps and a schedule, written in that order inside one write access,
 * and the result is read back from the row at the end.
 */
#include "SQLiteMonitorRepository.h"

#include "MonitorDatabase.h"
#include "MonitorLookup.h"
#include "MonitorOrder.h"
#include "MonitorStoreError.h"
#include "SQLiteStepsRepository.h"
#include "ScheduleRuntimeRows.h"
#include "SqliteStatement.h"
#include "TimeSource.h"
#include "Utf8.h"

#include <algorithm>
#include <limits>

namespace tavlen {

namespace {

// SQLite turns an integer sum that overflows into a floating-point value, so neither version may
// be incremented from here.
constexpr std::int64_t largestVersion = std::numeric_limits<std::int64_t>::max();

// Both versions start at 1, which createMonitor relies on to recognise a monitor that was never
// edited.
constexpr const char* insertMonitor =
    "INSERT INTO monitors (id, name, version, created_at_ms, schedule_enabled, schedule_version, schedule_json)\n"
    "VALUES (?, ?, 1, ?, 0, 1, ?)";
// A stale version matches no row, which the caller sees in the change count.
constexpr const char* renameMonitor =
    "UPDATE monitors SET name = ?, version = version + 1 WHERE id = ? AND version = ?";
// Leaves version alone, so a schedule edit doesn't make a pending rename stale; renameMonitor
// likewise leaves schedule_version alone.
constexpr const char* updateSchedule =
    "UPDATE monitors SET schedule_json = ?, schedule_enabled = ?, schedule_version = schedule_version + 1\n"
    "WHERE id = ? AND schedule_version = ?";

// The id breaks ties between equal creation times, so orderedMonitors gets the same sequence on
// each read.
std::vector<Monitor> listMonitors(SqliteConnection& connection)
{
    std::vector<Monitor> byCreation;
    SqliteStatement rows(connection, "SELECT m.* FROM monitors m ORDER BY m.created_at_ms ASC, m.id ASC");
    while (rows.step()) {
        byCreation.push_back(decodeMonitorRow(rows));
    }
    SqliteStatement order(connection, "SELECT monitor_order_json FROM app_settings WHERE id = 1");
    // The settings row has to exist; its absence counts as damaged data, not as an empty order.
    if (!order.step()) {
        throw MonitorStoreError::invalidStoredData();
    }
    return orderedMonitors(std::move(byCreation), order.columnText(0));
}

// Creating with an id that is already taken succeeds only while the stored monitor is untouched:
// after one rename its version is 2 and the same call throws staleEdit. createdAt isn't compared,
// because create takes a new time on each call.
Monitor createMonitor(SqliteConnection& connection, const Uuid& id, const std::string& name, std::int64_t createdAt)
{
    if (std::optional<Monitor> existing = fetchMonitor(connection, id)) {
        // The same new monitor created again (a retried create) is returned as it is.
        if (existing->version == 1 && utf8Equal(existing->name, name) && existing->schedule.version == 1 &&
            existing->schedule.preferences == MonitorSchedulePreferences::defaultValue()) {
            return std::move(*existing);
        }
        throw MonitorStoreError::staleEdit();
    }
    connection.prepare(insertMonitor)
        .bindAll(id.lowercaseString(), name, createdAt, MonitorSchedulePreferences::defaultValue().rule.encodeStored())
        .execute();
    return requireMonitor(connection, id);
}

// The version is checked before the names are compared, so a stale caller gets staleEdit even if
// its name equals the stored one. An equal name writes nothing and keeps the version; a different
// name with expected 3 moves the row to 4.
void renameIfChanged(SqliteConnection& connection,
                     const Monitor& stored,
                     std::int64_t expected,
                     const std::string& name)
{
    if (stored.version != expected) {
        throw MonitorStoreError::staleEdit();
    }
    if (utf8Equal(name, stored.name)) {
        return;
    }
    if (expected == largestVersion) {
        throw MonitorStoreError::invalidStoredData();
    }
    connection.prepare(renameMonitor).bindAll(name, stored.id.lowercaseString(), expected).execute();
    if (connection.changes() != 1) {
        throw MonitorStoreError::staleEdit();
    }
}

// Writes a changed schedule and restarts the monitor's schedule runtime; an unchanged one writes nothing.
void rescheduleIfChanged(SqliteConnection& connection,
                         const Monitor& stored,
                         const MonitorScheduleChange& change,
                         const TimeSource& time)
{
    MonitorSchedulePreferences preferences = change.preferences;
    // Sorted so that the order of the times doesn't matter: 600, 540 against a stored 540, 600
    // counts as unchanged and doesn't restart the schedule.
    if (auto* clockTimes = std::get_if<ClockSchedule>(&preferences.rule.schedule)) {
        std::sort(clockTimes->minutesOfDay.begin(), clockTimes->minutesOfDay.end());
    }
    if (preferences == stored.schedule.preferences) {
        return;
    }
    // saveChangesBody has already made sure that expectedVersion equals the stored schedule
    // version.
    if (change.expectedVersion == largestVersion) {
        throw MonitorStoreError::invalidStoredData();
    }
    connection.prepare(updateSchedule)
        .bindAll(preferences.rule.encodeStored(),
                 preferences.scheduleEnabled,
                 stored.id.lowercaseString(),
                 change.expectedVersion)
        .execute();
    if (connection.changes() != 1) {
        throw MonitorStoreError::staleEdit();
    }
    // Read again because stored still holds the old schedule version, and the new runtime row must
    // carry the incremented one.
    resetSchedule(connection, requireMonitor(connection, stored.id), time.date());
}

// The schedule version is checked up front, so a stale schedule edit fails before the name or
// steps are written. The later comparison with stored still holds after a rename, which doesn't
// touch the schedule columns. changes.expectedVersion counts only when a name is given.
SavedMonitorChanges
saveChangesBody(SqliteConnection& connection, const Uuid& id, const MonitorChanges& changes, const TimeSource& time)
{
    const Monitor stored = requireMonitor(connection, id);
    if (changes.schedule && changes.schedule->expectedVersion != stored.schedule.version) {
        throw MonitorStoreError::staleEdit();
    }
    if (changes.name) {
        renameIfChanged(connection, stored, changes.expectedVersion, *changes.name);
    }
    SavedMonitorChanges saved{stored, std::nullopt};
    if (changes.steps) {
        saved.steps = SQLiteStepsRepository::saveStepsBody(
            connection, id, changes.steps->expectedVersion, changes.steps->workflow);
    }
    if (changes.schedule) {
        rescheduleIfChanged(connection, stored, *changes.schedule, time);
    }
    // Replaces the copy taken before the writes, so the caller gets the new versions for its next
    // edit.
    saved.monitor = requireMonitor(connection, id);
    return saved;
}

} // namespace

QCoro::Task<std::vector<Monitor>> SQLiteMonitorRepository::monitors(std::stop_token token)
{
    auto task = m_database.read(listMonitors, token);
    co_return co_await std::move(task);
}

QCoro::Task<std::unordered_map<Uuid, MonitorSidebarSummary>>
SQLiteMonitorRepository::sidebarSummaries(std::stop_token token)
{
    // Captures a copy of the shared pointer and not this, so the body doesn't reach into the
    // repository.
    auto body = [cache = m_stepsCache](SqliteConnection& connection) {
        return readSidebarSummaries(connection, *cache);
    };
    auto task = m_database.read(std::move(body), token);
    co_return co_await std::move(task);
}

QCoro::Task<Monitor> SQLiteMonitorRepository::create(Uuid proposedID, std::string name, std::stop_token token)
{
    // Normalised before the write, so a retried create compares its name in the same form as the
    // stored one.
    std::string normalized = normalizedMonitorName(name);
    const std::int64_t createdAt = m_time.date().milliseconds();
    auto body = [proposedID, normalized = std::move(normalized), createdAt](SqliteConnection& connection) {
        return createMonitor(connection, proposedID, normalized, createdAt);
    };
    auto task = m_database.write(std::move(body), token);
    co_return co_await std::move(task);
}

QCoro::Task<SavedMonitorChanges>
SQLiteMonitorRepository::saveChanges(Uuid monitorID, MonitorChanges changes, std::stop_token token)
{
    if (changes.name) {
        changes.name = normalizedMonitorName(*changes.name);
    }
    if (changes.schedule) {
        // Done before the write is requested, so a rule that fails here never reaches the
        // database.
        changes.schedule->preferences.rule.validate();
    }
    // time points at the source the repository refers to, not into the repository; that source has
    // to outlive the write.
    auto body = [monitorID, changes = std::move(changes), time = &m_time](SqliteConnection& connection) {
        return saveChangesBody(connection, monitorID, changes, *time);
    };
    auto task = m_database.write(std::move(body), token);
    co_return co_await std::move(task);
}

QCoro::Task<void> SQLiteMonitorRepository::deleteMonitor(Uuid monitorID, std::stop_token token)
{
    auto body = [monitorID](SqliteConnection& connection) {
        connection.prepare("DELETE FROM monitors WHERE id = ?").bind(1, monitorID.lowercaseString()).execute();
        // Deleting the same monitor twice therefore throws missingMonitor the second time.
        if (connection.changes() != 1) {
            throw MonitorStoreError::missingMonitor();
        }
    };
    auto task = m_database.write(std::move(body), token);
    co_await std::move(task);
}

QCoro::Task<void> SQLiteMonitorRepository::reorder(std::vector<Uuid> monitorIDs, std::stop_token token)
{
    auto body = [order = encodeMonitorOrder(monitorIDs)](SqliteConnection& connection) {
        connection.prepare("UPDATE app_settings SET monitor_order_json = ? WHERE id = 1").bind(1, order).execute();
        // SQLite counts a matched row even when its value stays the same, so saving an equal order
        // still gives 1; 0 means that the settings row doesn't exist.
        if (connection.changes() != 1) {
            throw MonitorStoreError::invalidStoredData();
        }
    };
    auto task = m_database.write(std::move(body), token);
    co_await std::move(task);
}

} // namespace tavlen
