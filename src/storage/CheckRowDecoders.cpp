/*
 * Turns the current row of a statement into a reading or a check and refuses a row that breaks a
 * rule. Column positions are looked up by name into ReadingColumns or MonitorCheckColumns, and the
 * row decoders then read by position. Failures while decoding a row, from a column read to the
 * usage text, reach the caller as invalidStoredData. The overloads without a columns argument
 * repeat the lookup on every call, so a loop over many rows should pass the positions in.
 */
#include "CheckRowDecoders.h"

#include "MonitorStoreError.h"
#include "SqliteError.h"
#include "SqliteStatement.h"
#include "Utf8.h"

#include <cmath>

namespace tavlen {

namespace {

constexpr std::size_t maximumTextReadingBytes = 65536;

// A missing column counts as damaged data here, whereas decodeUTF8Column by name reports it as no
// value.
int requiredColumn(const SqliteStatement& statement, std::string_view name)
{
    try {
        return statement.columnIndex(name);
    } catch (const SqliteError&) {
        throw MonitorStoreError::invalidStoredData();
    }
}

// The bytes of a column as UTF-8 text, left in the row; nothing for NULL.
std::optional<std::string_view> utf8ViewAt(const SqliteStatement& row, int column)
{
    // NULL is tested first, so an empty text still comes back as an empty view and not as nothing.
    if (row.isNull(column)) {
        return std::nullopt;
    }
    const std::string_view bytes = row.columnBlobView(column);
    if (!isValidUTF8(bytes)) {
        throw MonitorStoreError::invalidStoredData();
    }
    return bytes;
}

// Copies the bytes, so the result outlives the row that utf8ViewAt only points into.
std::optional<std::string> utf8At(const SqliteStatement& row, int column)
{
    const std::optional<std::string_view> bytes = utf8ViewAt(row, column);
    return bytes ? std::optional<std::string>(*bytes) : std::nullopt;
}

Uuid uuidColumn(const SqliteStatement& row, int column)
{
    const std::optional<Uuid> id = Uuid::parse(row.columnTextView(column));
    if (!id) {
        throw MonitorStoreError::invalidStoredData();
    }
    return *id;
}

// value_type decides which value column must hold the reading, and the other must be NULL. A
// branch whose test fails falls through to the throw at the end, as an unknown type does: "number"
// with 3.5 in number_value and "x" in text_value is refused.
ReadingValue decodeValue(const SqliteStatement& row, const ReadingColumns& columns)
{
    const std::string_view type = row.columnTextView(columns.valueType);
    if (type == "number") {
        const std::optional<double> number = row.columnOptionalDouble(columns.numberValue);
        if (number && std::isfinite(*number) && row.isNull(columns.textValue)) {
            return ReadingValue::ofNumber(*number);
        }
    } else if (type == "text") {
        const std::optional<std::string_view> text = utf8ViewAt(row, columns.textBytes);
        // The limit counts UTF-8 bytes, not characters: 65536 bytes pass, 65537 do not.
        if (text && text->size() <= maximumTextReadingBytes && row.isNull(columns.numberValue)) {
            return ReadingValue::ofText(std::string(*text));
        }
    }
    throw MonitorStoreError::invalidStoredData();
}

} // namespace

std::optional<std::string> decodeUTF8Column(const SqliteStatement& row, std::string_view column)
{
    int index = -1;
    try {
        // Only the lookup sits in the try block, so bytes that are not UTF-8 still throw from
        // utf8At below.
        index = row.columnIndex(column);
    } catch (const SqliteError&) {
        return std::nullopt;
    }
    return utf8At(row, index);
}

std::optional<std::string> decodeUTF8Column(const SqliteStatement& row, int column)
{
    return utf8At(row, column);
}

ReadingColumns ReadingColumns::of(const SqliteStatement& statement)
{
    // The values fill the struct by position and are all ints, so this order must match the field
    // order in the header; a swap would still compile.
    return ReadingColumns{requiredColumn(statement, "value_type"),
                          requiredColumn(statement, "number_value"),
                          requiredColumn(statement, "text_value"),
                          requiredColumn(statement, "text_bytes"),
                          requiredColumn(statement, "field_name_bytes")};
}

ReadingRowView decodeReadingRowView(const SqliteStatement& row, const ReadingColumns& columns)
{
    try {
        ReadingValue value = decodeValue(row, columns);
        const std::optional<std::string_view> name = utf8ViewAt(row, columns.fieldNameBytes);
        // Trimming serves the blank test alone; the view returned below keeps any surrounding
        // spaces.
        if (!name || trimWhitespaceAndNewlines(*name).empty()) {
            throw MonitorStoreError::invalidStoredData();
        }
        return ReadingRowView{*name, std::move(value)};
    } catch (const MonitorStoreError&) {
        throw;
    } catch (...) {
        // A column of another storage type than the schema gives it.
        throw MonitorStoreError::invalidStoredData();
    }
}

Reading decodeReadingRow(const SqliteStatement& row, const ReadingColumns& columns, const Uuid& fieldID)
{
    ReadingRowView view = decodeReadingRowView(row, columns);
    // The name is copied here because the view points into the row and ends when the statement
    // steps.
    return Reading{fieldID, std::string(view.fieldName), std::move(view.value)};
}

Reading decodeReadingRow(const SqliteStatement& row, const Uuid& fieldID)
{
    return decodeReadingRow(row, ReadingColumns::of(row), fieldID);
}

MonitorCheckColumns MonitorCheckColumns::of(const SqliteStatement& statement)
{
    // Filled by position like ReadingColumns, so the order must follow the declaration of the
    // fields.
    return MonitorCheckColumns{requiredColumn(statement, "id"),
                               requiredColumn(statement, "monitor_id"),
                               requiredColumn(statement, "started_at_ms"),
                               requiredColumn(statement, "completed_at_ms"),
                               requiredColumn(statement, "code_bytes"),
                               requiredColumn(statement, "message_bytes"),
                               requiredColumn(statement, "reading_count"),
                               requiredColumn(statement, "usage_json")};
}

MonitorCheck decodeMonitorCheckRow(const SqliteStatement& row)
{
    return decodeMonitorCheckRow(row, MonitorCheckColumns::of(row));
}

MonitorCheck decodeMonitorCheckRow(const SqliteStatement& row, const MonitorCheckColumns& columns)
{
    try {
        MonitorCheck check;
        check.id = uuidColumn(row, columns.id);
        check.monitorID = uuidColumn(row, columns.monitorID);
        check.startedAtMilliseconds = row.columnInt64(columns.startedAt);
        check.completedAtMilliseconds = row.columnInt64(columns.completedAt);
        const std::optional<std::string> code = utf8At(row, columns.codeBytes);
        const std::optional<std::string> message = utf8At(row, columns.messageBytes);
        check.readingCount = row.columnInt64(columns.readingCount);
        // Equal start and completion times pass. A code without a message, or the reverse, is
        // refused, and so is a failed check that counts readings.
        if (check.completedAtMilliseconds < check.startedAtMilliseconds || code.has_value() != message.has_value() ||
            (code && check.readingCount != 0)) {
            throw MonitorStoreError::invalidStoredData();
        }
        if (code) {
            // The test above ensures that message is set whenever code is.
            check.failure.emplace(*code, *message);
        }
        const std::optional<std::string> usage = row.columnOptionalText(columns.usage);
        // A NULL usage_json is accepted and leaves check.usage untouched.
        if (usage) {
            check.usage = MonitorCheckUsage::decodeStored(std::string_view(*usage));
        }
        return check;
    } catch (...) {
        // Every refusal, the usage's own included, is damaged stored data here.
        throw MonitorStoreError::invalidStoredData();
    }
}

} // namespace tavlen
