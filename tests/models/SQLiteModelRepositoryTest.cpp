/*
 * Exercises SQLiteModelRepository against a database file and checks what it returns, what it
 * refuses and which rows it leaves. A test builds its state with the repository's own calls, then
 * compares the resulting ModelRegistry or MonitorStoreError with an expected value. The model and
 * steps repositories share one database, so workflows saved through the second decide which models
 * the first will remove. States those calls would not produce are written with plain SQL. Many
 * set-ups rely on the first added model becoming the default.
 */
#include "SQLiteModelRepository.h"

#include "MonitorStoreError.h"
#include "SQLiteStepsRepository.h"
#include "StorageMessages.h"
#include "WorkspaceFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

namespace tavlen {
namespace {

using Provider = ModelSelection::Provider;
using test::numberField;
using test::sampleDocument;

const std::string notConfigured = storage_messages::modelNoLongerConfigured;

ModelSelection cloud(Provider provider, std::string identifier)
{
    return {provider, std::move(identifier), std::nullopt};
}

ModelSelection ollama(std::string identifier, std::string host)
{
    return {Provider::ollama, std::move(identifier), std::move(host)};
}

class SQLiteModelRepositoryTest : public test::WorkspaceFixture
{
protected:
    ModelRegistry add(ModelSelection selection) { return finish(m_repository.add(std::move(selection))); }

    ModelRegistry registry() { return finish(m_repository.registry()); }

    // The id of the configured model with this selection.
    Uuid idOf(const ModelSelection& selection)
    {
        // The list is sorted, so a newly added model can stand anywhere in it and has to be found
        // by its selection. The range is a member of the temporary registry, which keeps that
        // whole temporary alive until the loop ends.
        for (const ConfiguredModel& model : registry().models) {
            if (model.selection == selection) {
                return model.id;
            }
        }
        // A miss marks the test as failed but does not stop it. The random id matches no
        // configured model, so the caller cannot go on with a wrong one.
        ADD_FAILURE() << "not configured: " << selection.modelIdentifier;
        return Uuid::random();
    }

    // A monitor whose saved workflow reads with the given model.
    Uuid saveMonitorUsing(const std::string& name, const Uuid& modelID)
    {
        const Uuid monitor = insertMonitor(name);
        finish(m_steps.saveSteps(monitor, std::nullopt, StepsWorkflow{sampleDocument(modelID, {{numberField("A")}})}));
        return monitor;
    }

    // Runs sql on a connection of its own without foreign keys, as another program could write the file.
    void executeOutside(const std::string& sql)
    {
        queryText("SELECT 1"); // the file exists and has its schema
        sqlite3* handle = nullptr;
        // SQLite leaves foreign keys unenforced on a new connection by default, so a default id
        // without a matching row can be written here. A failed ASSERT returns from this helper
        // alone, and the calling test runs on.
        ASSERT_EQ(sqlite3_open((m_directory / "Tavlen.sqlite").c_str(), &handle), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
        sqlite3_close(handle);
    }

    // Both repositories work on one database, so remove sees the workflows that m_steps has saved.
    SQLiteModelRepository m_repository{m_database};
    SQLiteStepsRepository m_steps{m_database};
};

TEST_F(SQLiteModelRepositoryTest, theFirstModelBecomesTheDefaultAndModelsAreListedByStoredProviderThenBytes)
{
    EXPECT_EQ(registry(), ModelRegistry());

    const ModelRegistry first = add(cloud(Provider::openAI, "gpt-4o"));
    ASSERT_EQ(first.models.size(), 1u);
    EXPECT_EQ(first.defaultID, first.models[0].id);
    EXPECT_EQ(first.defaultModel()->selection, cloud(Provider::openAI, "gpt-4o"));
    EXPECT_EQ(queryText("SELECT default_model_id FROM app_settings"), first.models[0].id.lowercaseString());

    // The adds run in another order than the expected list, so the sort cannot pass by chance.
    // Providers sort by stored text: ollama precedes openAI because l comes before p. Identifiers
    // sort by bytes: Claude-z precedes claude-b because C is 0x43 and c is 0x63.
    add(cloud(Provider::gemini, "gemini-2.5-pro"));
    add(ollama("llama3", "http://localhost:11434"));
    add(cloud(Provider::anthropic, "claude-b"));
    const ModelRegistry all = add(cloud(Provider::anthropic, "Claude-z"));

    std::vector<std::string> listed;
    for (const ConfiguredModel& model : all.models) {
        listed.push_back(std::string(ModelSelection::storedText(model.selection.provider)) + " " +
                         model.selection.modelIdentifier);
    }
    EXPECT_EQ(
        listed,
        (std::vector<std::string>{
            "anthropic Claude-z", "anthropic claude-b", "gemini gemini-2.5-pro", "ollama llama3", "openAI gpt-4o"}));
    EXPECT_EQ(all.defaultID, first.defaultID);
    EXPECT_EQ(registry(), all);
}

TEST_F(SQLiteModelRepositoryTest, aModelIsConfiguredOncePerProviderIdentifierAndHost)
{
    add(cloud(Provider::openAI, "gpt-4o"));
    add(ollama("llama3", "http://localhost:11434"));

    struct Case
    {
        const char* name;
        ModelSelection selection;
        bool added;
    };

    // The rows run in order against one database, and an accepted model stays for the rows after
    // it. The count starts at 2, holds through two refusals and ends at 5.
    const Case cases[] = {
        {"the same OpenAI model", cloud(Provider::openAI, "gpt-4o"), false},
        {"the same Ollama model on the same server", ollama("llama3", "http://localhost:11434"), false},
        {"the same identifier on another Ollama server", ollama("llama3", "http://10.0.0.2:11434"), true},
        {"the same identifier from another provider", cloud(Provider::anthropic, "gpt-4o"), true},
        {"an identifier differing in case", cloud(Provider::openAI, "GPT-4o"), true},
    };
    std::int64_t rows = count("configured_models");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.added) {
            // The add is complete before idOf runs, because C++17 evaluates the object of a member
            // call before its arguments. Otherwise idOf could look for a model not yet stored.
            EXPECT_TRUE(add(row.selection).model(idOf(row.selection)));
            ++rows;
        } else {
            EXPECT_EQ(storeErrorOf(m_repository.add(row.selection)),
                      MonitorStoreError::validation("This model is already configured."));
        }
        EXPECT_EQ(count("configured_models"), rows);
    }
}

TEST_F(SQLiteModelRepositoryTest, canonicallyEquivalentIdentifiersAreOneModel)
{
    // This spelling has the single code point U+00E8, the next one a plain e followed by the
    // combining accent U+0300. Their bytes differ, so a unique key over the raw bytes would accept
    // both.
    add(cloud(Provider::openAI, "mod\u00E8le"));
    EXPECT_EQ(storeErrorOf(m_repository.add(cloud(Provider::openAI, "mode\u0300le"))),
              MonitorStoreError::validation("This model is already configured."));
    EXPECT_EQ(count("configured_models"), 1);
}

// Every selection is checked as it will be read back, so the registry stays readable whatever a caller passes.
TEST_F(SQLiteModelRepositoryTest, aSelectionThatWouldNotReadBackIsRefusedAndNothingIsStored)
{
    add(cloud(Provider::openAI, "gpt-4o"));
    const ModelRegistry before = registry();

    struct Case
    {
        const char* name;
        ModelSelection selection;
        MonitorStoreError error;
    };

    // The Ollama host with capitals and a trailing slash is refused, not rewritten, so a caller
    // has to normalise it first. The ftp address gets a validation text, the other rows the
    // general error. The last identifier is one byte over the limit.
    const Case cases[] = {
        {"an empty identifier", cloud(Provider::openAI, ""), MonitorStoreError::invalidStoredData()},
        {"an identifier with a space", cloud(Provider::openAI, "gpt 4o"), MonitorStoreError::invalidStoredData()},
        {"a Gemini identifier with its models/ prefix",
         cloud(Provider::gemini, "models/gemini-pro"),
         MonitorStoreError::invalidStoredData()},
        {"an OpenAI model with a host",
         ModelSelection{Provider::openAI, "gpt-5", "http://localhost:11434"},
         MonitorStoreError::invalidStoredData()},
        {"an Ollama host not in normal form",
         ollama("llama3", "http://LOCALHOST:11434/"),
         MonitorStoreError::invalidStoredData()},
        {"an Ollama model without a host",
         ModelSelection{Provider::ollama, "llama3", std::nullopt},
         MonitorStoreError::invalidStoredData()},
        {"an Ollama host that is no server address",
         ollama("llama3", "ftp://localhost"),
         MonitorStoreError::validation(storage_messages::ollamaHostFormat)},
        {"an identifier over 256 bytes",
         cloud(Provider::openAI, std::string(257, 'a')),
         MonitorStoreError::invalidStoredData()},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(storeErrorOf(m_repository.add(row.selection)), row.error);
        EXPECT_EQ(registry(), before);
    }
}

TEST_F(SQLiteModelRepositoryTest, theDefaultMovesOnlyToAConfiguredModel)
{
    const Uuid first = add(cloud(Provider::openAI, "gpt-4o")).models.at(0).id;
    add(cloud(Provider::openAI, "gpt-5"));
    const Uuid second = idOf(cloud(Provider::openAI, "gpt-5"));

    EXPECT_EQ(finish(m_repository.setDefault(second)).defaultID, second);
    EXPECT_EQ(storeErrorOf(m_repository.setDefault(Uuid::random())), MonitorStoreError::validation(notConfigured));

    // Another window removes the model this one is about to make the default.
    finish(m_repository.remove(first));
    // This id was valid until the removal above, which succeeded because the default had already
    // moved to the second model. It is now refused just like an unknown id.
    EXPECT_EQ(storeErrorOf(m_repository.setDefault(first)), MonitorStoreError::validation(notConfigured));
    EXPECT_EQ(registry().defaultID, second);
}

TEST_F(SQLiteModelRepositoryTest, theDefaultIsRemovedOnlyAsTheLastModel)
{
    const Uuid first = add(cloud(Provider::openAI, "gpt-4o")).models.at(0).id;
    const ModelRegistry both = add(cloud(Provider::anthropic, "claude-x"));
    const Uuid second = idOf(cloud(Provider::anthropic, "claude-x"));

    EXPECT_EQ(storeErrorOf(m_repository.remove(first)),
              MonitorStoreError::validation("Choose another default model before removing this one."));
    EXPECT_EQ(storeErrorOf(m_repository.remove(Uuid::random())), MonitorStoreError::validation(notConfigured));
    EXPECT_EQ(registry(), both);

    const ModelRegistry one = finish(m_repository.remove(second));
    ASSERT_EQ(one.models.size(), 1u);
    EXPECT_EQ(one.defaultID, first);

    // The default may go once it is the last model. Its id has to leave app_settings too, since a
    // default over an empty list makes the registry unreadable.
    EXPECT_EQ(finish(m_repository.remove(first)), ModelRegistry());
    EXPECT_EQ(queryText("SELECT default_model_id FROM app_settings"), "NULL");
    EXPECT_EQ(count("configured_models"), 0);
}

TEST_F(SQLiteModelRepositoryTest, aModelUsedBySavedReadStepsIsKeptUntilTheyAreReassigned)
{
    const Uuid kept = add(cloud(Provider::openAI, "gpt-4o")).models.at(0).id;
    add(cloud(Provider::openAI, "gpt-5"));
    const Uuid used = idOf(cloud(Provider::openAI, "gpt-5"));
    // Zeta is saved before Alpha, yet the message lists Alpha first, so names are sorted. Beta
    // reads with the other model and the last monitor has no workflow, so neither appears.
    const Uuid zeta = saveMonitorUsing("Zeta", used);
    const Uuid alpha = saveMonitorUsing("Alpha", used);
    saveMonitorUsing("Beta", kept);
    insertMonitor("No steps yet");

    EXPECT_EQ(storeErrorOf(m_repository.remove(used)),
              MonitorStoreError::validation(
                  "Reassign or delete the Read steps using this model in these monitors first: Alpha, Zeta."));
    EXPECT_EQ(registry().models.size(), 2u);

    // These monitors already have saved steps, so 1 is passed where saveMonitorUsing passed
    // nullopt. With both moved to the kept model, nothing refers to the used one and it can go.
    for (const Uuid& monitor : {zeta, alpha}) {
        finish(m_steps.saveSteps(monitor, 1, StepsWorkflow{sampleDocument(kept, {{numberField("A")}})}));
    }
    EXPECT_EQ(finish(m_repository.remove(used)).models.size(), 1u);
}

TEST_F(SQLiteModelRepositoryTest, aSavedWorkflowThatCannotBeReadBlocksEveryRemoval)
{
    const Uuid model = add(cloud(Provider::openAI, "gpt-4o")).models.at(0).id;
    const Uuid monitor = insertMonitor("Later format");
    // The third value is the format version. A workflow in format 2 cannot be searched for the
    // model, so removal fails with that number instead of taking the model as unused.
    execute("INSERT INTO monitor_steps VALUES ('" + monitor.lowercaseString() + "', 1, 2, '{}')");
    EXPECT_EQ(storeErrorOf(m_repository.remove(model)), MonitorStoreError::unsupportedStepsFormat(2));

    execute("UPDATE monitor_steps SET format_version = 1, workflow_json = '{\"steps\": 3}'");
    EXPECT_EQ(storeErrorOf(m_repository.remove(model)), MonitorStoreError::invalidStoredData());
    EXPECT_EQ(count("configured_models"), 1);
}

TEST_F(SQLiteModelRepositoryTest, aRegistryThatBreaksItsRulesIsReportedNotRepaired)
{
    const Uuid model = add(cloud(Provider::openAI, "gpt-4o")).models.at(0).id;
    const std::string id = model.lowercaseString();

    // Each statement starts from a valid registry and breaks it. In the last row the default and
    // its model are still sound, yet one undecodable row makes the whole read fail.
    const std::pair<const char*, std::string> cases[] = {
        {"no default while models exist", "UPDATE app_settings SET default_model_id = NULL"},
        {"a default naming no model",
         "UPDATE app_settings SET default_model_id = '" + Uuid::random().lowercaseString() + "'"},
        {"a default that is no UUID", "UPDATE app_settings SET default_model_id = 'default'"},
        {"a default over an empty list",
         "DELETE FROM configured_models; UPDATE app_settings SET default_model_id = '" + id + "'"},
        {"no settings row", "DELETE FROM app_settings"},
        {"a model row that does not decode",
         "INSERT INTO configured_models VALUES ('not a uuid', 'openAI', 'gpt-5', '')"},
    };
    for (const auto& [name, sql] : cases) {
        SCOPED_TRACE(name);
        executeOutside(sql);
        EXPECT_EQ(storeErrorOf(m_repository.registry()), MonitorStoreError::invalidStoredData());
        // Rebuilds the valid state under the same model id, so the next row does not depend on
        // what this one deleted. The settings row names the model before that model is inserted,
        // which works because this connection does not enforce foreign keys.
        executeOutside("DELETE FROM configured_models; DELETE FROM app_settings; "
                       "INSERT INTO app_settings (id, default_model_id) VALUES (1, '" +
                       id +
                       "'); "
                       "INSERT INTO configured_models VALUES ('" +
                       id + "', 'openAI', 'gpt-4o', '')");
        EXPECT_EQ(registry().defaultID, model);
    }
}

} // namespace
} // namespace tavlen
