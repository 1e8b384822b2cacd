/*
 * Loads and saves the workflow of a monitor, kept as one versioned row in monitor_steps, and looks
 * up the models its Read entries use. The coroutines wrap static bodies in a database access;
 * because those bodies take a connection, a larger save can run saveStepsBody inside its own
 * transaction. A save loads the stored row first, since both the version guard and the test for an
 * unchanged document depend on it.
 */
#include "SQLiteStepsRepository.h"

#include "ConfiguredModelLookup.h"
#include "MonitorDatabase.h"
#include "MonitorLookup.h"
#include "MonitorStoreError.h"
#include "SqliteStatement.h"
#include "StepsModelNeeds.h"
#include "StorageMessages.h"

#include <limits>

namespace tavlen {

namespace {

// A first save inserts and a later one overwrites the monitor's row. The statement has no version
// guard of its own, so saveStepsBody must compare versions before it within the same write access.
constexpr const char* upsertSteps =
    "INSERT INTO monitor_steps (monitor_id, version, format_version, workflow_json)\n"
    "VALUES (?, ?, ?, ?)\n"
    "ON CONFLICT(monitor_id) DO UPDATE SET version = excluded.version,\n"
    "    format_version = excluded.format_version, workflow_json = excluded.workflow_json";

// A stored document that fails the check is damaged data, whatever the check's own sentence.
void requireStoredDocumentValid(const StepsDocument& document)
{
    // Exceptions of other types pass through unchanged.
    try {
        document.validate();
    } catch (const MonitorStoreError&) {
        throw MonitorStoreError::invalidStoredData();
    }
}

} // namespace

std::optional<SavedSteps> SQLiteStepsRepository::loadSavedSteps(SqliteConnection& connection, const Uuid& monitorID)
{
    SqliteStatement statement(connection, "SELECT * FROM monitor_steps WHERE monitor_id = ?");
    statement.bind(1, monitorID.lowercaseString());
    if (!statement.step()) {
        return std::nullopt;
    }
    // Decoding stays outside requireStoredDocumentValid, so its own errors, such as the one for
    // another format version, reach the caller as they are.
    StepsDocument document =
        StepsDocument::decodeStored(statement.columnText(statement.columnIndex("workflow_json")),
                                    statement.columnInt64(statement.columnIndex("format_version")));
    requireStoredDocumentValid(document);
    return SavedSteps{statement.columnInt64(statement.columnIndex("version")), StepsWorkflow{std::move(document)}};
}

// Entries are checked in document order and the first failing Read entry ends the walk, so no
// partial map is returned.
std::unordered_map<Uuid, ModelSelection> SQLiteStepsRepository::loadStepsModels(SqliteConnection& connection,
                                                                                const StepsDocument& document)
{
    std::unordered_map<Uuid, ModelSelection> models;
    for (const StepsDocument::Entry& entry : document.steps) {
        const auto* read = std::get_if<StepsDocument::Read>(&entry.content);
        if (read == nullptr) {
            continue;
        }
        if (!read->modelID) {
            throw MonitorStoreError::validation(storage_messages::selectModelInEveryReadStep);
        }
        // The smallest accepted time-out is 1; an absent, zero or negative one throws.
        if (!read->timeoutSeconds || *read->timeoutSeconds < 1) {
            throw MonitorStoreError::invalidStoredData();
        }
        // Keyed by entry and not by model, so two Read entries that share a model each get an
        // item.
        models.insert_or_assign(entry.id, fetchConfiguredModel(connection, *read->modelID).selection);
    }
    return models;
}

bool SQLiteStepsRepository::stepsModelsAvailable(SqliteConnection& connection, const Uuid& monitorID)
{
    SqliteStatement statement(connection,
                              "SELECT workflow_json, format_version FROM monitor_steps WHERE monitor_id = ?");
    statement.bind(1, monitorID.lowercaseString());
    if (!statement.step()) {
        return true;
    }
    // Decoded without the validity check that loadSavedSteps makes, as just the model needs are
    // derived from it.
    const StepsDocument document = StepsDocument::decodeStored(statement.columnText(0), statement.columnInt64(1));
    return StepsModelNeeds::of(document).areMet(
        [&connection](const Uuid& model) { return isModelConfigured(connection, model); });
}

SavedSteps SQLiteStepsRepository::saveStepsBody(SqliteConnection& connection,
                                                const Uuid& monitorID,
                                                const std::optional<std::int64_t>& expectedVersion,
                                                const StepsWorkflow& workflow)
{
    requireMonitor(connection, monitorID);
    const std::optional<SavedSteps> stored = loadSavedSteps(connection, monitorID);
    // An empty optional never equals a value, so a caller that expects no row fails once one
    // exists. Stored 3 with expected 2, stored 3 with none expected, and no row with expected 1
    // all throw staleEdit; no row with none expected goes on as a first save.
    if (stored ? expectedVersion != stored->version : expectedVersion.has_value()) {
        throw MonitorStoreError::staleEdit();
    }
    workflow.document.validate();
    // Called for its checks alone; the map is dropped. It keeps a workflow whose Read entry lacks
    // a configured model from being stored.
    loadStepsModels(connection, workflow.document);
    // Comes after the checks, so saving an unchanged document still fails if one of its models is
    // no longer configured. Otherwise the stored version is returned and nothing is written.
    if (stored && stored->workflow.document == workflow.document) {
        return *stored;
    }
    // Protects the addition below from signed overflow. A first save has an empty expected
    // version, which can't equal the limit.
    if (expectedVersion == std::numeric_limits<std::int64_t>::max()) {
        throw MonitorStoreError::invalidStoredData();
    }
    // A first save gets version 1 and an expected 4 becomes 5. With a stored row the optional is
    // known to hold a value, because it matched the stored version above.
    const std::int64_t version = stored ? *expectedVersion + 1 : 1;
    SqliteStatement statement(connection, upsertSteps);
    statement.bindAll(
        monitorID.lowercaseString(), version, StepsDocument::formatVersion, workflow.document.encodeStored());
    statement.execute();
    return SavedSteps{version, workflow};
}

QCoro::Task<std::optional<SavedSteps>> SQLiteStepsRepository::savedSteps(Uuid monitorID, std::stop_token token)
{
    auto body = [monitorID](SqliteConnection& connection) {
        // Runs first, so an empty result stands for a monitor without saved steps.
        requireMonitor(connection, monitorID);
        return loadSavedSteps(connection, monitorID);
    };
    auto task = m_database.read(std::move(body), token);
    co_return co_await std::move(task);
}

QCoro::Task<SavedExecution> SQLiteStepsRepository::savedExecution(Uuid monitorID, std::stop_token token)
{
    auto body = [monitorID](SqliteConnection& connection) {
        requireMonitor(connection, monitorID);
        // Steps and models are read in the same database access, so the models belong to the
        // workflow returned with them. A Read entry whose model can't be resolved fails the whole
        // load.
        SavedExecution execution;
        execution.steps = loadSavedSteps(connection, monitorID);
        if (execution.steps) {
            execution.models = loadStepsModels(connection, execution.steps->workflow.document);
        }
        return execution;
    };
    auto task = m_database.read(std::move(body), token);
    co_return co_await std::move(task);
}

QCoro::Task<SavedSteps> SQLiteStepsRepository::saveSteps(Uuid monitorID,
                                                         std::optional<std::int64_t> expectedVersion,
                                                         StepsWorkflow workflow,
                                                         std::stop_token token)
{
    auto body = [monitorID, expectedVersion, workflow = std::move(workflow)](SqliteConnection& connection) {
        return saveStepsBody(connection, monitorID, expectedVersion, workflow);
    };
    auto task = m_database.write(std::move(body), token);
    co_return co_await std::move(task);
}

} // namespace tavlen
