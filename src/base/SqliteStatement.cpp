/*
 * Carries one prepared SQLite statement through its life: taken from the connection's cache or
 * prepared, bound, stepped, read and handed back. The constructor settles whether the statement
 * may be kept, and the destructor passes that verdict to the connection along with the handle.
 * Binding must come before the first step or after a reset, because SQLite refuses to bind a
 * statement in mid-run. Typed column reads check the stored type first and concern the row of the
 * latest step that returned true.
 */
#include "SqliteStatement.h"

#include "SqliteConnection.h"

#include <sqlite3.h>

#include <utility>

namespace tavlen {

SqliteStatement::SqliteStatement(SqliteConnection& connection, std::string_view sql)
    : m_connection(&connection)
{
    m_statement = connection.takeCachedStatement(sql);
    if (m_statement != nullptr) {
        // A kept statement already passed the checks below when it was first prepared, so it may
        // be kept again.
        m_cacheable = true;
        return;
    }
    sqlite3* db = connection.handle();
    const char* tail = nullptr;
    // The authorizer raises this flag while SQLite prepares, so it is cleared just before and read
    // just after; a leftover true would keep an ordinary statement out of the cache.
    connection.m_preparedGuardedStatement = false;
    connection.check(sqlite3_prepare_v3(
        db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &m_statement, &tail));
    m_cacheable = !connection.m_preparedGuardedStatement;
    if (m_statement == nullptr) {
        throw SqliteError(SQLITE_MISUSE, "the SQL text holds no statement");
    }
    // Anything after the first statement must be white space or comments: preparing it must yield nothing.
    const std::string_view rest = sql.substr(static_cast<std::size_t>(tail - sql.data()));
    // For "SELECT 1; -- note" the rest is " -- note" and second stays null; for "SELECT 1; SELECT
    // 2" it is set and the text is refused.
    sqlite3_stmt* second = nullptr;
    const int result = sqlite3_prepare_v2(db, rest.data(), static_cast<int>(rest.size()), &second, nullptr);
    if (result != SQLITE_OK || second != nullptr) {
        // The destructor does not run when a constructor throws, so both handles are freed here;
        // finalising a null one does nothing.
        sqlite3_finalize(second);
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        throw SqliteError(SQLITE_MISUSE, "the SQL text holds more than one statement");
    }
}

SqliteStatement::~SqliteStatement()
{
    m_connection->releaseStatement(m_statement, m_cacheable);
}

// The source is left with a null handle, so just one of the two objects gives the statement back.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_connection(other.m_connection)
    , m_statement(std::exchange(other.m_statement, nullptr))
    , m_cacheable(other.m_cacheable)
{}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value)
{
    checkBind(sqlite3_bind_int64(m_statement, index, value), index);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value)
{
    checkBind(sqlite3_bind_double(m_statement, index, value), index);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text)
{
    // A null pointer would bind NULL: an empty text must stay the empty text.
    const char* bytes = text.empty() ? "" : text.data();
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's text may go
    // away before the step.
    checkBind(sqlite3_bind_text64(m_statement, index, bytes, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8), index);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::nullptr_t)
{
    checkBind(sqlite3_bind_null(m_statement, index), index);
    return *this;
}

SqliteStatement& SqliteStatement::bindBlob(int index, std::string_view bytes)
{
    const char* data = bytes.empty() ? "" : bytes.data();
    checkBind(sqlite3_bind_blob64(m_statement, index, data, bytes.size(), SQLITE_TRANSIENT), index);
    return *this;
}

bool SqliteStatement::step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    // Reset so the statement holds no lock or half-run state after the failure.
    try {
        // throwFailure does not return; it builds the error from the connection's message before
        // the reset below runs.
        m_connection->throwFailure(result);
    } catch (...) {
        sqlite3_reset(m_statement);
        throw;
    }
}

void SqliteStatement::execute()
{
    while (step()) {
    }
}

void SqliteStatement::reset()
{
    // The result is ignored because it repeats the failure of the last step, which step() has
    // thrown already. Bindings survive a plain reset, hence the second call: afterwards parameters
    // read as NULL until bound again.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

std::string SqliteStatement::columnName(int column) const
{
    const char* name = sqlite3_column_name(m_statement, column);
    return name != nullptr ? name : "";
}

int SqliteStatement::columnIndex(std::string_view name) const
{
    const int count = columnCount();
    for (int column = 0; column < count; ++column) {
        const char* columnName = sqlite3_column_name(m_statement, column);
        // The match is exact, case included, and the first of several equal names wins.
        if (columnName != nullptr && name == columnName) {
            return column;
        }
    }
    throw SqliteError(SQLITE_RANGE, "no column named " + std::string(name));
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::columnInt64(int column) const
{
    requireType(column, SQLITE_INTEGER);
    return sqlite3_column_int64(m_statement, column);
}

double SqliteStatement::columnDouble(int column) const
{
    // An integer 3 reads as 3.0, while text and NULL go on to requireType and throw.
    if (sqlite3_column_type(m_statement, column) != SQLITE_INTEGER) {
        requireType(column, SQLITE_FLOAT);
    }
    return sqlite3_column_double(m_statement, column);
}

std::string SqliteStatement::columnText(int column) const
{
    return std::string(columnTextView(column));
}

std::string_view SqliteStatement::columnTextView(int column) const
{
    requireType(column, SQLITE_TEXT);
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return bytes != nullptr ? std::string_view(bytes, static_cast<std::size_t>(size)) : std::string_view();
}

std::string SqliteStatement::columnBlob(int column) const
{
    return std::string(columnBlobView(column));
}

std::string_view SqliteStatement::columnBlobView(int column) const
{
    requireType(column, SQLITE_BLOB);
    // SQLite returns a null pointer for a zero-length blob, which becomes an empty view below.
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return bytes != nullptr ? std::string_view(bytes, static_cast<std::size_t>(size)) : std::string_view();
}

std::optional<std::int64_t> SqliteStatement::columnOptionalInt64(int column) const
{
    return isNull(column) ? std::nullopt : std::optional(columnInt64(column));
}

std::optional<double> SqliteStatement::columnOptionalDouble(int column) const
{
    return isNull(column) ? std::nullopt : std::optional(columnDouble(column));
}

std::optional<std::string> SqliteStatement::columnOptionalText(int column) const
{
    return isNull(column) ? std::nullopt : std::optional(columnText(column));
}

void SqliteStatement::checkBind(int resultCode, int index)
{
    if (resultCode != SQLITE_OK) {
        throw SqliteError(resultCode,
                          "cannot bind parameter " + std::to_string(index) + ": " + sqlite3_errstr(resultCode));
    }
}

void SqliteStatement::requireType(int column, int type) const
{
    // The range comes first because SQLite leaves the type of a column outside it undefined.
    if (column < 0 || column >= columnCount()) {
        throw SqliteError(SQLITE_RANGE, "no column " + std::to_string(column));
    }
    if (sqlite3_column_type(m_statement, column) != type) {
        throw SqliteError(SQLITE_MISMATCH, "column " + columnName(column) + " does not hold the expected type");
    }
}

} // namespace tavlen
