/*
 * Exercises the OpenAI HTTP transport on its own, without the reading service above it.
 * LoopbackHttpServer records well-formed exchanges, and RawHttpServer plays what a normal server
 * would not do on demand, such as holding, resetting or announcing a length it never sends. The
 * transport hands back any HTTP status as a response, errors and redirects included; failures are
 * kept for requests it refuses, answers over the size limit and lost connections. Cancellation is
 * a separate exception, so callers can tell it from a failure.
 */
#include "BoundedWait.h"
#include "CancelledError.h"
#include "EventLoopTest.h"
#include "LoopbackHttpServer.h"
#include "OpenAIFailure.h"
#include "OpenAIHTTPTransport.h"
#include "RawHttpServer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace std::chrono_literals;
using namespace tavlen;
using namespace tavlen::test;

namespace {

// 2 × 1024 × 1024 bytes, passed with each send so that the tests on either side of the limit share
// one number.
constexpr std::int64_t responseLimit = 2'097'152;

class OpenAITransportTest : public EventLoopTest
{
protected:
    // The transport is given the base and a bare path such as "responses", which together must
    // arrive as /v1/responses.
    static QUrl baseOf(const std::string& serverURL) { return QUrl(QString::fromStdString(serverURL + "/v1/")); }

    static OpenAIHTTPResponse send(OpenAIHTTPTransport& transport,
                                   std::string path,
                                   std::optional<std::string> body,
                                   double timeout = 20,
                                   std::stop_token stop = {})
    {
        return waitBounded(transport.send(std::move(path), std::move(body), "sk-test", responseLimit, timeout, stop));
    }

    // Nothing returned means that a response came back, whatever its status. Only OpenAIFailure is
    // caught, so another exception, a cancellation for instance, still reaches the test.
    static std::optional<OpenAIFailure>
    failureOf(OpenAIHTTPTransport& transport, std::string path, std::optional<std::string> body, double timeout = 20)
    {
        try {
            send(transport, std::move(path), std::move(body), timeout);
        } catch (const OpenAIFailure& failure) {
            return failure;
        }
        return std::nullopt;
    }
};

TEST_F(OpenAITransportTest, aReadingIsAPostToResponsesWithTheBearerKey)
{
    LoopbackHttpServer server;
    server.respond("/v1/responses", ScriptedAnswer::json(200, {{"status", "completed"}}));
    OpenAIHTTPTransport transport(baseOf(server.baseURL()));

    const OpenAIHTTPResponse response = send(transport, "responses", std::string(R"({"model":"gpt"})"));

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, R"({"status":"completed"})");
    const RecordedRequest received = server.requests().at(0);
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.path, "/v1/responses");
    EXPECT_EQ(received.query, "");
    EXPECT_EQ(received.header("Authorization"), "Bearer sk-test");
    EXPECT_EQ(received.header("Content-Type"), "application/json");
    EXPECT_EQ(received.body, R"({"model":"gpt"})");
}

TEST_F(OpenAITransportTest, theListingIsAGetOfModelsWithTheSameHeaders)
{
    LoopbackHttpServer server;
    server.respond("/v1/models", ScriptedAnswer::json(200, {{"data", nlohmann::json::array()}}));
    OpenAIHTTPTransport transport(baseOf(server.baseURL()));

    // The absent body is what makes this a GET. The content type is sent all the same.
    send(transport, "models", std::nullopt);

    const RecordedRequest received = server.requests().at(0);
    EXPECT_EQ(received.method, "GET");
    EXPECT_EQ(received.path, "/v1/models");
    EXPECT_EQ(received.header("Authorization"), "Bearer sk-test");
    EXPECT_EQ(received.header("Content-Type"), "application/json");
    EXPECT_TRUE(received.body.empty());
}

TEST_F(OpenAITransportTest, requestsThatDoNotFitTheirPathOrTimeAreRefusedBeforeSending)
{
    LoopbackHttpServer server;
    OpenAIHTTPTransport transport(baseOf(server.baseURL()));
    const OpenAIFailure invalid = OpenAIFailure::invalidResponse();
    // Path and body have to agree: models takes no body, responses requires one, and other paths
    // are refused. The path is compared as given, so "../responses" does not pass as "responses".
    EXPECT_EQ(failureOf(transport, "models", std::string("{}")), invalid);
    EXPECT_EQ(failureOf(transport, "responses", std::nullopt), invalid);
    EXPECT_EQ(failureOf(transport, "files", std::nullopt), invalid);
    EXPECT_EQ(failureOf(transport, "../responses", std::string("{}")), invalid);
    // NaN compares false with everything, so a check for values of zero or less would miss it. It
    // must still be refused like the other two.
    for (const double timeout : {0.0, -1.0, std::nan("")}) {
        EXPECT_EQ(failureOf(transport, "responses", std::string("{}"), timeout), OpenAIFailure::timeout());
    }
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(invalid.code(), "invalid_provider_response");
    EXPECT_EQ(invalid.message(),
              "OpenAI returned an incomplete or unsupported tool response. Choose Test step to retry.");
    EXPECT_EQ(OpenAIFailure::timeout().code(), "execution_timeout");
    EXPECT_EQ(OpenAIFailure::timeout().message(), "The reading request reached its time limit.");
}

TEST_F(OpenAITransportTest, aRedirectComesBackAsItsOwnStatus)
{
    RawHttpServer server;
    // The target is a port other than the test server's. Following the redirect would lose the 302
    // and carry the request, with its key, to another address.
    server.play({RawHttpServer::send(
        RawHttpServer::head(302, {{"Location", "http://127.0.0.1:1/v1/responses"}, {"Content-Length", "0"}}))});
    OpenAIHTTPTransport transport(baseOf(server.baseURL()));
    EXPECT_EQ(send(transport, "responses", std::string("{}")).status, 302);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(OpenAITransportTest, answersOverTheLimitAndLostConnectionsHaveTheirFailures)
{
    const OpenAIFailure tooLarge(
        "budget_exceeded", "The reading request reached its provider response size limit.", false);
    const OpenAIFailure network(
        "provider_network", "Could not reach OpenAI. Check your connection and try again.", false);

    struct Case
    {
        const char* name;
        RawHttpServer::Script script;
        double timeout;
        std::optional<OpenAIFailure> failure;
    };

    // Just at the limit passes and one more byte fails. Both rows answer with 500, which shows
    // that the size decides and that an error status alone is no failure at this level.
    const std::string exact(responseLimit, 'x');
    // In the announced length row the server sends only the header and then holds. The size
    // failure must therefore come from the header, as waiting for the body would end in the
    // time-out and a network failure.
    const Case cases[] = {
        {"a body of exactly the limit", {RawHttpServer::send(RawHttpServer::answer(500, exact))}, 20, std::nullopt},
        {"a body one byte over the limit, whatever the status",
         {RawHttpServer::send(RawHttpServer::answer(500, exact + "x"))},
         20,
         tooLarge},
        {"an announced length over the limit",
         {RawHttpServer::send(RawHttpServer::head(200, {{"Content-Length", std::to_string(responseLimit + 1)}})),
          RawHttpServer::hold()},
         20,
         tooLarge},
        {"a reset connection", {RawHttpServer::reset()}, 20, network},
        // The HTTP client's time-out is a network failure for OpenAI.
        {"no answer within the time-out", {RawHttpServer::hold()}, 0.3, network},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A new server and transport for each row keep a held or reset connection from affecting
        // the next one.
        RawHttpServer server;
        server.play(row.script);
        OpenAIHTTPTransport transport(baseOf(server.baseURL()));
        EXPECT_EQ(failureOf(transport, "responses", std::string("{}"), row.timeout), row.failure);
    }
    // Here the connection is refused outright, before any HTTP is spoken, and it ends in the same
    // network failure as a reset.
    OpenAIHTTPTransport refused(QUrl(QStringLiteral("http://127.0.0.1:%1/v1/").arg(RawHttpServer::refusedPort())));
    EXPECT_EQ(failureOf(refused, "models", std::nullopt), network);
}

TEST_F(OpenAITransportTest, cancellingTheReadGivesTheCancellationNotANetworkFailure)
{
    RawHttpServer server;
    server.play({RawHttpServer::hold()});
    OpenAIHTTPTransport transport(baseOf(server.baseURL()));
    std::stop_source stop;
    auto task = transport.send("responses", std::string("{}"), "sk-test", responseLimit, 20, stop.get_token());
    // The stop has to come while the reply is pending. Aborting a pending reply looks much like a
    // lost connection, and the test makes sure that it surfaces as the cancellation.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    stop.request_stop();
    EXPECT_THROW(waitBounded(std::move(task)), CancelledError);
}

} // namespace
