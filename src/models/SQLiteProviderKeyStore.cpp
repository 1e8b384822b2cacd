/*
 * Keeps one provider's API key in a row of provider_credentials, found by the provider's stored
 * text. Each method puts its SQL in a closure, hands it to the database's read or write, awaits
 * the task and turns a failure there into a ProviderKeyError. save passes the key through
 * checkedProviderKey before storing it, and apiKey passes the stored text through the same check,
 * so a value that save would not have written is refused on reading.
 */
#include "SQLiteProviderKeyStore.h"

#include "MonitorDatabase.h"
#include "MonitorStoreError.h"
#include "ProviderKeyError.h"
#include "ProviderKeyRule.h"
#include "SqliteStatement.h"
#include "Utf8.h"

#include <exception>

namespace tavlen {

namespace {

// A write's failure as the key's error: the read-only workspace keeps its own sentence, the rest is storage.
ProviderKeyError keyWriteFailure(std::exception_ptr failure)
{
    try {
        // Rethrowing is how the type behind an exception_ptr is recovered. A store error of
        // another kind, or any other exception, falls through to the storage error below.
        std::rethrow_exception(failure);
    } catch (const MonitorStoreError& error) {
        if (error.kind() == MonitorStoreError::Kind::readOnly) {
            return ProviderKeyError::readOnly();
        }
    } catch (...) {
    }
    return ProviderKeyError::storage();
}

} // namespace

SQLiteProviderKeyStore::SQLiteProviderKeyStore(MonitorDatabase& database, ModelSelection::Provider provider)
    : m_database(&database)
    , m_provider(provider)
{}

QCoro::Task<bool> SQLiteProviderKeyStore::hasKey()
{
    const std::string provider = ModelSelection::storedText(m_provider);
    auto body = [provider](SqliteConnection& connection) {
        SqliteStatement statement =
            connection.prepare("SELECT EXISTS(SELECT 1 FROM provider_credentials WHERE provider = ?)");
        statement.bindAll(provider);
        // EXISTS gives one row holding 0 or 1, so the key itself is not fetched or checked: a
        // damaged key still counts as saved.
        return statement.step() && !statement.isNull(0) && statement.columnInt64(0) != 0;
    };
    bool saved = false;
    try {
        auto task = m_database->read(std::move(body));
        saved = co_await std::move(task);
    } catch (...) {
        throw ProviderKeyError::storage();
    }
    co_return saved;
}

QCoro::Task<std::optional<std::string>> SQLiteProviderKeyStore::apiKey()
{
    const std::string provider = ModelSelection::storedText(m_provider);
    auto body = [provider](SqliteConnection& connection) -> std::optional<std::string> {
        SqliteStatement statement =
            connection.prepare("SELECT CAST(api_key AS BLOB) FROM provider_credentials WHERE provider = ?");
        statement.bindAll(provider);
        if (!statement.step()) {
            return std::nullopt;
        }
        // A row with a NULL key becomes an empty string and goes on to the check, while a missing
        // row has already returned nullopt, meaning no key was saved.
        return statement.isNull(0) ? std::string() : statement.columnBlob(0);
    };
    std::optional<std::string> stored;
    try {
        auto task = m_database->read(std::move(body));
        stored = co_await std::move(task);
    } catch (...) {
        throw ProviderKeyError::storage();
    }
    if (!stored) {
        co_return std::nullopt;
    }
    // A saved value is the key exactly: surrounding space or a broken character is damage, not something to fix.
    std::string key;
    try {
        key = checkedProviderKey(*stored);
    } catch (const ProviderKeyError&) {
        // The check's own error speaks of a key being entered; here the same finding means that
        // the stored row is bad.
        throw ProviderKeyError::invalidStoredData();
    }
    if (key != *stored) {
        throw ProviderKeyError::invalidStoredData();
    }
    co_return key;
}

QCoro::Task<void> SQLiteProviderKeyStore::save(std::string key)
{
    // Checked outside the try block, so a rejected key reaches the caller with its own error and
    // the database is not touched.
    const std::string checked = checkedProviderKey(key);
    const std::string provider = ModelSelection::storedText(m_provider);
    auto body = [provider, checked](SqliteConnection& connection) {
        SqliteStatement statement =
            connection.prepare("INSERT INTO provider_credentials (provider, api_key) VALUES (?, ?)\n"
                               "ON CONFLICT(provider) DO UPDATE SET api_key = excluded.api_key");
        statement.bindAll(provider, checked);
        statement.execute();
    };
    try {
        auto task = m_database->write(std::move(body));
        co_await std::move(task);
    } catch (...) {
        throw keyWriteFailure(std::current_exception());
    }
}

QCoro::Task<void> SQLiteProviderKeyStore::deleteKey()
{
    const std::string provider = ModelSelection::storedText(m_provider);
    auto body = [provider](SqliteConnection& connection) {
        // Matching no row is not an error in SQL, so deleting an absent key succeeds.
        SqliteStatement statement = connection.prepare("DELETE FROM provider_credentials WHERE provider = ?");
        statement.bindAll(provider);
        statement.execute();
    };
    try {
        auto task = m_database->write(std::move(body));
        co_await std::move(task);
    } catch (...) {
        throw keyWriteFailure(std::current_exception());
    }
}

} // namespace tavlen
