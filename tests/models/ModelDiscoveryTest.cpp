/*
 * Drives ModelDiscovery the way the settings sheet does: choose a provider, appear, wait for the
 * load to end, read models, status and error, disappear. Real transports talk to a loopback server
 * that plays the providers, keys come from a temporary database, and time is virtual, so deadlines
 * pass without waiting. The providers with keys load as soon as the sheet is shown, while Ollama
 * waits for a refresh. The tests cover complete listings, refused or malformed ones, silence, and
 * loads overtaken by newer ones.
 */
#include "ModelDiscovery.h"

#include "BoundedWait.h"
#include "CloudHTTPTransport.h"
#include "EventLoopTest.h"
#include "LoopbackHttpServer.h"
#include "MonitorDatabase.h"
#include "OllamaHTTPTransport.h"
#include "OpenAIHTTPTransport.h"
#include "ProviderAnswers.h"
#include "RawHttpServer.h"
#include "SQLiteProviderKeyStore.h"
#include "SqliteStatement.h"
#include "TemporaryDirectory.h"
#include "VirtualTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace tavlen {
namespace {

using Provider = ModelSelection::Provider;

// Keeps order and duplicates as they are, so comparing the result checks both sorting and the
// removal of repeats.
std::vector<std::string> identifiers(const std::vector<ModelSelection>& models)
{
    std::vector<std::string> names;
    for (const ModelSelection& model : models) {
        names.push_back(model.modelIdentifier);
    }
    return names;
}

// The address of a loopback server as a user would type it.
std::string typedHost(int port)
{
    return "127.0.0.1:" + std::to_string(port);
}

// The sheet's surroundings are rebuilt for each test: database, key stores, clock, server and a
// discovery wired to them. Keys are missing until a test calls saveKeys.
class ModelDiscoveryTest : public test::EventLoopTest
{
protected:
    // A discovery whose providers all answer at serverURL, with their time on m_time.
    std::unique_ptr<ModelDiscovery> makeDiscovery(const std::string& serverURL)
    {
        const QUrl base(QString::fromStdString(serverURL));
        // Both cloud addresses lead to the same server, so a handler has to tell the providers
        // apart by path and headers.
        auto cloudTransport = std::make_shared<CloudHTTPTransport>(CloudHTTPTransport::BaseURLs{base, base}, m_time);
        // Ollama has no key store. OpenAI's base address already contains /v1/, while the other
        // transports are given the bare server address.
        return std::make_unique<ModelDiscovery>(
            ModelDiscovery::KeyStores{
                {Provider::openAI, m_keys[0]}, {Provider::anthropic, m_keys[1]}, {Provider::gemini, m_keys[2]}},
            std::make_shared<CloudModelClient>(cloudTransport, m_time),
            std::make_shared<OllamaClient>(std::make_shared<OllamaHTTPTransport>(m_time)),
            std::make_shared<OpenAIHTTPTransport>(QUrl(QString::fromStdString(serverURL + "/v1/")), m_time));
    }

    void saveKeys()
    {
        // The number in the key is the store's index, so OpenAI, at index 0, gets sk-test-0. The
        // save is asynchronous and is waited for, as a load started earlier might find no key.
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            test::waitBounded(m_keys[i]->save("sk-test-" + std::to_string(i)));
        }
    }

    // Shows the sheet on provider (Ollama: typed host, then Connect) and waits for the load to end.
    void browse(ModelDiscovery& discovery, Provider provider, const std::string& host = {})
    {
        // Chosen before the sheet appears, so the load that appearing starts is already for this
        // provider.
        discovery.setProvider(provider);
        discovery.appear();
        if (provider == Provider::ollama) {
            discovery.setHost(host);
            discovery.refresh();
        }
        // Relies on isConnecting being true from the moment a load starts; otherwise this would
        // return before the load had begun. A failed assertion leaves this helper only, and the
        // calling test goes on.
        ASSERT_TRUE(test::waitUntil([&] { return !discovery.isConnecting(); }));
    }

    // The order of the members matters: the database lives in the directory, the stores use the
    // database, and the discovery is built from the stores, the clock and the server. Destruction
    // runs the other way, so the discovery goes first.
    test::TemporaryDirectory m_directory;
    MonitorDatabase m_database{m_directory / "Tavlen.sqlite"};
    std::vector<std::shared_ptr<SQLiteProviderKeyStore>> m_keys{
        std::make_shared<SQLiteProviderKeyStore>(m_database, Provider::openAI),
        std::make_shared<SQLiteProviderKeyStore>(m_database, Provider::anthropic),
        std::make_shared<SQLiteProviderKeyStore>(m_database, Provider::gemini)};
    test::VirtualTime m_time;
    test::LoopbackHttpServer m_server;
    // Must stay last, because its initializer calls makeDiscovery, which reads the members above.
    std::unique_ptr<ModelDiscovery> m_discovery = makeDiscovery(m_server.baseURL());
};

TEST_F(ModelDiscoveryTest, startsIdleOnOpenAIWithTheLocalOllamaServer)
{
    EXPECT_EQ(m_discovery->provider(), Provider::openAI);
    EXPECT_EQ(m_discovery->host(), "http://localhost:11434");
    EXPECT_EQ(m_discovery->statusText(), "Not connected");

    // Nothing loads while the sheet is not shown.
    m_discovery->refresh();
    // A change of provider starts a load while the sheet is shown, as the last test checks; here
    // it must not.
    m_discovery->setProvider(Provider::gemini);
    EXPECT_FALSE(m_discovery->isConnecting());
    EXPECT_EQ(m_server.requestCount(), 0u);
}

// A missing key is a state of its own, with a request for the key as its status, and no request
// goes to the provider.
TEST_F(ModelDiscoveryTest, withoutASavedKeyTheStatusAsksForItAndNothingIsSent)
{
    for (const Provider provider : {Provider::openAI, Provider::anthropic, Provider::gemini}) {
        SCOPED_TRACE(ModelSelection::label(provider));
        browse(*m_discovery, provider);
        EXPECT_TRUE(m_discovery->needsAPIKey());
        EXPECT_EQ(m_discovery->statusText(),
                  std::string("Save your ") + ModelSelection::label(provider) + " API key to load available models.");
        // Hides the sheet again, so that the next browse starts with a fresh appear.
        m_discovery->disappear();
    }
    EXPECT_EQ(m_server.requestCount(), 0u);
}

TEST_F(ModelDiscoveryTest, eachProvidersDocumentedListingGivesItsModelsInNaturalOrder)
{
    saveKeys();
    // Repeated and out of order: the expected result is gpt-9, gpt-10, with the repeat dropped.
    // Plain string order would put gpt-10 first, since 1 sorts before 9.
    nlohmann::json openAI = test::openAIModelList({"gpt-10", "gpt-9", "gpt-9"});
    // An entry without an id, which must be skipped without spoiling the rest of the listing.
    openAI["data"].push_back({{"object", "model"}, {"owned_by", "system"}});
    // OpenAI and Anthropic share the path; OpenAI sends its key as a bearer token.
    m_server.setHandler([&](const test::RecordedRequest& request) {
        if (request.path == "/v1/models" && request.header("Authorization").value_or("").starts_with("Bearer")) {
            return test::ScriptedAnswer::json(200, openAI);
        }
        // What is left on this path is Anthropic. The first page says that more follows, and the
        // next request is recognised by its after_id.
        if (request.path == "/v1/models") {
            return test::ScriptedAnswer::json(
                200,
                request.query.find("after_id") == std::string::npos
                    ? test::anthropicModelPage({"claude-opus-4-1", "claude-3-haiku"}, true)
                    : test::anthropicModelPage({"claude-sonnet-4-5"}, false));
        }
        // Gemini names its next page with a token, and a page without one is the last.
        if (request.path == "/v1beta/models") {
            return test::ScriptedAnswer::json(200,
                                              request.query.find("pageToken") == std::string::npos
                                                  ? test::geminiModelPage({"gemini-2.5-pro"}, "page-2")
                                                  : test::geminiModelPage({"gemini-2.0-flash"}));
        }
        if (request.path == "/api/tags") {
            return test::ScriptedAnswer::json(200, test::ollamaTags({"qwen2.5vl:7b", "llama3.2-vision:latest"}));
        }
        return test::ScriptedAnswer{404, "", "text/plain", {}};
    });
    const std::string host = "http://" + typedHost(m_server.port());

    struct Case
    {
        Provider provider;
        std::vector<std::string> identifiers; // Anthropic's and Gemini's from both pages
    };

    const Case cases[] = {
        {Provider::openAI, {"gpt-9", "gpt-10"}},
        {Provider::anthropic, {"claude-3-haiku", "claude-opus-4-1", "claude-sonnet-4-5"}},
        {Provider::gemini, {"gemini-2.0-flash", "gemini-2.5-pro"}},
        {Provider::ollama, {"llama3.2-vision:latest", "qwen2.5vl:7b"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(ModelSelection::label(row.provider));
        // browse uses the address for Ollama and ignores it for the other providers.
        browse(*m_discovery, row.provider, typedHost(m_server.port()));
        EXPECT_EQ(identifiers(m_discovery->models()), row.identifiers);
        EXPECT_TRUE(m_discovery->connected());
        EXPECT_EQ(m_discovery->statusText(), "Connected");

        // Nothing is picked for the user; a listed pick is the selection, an unlisted one is none.
        EXPECT_EQ(m_discovery->selection(), std::nullopt);
        m_discovery->setSelectedModelIdentifier("not-listed");
        EXPECT_EQ(m_discovery->selection(), std::nullopt);
        m_discovery->setSelectedModelIdentifier(row.identifiers.back());
        // The address belongs to the selection for Ollama alone; for the others it must be empty.
        const ModelSelection expected{row.provider,
                                      row.identifiers.back(),
                                      row.provider == Provider::ollama ? std::optional(host) : std::nullopt};
        EXPECT_EQ(m_discovery->selection(), expected);
        m_discovery->disappear();
    }
    // Request 0 is OpenAI's because its row comes first in the table; another order of rows would
    // need another index here.
    const test::RecordedRequest openAIRequest = m_server.requests().at(0);
    EXPECT_EQ(openAIRequest.method, "GET");
    EXPECT_EQ(openAIRequest.header("Authorization"), "Bearer sk-test-0");
}

TEST_F(ModelDiscoveryTest, aListingWithoutUsableModelsConnectsWithNone)
{
    saveKeys();
    // An id with a space, an id that is a number and an entry that is no object: each is dropped,
    // yet the listing as a whole is valid, so this counts as connected and not as a failure.
    m_server.respond("/v1/models",
                     test::ScriptedAnswer::json(200, {{"data", {{{"id", "has space"}}, {{"id", 4}}, "gpt"}}}));
    browse(*m_discovery, Provider::openAI);

    EXPECT_TRUE(m_discovery->connected());
    EXPECT_EQ(m_discovery->statusText(), "Connected \u2014 no models available");
    // The bare string in the listing must not have become a model.
    m_discovery->setSelectedModelIdentifier("gpt");
    EXPECT_EQ(m_discovery->selection(), std::nullopt);
}

// The full sentence appears in error, while the status stays at the short Connection failed, so
// the sheet does not show it twice.
TEST_F(ModelDiscoveryTest, aFailedListingShowsItsSentenceOnce)
{
    saveKeys();
    const std::string openAIIncomplete =
        "OpenAI returned an incomplete or unsupported tool response. Choose Test step to retry.";

    struct Case
    {
        const char* name;
        Provider provider;
        test::ScriptedAnswer answer;
        // Passed on for Ollama rows; browse ignores it for the rest.
        std::string host;
        std::string error;
    };

    // In the second row the JSON library turns the braces around a string and its value into an
    // object, so data is an object and not a list. The ftp row has a valid answer ready, which
    // leaves the address as the cause of its failure.
    const Case cases[] = {
        {"an OpenAI answer without data",
         Provider::openAI,
         test::ScriptedAnswer::json(200, {{"object", "list"}}),
         "",
         openAIIncomplete},
        {"an OpenAI answer whose data is no array",
         Provider::openAI,
         test::ScriptedAnswer::json(200, {{"data", {{"id", "gpt"}}}}),
         "",
         openAIIncomplete},
        {"an OpenAI body that is not JSON",
         Provider::openAI,
         test::ScriptedAnswer{200, "{\"data\": [", "application/json", {}},
         "",
         "The model returned incomplete or invalid readings. Review the region and instructions, then try again."},
        {"a refused OpenAI key",
         Provider::openAI,
         test::ScriptedAnswer::json(401, {{"error", {{"code", "invalid_api_key"}}}}),
         "",
         "OpenAI did not authorize this request. Check your API key and model access in Settings."},
        {"a Gemini listing of the wrong shape",
         Provider::gemini,
         test::ScriptedAnswer::json(200, {{"models", "none"}}),
         "",
         "Gemini returned an incomplete or invalid response. Review the model, region, and instructions, then try "
         "again."},
        {"an Ollama address that is no server",
         Provider::ollama,
         test::ScriptedAnswer::json(200, test::ollamaTags({})),
         "ftp://localhost",
         "Enter an HTTP or HTTPS server host, such as http://localhost:11434."},
        {"an Ollama server without a models list",
         Provider::ollama,
         test::ScriptedAnswer::json(200, {{"tags", nlohmann::json::array()}}),
         typedHost(m_server.port()),
         "The model returned incomplete or invalid readings. Review the region and instructions, then try again."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The answer is copied into the handler, which stays installed on the server after this
        // round of the loop.
        m_server.setHandler([answer = row.answer](const test::RecordedRequest&) { return answer; });
        browse(*m_discovery, row.provider, row.host);
        EXPECT_EQ(m_discovery->error(), row.error);
        EXPECT_EQ(m_discovery->statusText(), "Connection failed");
        EXPECT_TRUE(m_discovery->models().empty());
        EXPECT_FALSE(m_discovery->connected());
        m_discovery->disappear();
        // Hiding the sheet clears the failure, so the next row starts from the idle state.
        EXPECT_EQ(m_discovery->statusText(), "Not connected");
    }
}

TEST_F(ModelDiscoveryTest, aSavedKeyThatCannotBeReadFailsBeforeAnyRequest)
{
    // Put into the table with SQL instead of the store's save, so the value is met for the first
    // time when the load reads it.
    test::waitBounded(m_database.write([](SqliteConnection& connection) {
        SqliteStatement statement(connection, "INSERT INTO provider_credentials VALUES ('openAI', 'sk with space')");
        statement.execute();
    }));
    browse(*m_discovery, Provider::openAI);

    EXPECT_EQ(m_discovery->error(), "The saved API key could not be read. Replace it in Settings.");
    EXPECT_EQ(m_discovery->statusText(), "Connection failed");
    // The load ends at the key, before the network is involved.
    EXPECT_EQ(m_server.requestCount(), 0u);
}

// Each listing gives up at its own deadline, on the boot-time clock, against a server that takes the request and
// never answers: OpenAI's transport reports it as a network failure, the others say the server did not answer in
// time (never the reading's advice about models and screenshot regions).
TEST_F(ModelDiscoveryTest, eachListingGivesUpAtItsDeadline)
{
    saveKeys();
    test::RawHttpServer silent;
    silent.play({test::RawHttpServer::hold()});
    // A second discovery on the silent server; the fixture's own one is not used here. It is
    // declared after the server and so destroyed before it.
    const std::unique_ptr<ModelDiscovery> discovery = makeDiscovery(silent.baseURL());
    const std::string noAnswer = " did not answer in time. Check your connection and try again.";

    struct Case
    {
        Provider provider;
        std::chrono::milliseconds limit;
        std::string error;
    };

    const Case cases[] = {
        {Provider::openAI, 15s, "Could not reach OpenAI. Check your connection and try again."},
        {Provider::anthropic, 15s, "Anthropic" + noAnswer},
        {Provider::gemini, 15s, "Gemini" + noAnswer},
        {Provider::ollama,
         5s,
         "The Ollama server did not answer in time. Check that Ollama is running at this host, then connect again."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(ModelSelection::label(row.provider));
        // The count runs on over the rows, so each one waits for a request beyond those already
        // seen.
        const std::size_t before = silent.requestCount();
        discovery->setProvider(row.provider);
        discovery->appear();
        if (row.provider == Provider::ollama) {
            discovery->setHost(typedHost(silent.port()));
            discovery->refresh();
        }
        // The clock is moved once the request has arrived, so the load is known to be waiting for
        // its answer when the deadline passes.
        ASSERT_TRUE(test::waitUntil([&] { return silent.requestCount() > before; }));

        // Checks the limit from both sides: for 15 s the load is still running at 14.999 s and
        // ends with the next millisecond. The clock is not set back between rows, so it stands at
        // 15, 30, 45 and 50 s after them; each deadline counts from the start of its own load.
        m_time.advance(row.limit - 1ms);
        EXPECT_TRUE(discovery->isConnecting());
        EXPECT_EQ(discovery->statusText(), "Connecting\u2026");
        m_time.advance(1ms);
        ASSERT_TRUE(test::waitUntil([&] { return !discovery->isConnecting(); }));
        EXPECT_EQ(discovery->error(), row.error);
        discovery->disappear();
    }
}

// A load that a newer one replaced, or that a reset abandoned, changes nothing when it ends.
TEST_F(ModelDiscoveryTest, aSupersededListingIsDropped)
{
    saveKeys();

    // The server cannot stop while its handler waits, so the answer is released however the test ends.
    struct Gate
    {
        std::promise<void> promise;
        bool isOpen = false;

        void open()
        {
            // A promise can be fulfilled once, and a second set_value would throw. The flag lets
            // the destructor call open again after the test has done so.
            if (!std::exchange(isOpen, true)) {
                promise.set_value();
            }
        }

        // Runs when a failed assertion leaves the test early, and before the fixture's server is
        // destroyed.
        ~Gate() { open(); }
    } gate;

    // A shared future can be copied into the handler, and it keeps the state alive after the gate
    // is gone.
    const std::shared_future<void> released = gate.promise.get_future().share();
    // Shared and atomic, because the handler sets it while the test waits in another thread, and
    // the handler lives on in the server after the test body ends.
    const auto lateAnswerGiven = std::make_shared<std::atomic<bool>>(false);
    m_server.setHandler([released, lateAnswerGiven](const test::RecordedRequest& request) {
        if (request.path == "/v1/models" && request.header("Authorization").value_or("").starts_with("Bearer")) {
            released.wait();
            *lateAnswerGiven = true;
            return test::ScriptedAnswer::json(200, test::openAIModelList({"gpt-late"}));
        }
        return test::ScriptedAnswer::json(200, test::anthropicModelPage({"claude-now"}, false));
    });

    m_discovery->appear();
    // The OpenAI request must be at the server before the provider changes, or there would be no
    // late answer to drop.
    ASSERT_TRUE(test::waitUntil([&] { return m_server.requestCount() > 0; }));
    m_discovery->setSelectedModelIdentifier("gpt-late");
    EXPECT_EQ(m_discovery->selection(), std::nullopt); // nothing is selectable while connecting

    // Replaces the load that is still held. Anthropic's request is answered at once, so the wait
    // that follows ends although the first answer is outstanding.
    m_discovery->setProvider(Provider::anthropic);
    ASSERT_TRUE(test::waitUntil([&] { return !m_discovery->isConnecting(); }));
    EXPECT_EQ(identifiers(m_discovery->models()), std::vector<std::string>{"claude-now"});

    gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return lateAnswerGiven->load(); }));
    // Lets events that are already queued run, so a late result would have its chance to overwrite
    // the list before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(identifiers(m_discovery->models()), std::vector<std::string>{"claude-now"});
    EXPECT_FALSE(m_discovery->isConnecting());
    EXPECT_EQ(m_discovery->statusText(), "Connected");
}

// The address is typed by hand, so Ollama's server is not contacted until Connect is pressed,
// which is refresh here; showing the sheet is not enough.
TEST_F(ModelDiscoveryTest, ollamaLoadsOnlyOnConnectAndForgetsItsListWhenTheAddressChanges)
{
    saveKeys();
    m_server.respond("/api/tags", test::ScriptedAnswer::json(200, test::ollamaTags({"llava"})));
    m_server.respond("/v1beta/models", test::ScriptedAnswer::json(200, test::geminiModelPage({"gemini-2.5-pro"})));

    m_discovery->setProvider(Provider::ollama);
    m_discovery->appear();
    EXPECT_FALSE(m_discovery->isConnecting());
    EXPECT_EQ(m_discovery->statusText(), "Not connected");

    m_discovery->setHost(typedHost(m_server.port()));
    m_discovery->refresh();
    ASSERT_TRUE(test::waitUntil([&] { return !m_discovery->isConnecting(); }));
    ASSERT_EQ(identifiers(m_discovery->models()), std::vector<std::string>{"llava"});
    m_discovery->setSelectedModelIdentifier("llava");

    const std::size_t requests = m_server.requestCount();
    // A closing slash is enough: the list and the pick belong to the address as typed, so the edit
    // drops both and sends nothing until the next refresh.
    m_discovery->setHost(typedHost(m_server.port()) + "/");
    EXPECT_TRUE(m_discovery->models().empty());
    EXPECT_EQ(m_discovery->selectedModelIdentifier(), std::nullopt);
    EXPECT_EQ(m_discovery->statusText(), "Not connected");
    EXPECT_EQ(m_server.requestCount(), requests);

    m_discovery->setProvider(Provider::gemini);
    // Checked without a wait in between: a provider with a key starts loading within setProvider
    // itself while the sheet is shown.
    EXPECT_TRUE(m_discovery->isConnecting());
    ASSERT_TRUE(test::waitUntil([&] { return !m_discovery->isConnecting(); }));
    EXPECT_EQ(identifiers(m_discovery->models()), std::vector<std::string>{"gemini-2.5-pro"});
}

} // namespace
} // namespace tavlen
