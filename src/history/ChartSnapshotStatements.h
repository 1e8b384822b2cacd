#pragma once

// The statements of the chart snapshot (after the monitor lookup). Each takes the monitor id as lower-case text
// first. The reading statements walk the monitor's checks in time order through its history index and look each
// check's readings up by check id, so nothing is sorted: a year of checks reads in one pass without window
// functions. A check without readings still gives one row (field_id NULL), so the walks count every check.
namespace tavlen::chart_statements {

inline constexpr const char* earliestCheck = "SELECT min(started_at_ms) FROM monitor_checks WHERE monitor_id = ?";
inline constexpr const char* savedWorkflow =
    "SELECT workflow_json, format_version FROM monitor_steps WHERE monitor_id = ?";
// The checks that started in [start, end) (second and third arguments) before the window, newest first, with the
// fields each read.
inline constexpr const char* fieldsBeforeWindow =
    "SELECT r.id, r.started_at_ms, o.field_id\n"
    "FROM monitor_checks r LEFT JOIN check_readings o ON o.check_id = r.id\n"
    "WHERE r.monitor_id = ? AND r.started_at_ms >= ? AND r.started_at_ms < ?\n"
    "ORDER BY r.started_at_ms DESC, r.id DESC";
// How many checks started in the window (start, end), counting no further than the last argument (-1: all of them),
// from the history index alone.
inline constexpr const char* windowCheckCount =
    "SELECT count(*) FROM (SELECT 1 FROM monitor_checks\n"
    "    WHERE monitor_id = ? AND started_at_ms >= ? AND started_at_ms < ? LIMIT ?)";
// The checks of the window (start, end), oldest first, each with its failure and its readings; a check's readings
// in any order.
inline constexpr const char* windowReadings =
    "SELECT r.id, o.field_id, r.started_at_ms, o.position, o.value_type, o.number_value, o.text_value,\n"
    "    CAST(o.field_name AS BLOB) AS field_name_bytes, CAST(o.text_value AS BLOB) AS text_bytes,\n"
    "    CAST(r.error_code AS BLOB) AS code_bytes, CAST(r.error_message AS BLOB) AS message_bytes\n"
    "FROM monitor_checks r LEFT JOIN check_readings o ON o.check_id = r.id\n"
    "WHERE r.monitor_id = ? AND r.started_at_ms >= ? AND r.started_at_ms < ?\n"
    "ORDER BY r.started_at_ms, r.id";
// The checks of the window (start, end), oldest first, each with its failure, without their readings.
inline constexpr const char* windowChecks =
    "SELECT id, started_at_ms, CAST(error_code AS BLOB) AS code_bytes, CAST(error_message AS BLOB) AS message_bytes\n"
    "FROM monitor_checks WHERE monitor_id = ? AND started_at_ms >= ? AND started_at_ms < ?\n"
    "ORDER BY started_at_ms, id";
// The checks of the window (start, end), oldest first: only their ids and starts, from the history index alone.
inline constexpr const char* windowCheckStarts =
    "SELECT id, started_at_ms FROM monitor_checks WHERE monitor_id = ? AND started_at_ms >= ? AND started_at_ms < ?\n"
    "ORDER BY started_at_ms, id";
// The first and last row ids of the stored readings (NULL without any).
inline constexpr const char* firstReadingRow = "SELECT min(rowid) FROM check_readings";
inline constexpr const char* lastReadingRow = "SELECT max(rowid) FROM check_readings";
// The stored readings of every check with row ids in [first, end), in the order they are stored.
inline constexpr const char* readingsByRow =
    "SELECT check_id, field_id, position, value_type, number_value, text_value,\n"
    "    CAST(field_name AS BLOB) AS field_name_bytes, CAST(text_value AS BLOB) AS text_bytes\n"
    "FROM check_readings WHERE rowid >= ? AND rowid < ?";
// The check and field ids of the stored readings with row ids in [first, end), in the order they are stored.
inline constexpr const char* readingFieldsByRow =
    "SELECT check_id, field_id FROM check_readings WHERE rowid >= ? AND rowid < ?";
// The checks at or after the window's end (second argument), oldest first, with the fields each read.
inline constexpr const char* fieldsAfterWindow =
    "SELECT r.id, r.started_at_ms, o.field_id\n"
    "FROM monitor_checks r LEFT JOIN check_readings o ON o.check_id = r.id\n"
    "WHERE r.monitor_id = ? AND r.started_at_ms >= ?\n"
    "ORDER BY r.started_at_ms, r.id";
// One reading of a check by its field (check id, field id as stored).
inline constexpr const char* fieldReading =
    "SELECT position, value_type, number_value, text_value,\n"
    "    CAST(field_name AS BLOB) AS field_name_bytes, CAST(text_value AS BLOB) AS text_bytes\n"
    "FROM check_readings WHERE check_id = ? AND field_id = ?";

} // namespace tavlen::chart_statements
