#pragma once

#include "BoundedWait.h"
#include "Date.h"
#include "MonitorDatabase.h"
#include "SQLiteMonitorCheckRepository.h"
#include "SQLiteStepsRepository.h"
#include "WorkspaceFixture.h"

#include <filesystem>
#include <string>

namespace tavlen::test {

// Writes into the workspace file, before Tavlen opens it, a monitor "Prices" whose workflow reads one number field,
// "Price", with a reading every hour of the last six: its Charts tab shows one field with a number lane.
inline Uuid storeMonitorWithReadings(const std::filesystem::path& workspaceFile)
{
    MonitorDatabase database(workspaceFile);
    const Uuid monitorID = Uuid::random();
    const Uuid modelID = Uuid::random();
    const Uuid priceID = Uuid::random();
    waitBounded(database.write([&](SqliteConnection& connection) {
        connection.execute("INSERT INTO monitors (id, name, version, created_at_ms) VALUES ('" +
                           monitorID.lowercaseString() + "', 'Prices', 1, 1000)");
        connection.execute("INSERT INTO configured_models (id, provider, model_identifier) VALUES ('" +
                           modelID.lowercaseString() + "', 'openAI', 'gpt-4o')");
        // A file with models names its default, as Tavlen keeps it: without one the model registry refuses to read.
        connection.execute("UPDATE app_settings SET default_model_id = '" + modelID.lowercaseString() +
                           "' WHERE id = 1");
    }));
    SQLiteStepsRepository steps(database);
    waitBounded(steps.saveSteps(
        monitorID, std::nullopt, StepsWorkflow{sampleDocument(modelID, {{numberField("Price", priceID)}})}));
    SQLiteMonitorCheckRepository checks(database);
    constexpr std::int64_t hour = 3'600'000;
    const std::int64_t now = Date::now().milliseconds();
    for (int hoursAgo = 6; hoursAgo >= 1; --hoursAgo) {
        MonitorCheckRecord record;
        const std::int64_t startedAt = now - hoursAgo * hour;
        record.check = MonitorCheck{Uuid::random(), monitorID, startedAt, startedAt + 5, std::nullopt, 1, std::nullopt};
        record.readings.push_back(Reading{priceID, "Price", ReadingValue::ofNumber(10 + hoursAgo % 3)});
        waitBounded(checks.record(record));
    }
    return monitorID;
}

} // namespace tavlen::test
