/*
 * Reads a row of configured_models by its id and turns it into a checked ConfiguredModel. Without
 * a row, fetchConfiguredModel throws and isModelConfigured answers false. Both pass a found row
 * through decodeConfiguredModel, which tidies the stored texts before it validates them.
 */
#include "ConfiguredModelLookup.h"

#include "MonitorStoreError.h"
#include "SqliteConnection.h"
#include "SqliteStatement.h"
#include "StorageMessages.h"

#include <string_view>

namespace tavlen {

namespace {

constexpr std::string_view geminiModelPrefix = "models/";

} // namespace

ConfiguredModel fetchConfiguredModel(SqliteConnection& connection, const Uuid& id)
{
    SqliteStatement statement(connection, "SELECT * FROM configured_models WHERE id = ?");
    statement.bind(1, id.lowercaseString());
    if (!statement.step()) {
        throw MonitorStoreError::validation(storage_messages::modelNoLongerConfigured);
    }
    return decodeConfiguredModel(statement);
}

bool isModelConfigured(SqliteConnection& connection, const Uuid& id)
{
    SqliteStatement statement(connection, "SELECT * FROM configured_models WHERE id = ?");
    statement.bind(1, id.lowercaseString());
    if (!statement.step()) {
        return false;
    }
    // Called for its throw alone, so a damaged row is an error and not a yes.
    decodeConfiguredModel(statement);
    return true;
}

ConfiguredModel decodeConfiguredModel(const SqliteStatement& row)
{
    ConfiguredModel model;
    try {
        const std::optional<Uuid> id = Uuid::parse(row.columnText(row.columnIndex("id")));
        const auto provider = ModelSelection::providerFromStoredText(row.columnText(row.columnIndex("provider")));
        if (!id || !provider) {
            throw MonitorStoreError::invalidStoredData();
        }
        model.id = *id;
        model.selection.provider = *provider;
        std::string host = row.columnText(row.columnIndex("ollama_host"));
        // validate() tells a missing host from a present one, so an empty text must stay nullopt.
        if (!host.empty()) {
            model.selection.ollamaHost = std::move(host);
        }
        model.selection.modelIdentifier = row.columnText(row.columnIndex("model_identifier"));
    } catch (const MonitorStoreError&) {
        throw;
    } catch (...) {
        throw MonitorStoreError::invalidStoredData();
    }
    std::string& identifier = model.selection.modelIdentifier;
    // Must come before validate(), which allows no slash in a Gemini identifier: "models/x-1"
    // becomes "x-1".
    if (model.selection.provider == ModelSelection::Provider::gemini && identifier.starts_with(geminiModelPrefix)) {
        identifier.erase(0, geminiModelPrefix.size());
    }
    // Stands outside the try block so that its own error reaches the caller unchanged.
    model.selection.validate();
    return model;
}

} // namespace tavlen
