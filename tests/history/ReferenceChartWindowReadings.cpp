/*
 * Reads what a chart window needs from the database with three plain statements: the latest name
 * and type of each field, the readings in and next to the window, and the checks inside it. The
 * readings must be read before the checks, because the fields of each check are gathered from
 * them. Rows that break the stored format end the whole read with an invalid data error instead of
 * being left out.
 */
#include "ReferenceChartWindowReadings.h"

#include "CheckRowDecoders.h"
#include "MonitorStoreError.h"
#include "SqliteStatement.h"
#include "Utf8.h"

#include <map>
#include <set>

namespace tavlen::test {

namespace {

// Takes each field's name and type from its newest check, with the higher id winning when two
// started together. The window plays no part, so a field last read long before it is still listed.
// Names are fetched as bytes, which leaves the check of their encoding to the decoder.
constexpr const char* latestStoredFields =
    "WITH latest AS (\n"
    "    SELECT o.field_id, o.field_name, o.value_type,\n"
    "        row_number() OVER (PARTITION BY o.field_id ORDER BY r.started_at_ms DESC, r.id DESC) AS position\n"
    "    FROM check_readings o JOIN monitor_checks r ON r.id = o.check_id\n"
    "    WHERE r.monitor_id = ?\n"
    ")\n"
    "SELECT field_id, CAST(field_name AS BLOB) AS field_name_bytes, value_type FROM latest WHERE position = 1";

// Sorts each reading into region 0 before the window, 1 inside or 2 from its end on, then keeps
// all of region 1, the last of region 0 and the first of region 2 for each field. With a window of
// 100 to 200 and readings at 50, 80, 120, 200 and 230, those at 80, 120 and 200 remain. Ordinals
// are numbered over all checks of the monitor before the join, so a check without readings still
// leaves a gap.
constexpr const char* windowReadings =
    "WITH timeline AS (\n"
    "    SELECT id, started_at_ms, row_number() OVER (ORDER BY started_at_ms, id) AS ordinal\n"
    "    FROM monitor_checks WHERE monitor_id = ?\n"
    "), keys AS (\n"
    "    SELECT r.id AS check_id, r.started_at_ms, r.ordinal, o.field_id,\n"
    "        CASE WHEN r.started_at_ms < ? THEN 0 WHEN r.started_at_ms < ? THEN 1 ELSE 2 END AS region\n"
    "    FROM timeline r JOIN check_readings o ON o.check_id = r.id\n"
    "), ranked AS (\n"
    "    SELECT *,\n"
    "        row_number() OVER (PARTITION BY field_id, region ORDER BY started_at_ms, check_id) AS first_position,\n"
    "        row_number() OVER (PARTITION BY field_id, region ORDER BY started_at_ms DESC, check_id DESC) AS "
    "last_position\n"
    "    FROM keys\n"
    ")\n"
    "SELECT k.check_id, k.field_id, k.started_at_ms, k.ordinal, o.value_type, o.number_value, o.text_value,\n"
    "    CAST(o.field_name AS BLOB) AS field_name_bytes, CAST(o.text_value AS BLOB) AS text_bytes\n"
    "FROM ranked k JOIN check_readings o ON o.check_id = k.check_id AND o.field_id = k.field_id\n"
    "WHERE k.region = 1 OR (k.region = 0 AND k.last_position = 1) OR (k.region = 2 AND k.first_position = 1)\n"
    "ORDER BY k.started_at_ms, k.check_id, o.position";

// Reads the checks from the checks table alone, so failed ones and those without readings are
// included. The end of the window is excluded, as in the regions above.
constexpr const char* windowChecks =
    "SELECT id, started_at_ms, CAST(error_code AS BLOB) AS code_bytes,\n"
    "    CAST(error_message AS BLOB) AS message_bytes\n"
    "FROM monitor_checks WHERE monitor_id = ? AND started_at_ms >= ? AND started_at_ms < ?\n"
    "ORDER BY started_at_ms, id";

// An id that can't be parsed counts as damaged data, so the read stops instead of skipping the
// row.
Uuid uuidAt(const SqliteStatement& row, int column)
{
    const std::optional<Uuid> id = Uuid::parse(row.columnTextView(column));
    if (!id) {
        throw MonitorStoreError::invalidStoredData();
    }
    return *id;
}

// The window's checks as a statement of their own read them, with the fields each read taken from the samples.
std::vector<ChartCheckEvent> checksOf(SqliteConnection& connection,
                                      const Uuid& monitorID,
                                      const ChartWindow& window,
                                      const std::vector<ChartReading>& samples)
{
    std::map<Uuid, std::set<Uuid>> fieldsByCheck;
    for (const ChartReading& sample : samples) {
        // The samples also hold neighbours from outside the window, whose checks the statement
        // below doesn't return.
        if (window.contains(sample.timeMilliseconds)) {
            fieldsByCheck[sample.checkID].insert(sample.fieldID);
        }
    }
    SqliteStatement statement(connection, windowChecks);
    statement.bindAll(monitorID.lowercaseString(), window.startMilliseconds, window.endMilliseconds);
    std::vector<ChartCheckEvent> checks;
    while (statement.step()) {
        ChartCheckEvent event{uuidAt(statement, 0), statement.columnInt64(1), std::nullopt, {}};
        const std::optional<std::string> code = decodeUTF8Column(statement, 2);
        const std::optional<std::string> message = decodeUTF8Column(statement, 3);
        const auto fields = fieldsByCheck.find(event.id);
        // A failure needs both a code and a message, and a failed check may not have readings.
        // Either breach makes the stored data invalid.
        if (code.has_value() != message.has_value() || (code && fields != fieldsByCheck.end())) {
            throw MonitorStoreError::invalidStoredData();
        }
        if (code) {
            event.failure.emplace(*code, *message);
        } else if (fields != fieldsByCheck.end()) {
            // As that reader did: the first of two checks whose ids spell one UUID took the fields of both.
            event.fieldIDs = ChartCheckFields(std::vector<Uuid>(fields->second.begin(), fields->second.end()));
            // The set is emptied but its entry stays, so a later failed check with the same UUID
            // still finds it and is rejected above.
            fields->second.clear();
        }
        checks.push_back(std::move(event));
    }
    return checks;
}

} // namespace

// Returns the latest fields, the samples ordered by time, check id and position, and the checks of
// the window. The window's bounds go to the statements as they are, start before end.
ChartWindowReadings
referenceChartWindowReadings(SqliteConnection& connection, const Uuid& monitorID, const ChartWindow& window)
{
    ChartWindowReadings result;
    SqliteStatement fields(connection, latestStoredFields);
    fields.bind(1, monitorID.lowercaseString());
    while (fields.step()) {
        const std::optional<Uuid> id = Uuid::parse(fields.columnTextView(0));
        std::optional<std::string> name = decodeUTF8Column(fields, "field_name_bytes");
        const std::string type = fields.columnText(2);
        // A name of nothing but whitespace is refused like a missing one, and so is a type other
        // than the two known here, so the choice below can treat what isn't a number as text.
        if (!id || !name || trimWhitespaceAndNewlines(*name).empty() || (type != "number" && type != "text")) {
            throw MonitorStoreError::invalidStoredData();
        }
        result.latestFields.push_back(
            {*id, std::move(*name), type == "number" ? ReadingFieldType::number : ReadingFieldType::text});
    }

    SqliteStatement samples(connection, windowReadings);
    samples.bindAll(monitorID.lowercaseString(), window.startMilliseconds, window.endMilliseconds);
    // The first row is fetched ahead of the loop, so the columns can be looked up once for all
    // rows. Without samples the checks are still read, since the window may hold failed or empty
    // ones.
    if (!samples.step()) {
        result.checks = checksOf(connection, monitorID, window, result.samples);
        return result;
    }
    const ReadingColumns columns = ReadingColumns::of(samples);
    do {
        // The field id is parsed first because decoding the reading takes it as an argument.
        const Uuid fieldID = uuidAt(samples, 1);
        Reading reading = decodeReadingRow(samples, columns, fieldID);
        result.samples.push_back(ChartReading{uuidAt(samples, 0),
                                              fieldID,
                                              samples.columnInt64(2),
                                              samples.columnInt64(3),
                                              std::move(reading.fieldName),
                                              std::move(reading.value)});
    } while (samples.step());
    // Has to follow the loop: checksOf finds out from the finished samples which fields each check
    // read.
    result.checks = checksOf(connection, monitorID, window, result.samples);
    return result;
}

} // namespace tavlen::test
