/*
 * Carries out one reading from request to decoded values. The request is validated, the key and
 * page evidence are prepared, and the body is built within the size limit; only then is anything
 * sent. Usage reports follow a fixed order: sent, then either not billed or the token usage, if
 * one of these is known. They come before the readings are decoded, so an answer that turns out to
 * be useless is still accounted for.
 */
#include "OpenAIReadingService.h"

#include "FailureDescription.h"
#include "OpenAIFailure.h"
#include "OpenAIReadingAnswer.h"
#include "OpenAIReadingRequest.h"
#include "OpenAIResponseCheck.h"
#include "PreparedPageEvidence.h"
#include "ProviderFailure.h"
#include "ProvidersLog.h"
#include "ReadingFailure.h"
#include "ReadingRequestSupport.h"
#include "ReadingTools.h"
#include "ReadingValidation.h"
#include "TransportText.h"

namespace tavlen {

OpenAIReadingService::OpenAIReadingService(std::shared_ptr<ProviderKeyStore> keyStore,
                                           std::shared_ptr<OpenAITransport> transport,
                                           OpenAIReadingLimits limits,
                                           const TimeSource& time)
    : m_keyStore(std::move(keyStore))
    , m_transport(std::move(transport))
    , m_limits(limits)
    , m_time(&time)
{}

QCoro::Task<std::vector<Reading>>
OpenAIReadingService::read(ReadingRequest request, UsageCallback onUsage, std::stop_token stop)
{
    // Checked first, so a selection meant for another provider never leads to a key lookup.
    if (request.selection.provider != ModelSelection::Provider::openAI) {
        throw OpenAIFailure(provider_code::unsupportedProvider, provider_text::openAIUnsupportedProvider, false);
    }
    request.selection.validate();
    validateReadingFields(request.fields);
    // Only the screenshot is moved out of the request. The selection, fields and time-out are
    // still needed below.
    auto preparing = prepareKeyedRead(m_keyStore,
                                      ReadingFailure(provider_text::openAIMissingKey),
                                      std::move(request.screenshot),
                                      request.region,
                                      stop);
    const KeyedReadInputs inputs = co_await std::move(preparing);
    // These references point into inputs, which lives in the coroutine frame and so stays valid
    // across the later suspension.
    const PreparedPageEvidence& evidence = inputs.evidence;
    const std::string& apiKey = inputs.apiKey;

    const std::string fieldList = readingFieldListJSON(request.fields);
    // Everything but the evidence is fixed, so encodeReadingBody can produce the body with
    // different evidence to meet the byte limit.
    const auto build = [&](std::string_view evidenceJSON) {
        return openAIReadingRequestBody(request.selection.modelIdentifier,
                                        request.fields,
                                        fieldList,
                                        evidence.png,
                                        evidenceJSON,
                                        m_limits.outputTokens);
    };
    std::optional<std::string> body = encodeReadingBody(build, evidence.treeJSON, m_limits.requestBytes);
    if (!body) {
        throw OpenAIFailure::requestTooLarge();
    }
    // Reported before the send, so a request that fails on the way still counts as sent unless the
    // failure is known to be unbilled.
    onUsage(ModelRequestReport::requestSent());
    const std::chrono::nanoseconds start = m_time->now(TimeSource::Clock::bootTime);
    std::string answer;
    try {
        auto sending = m_transport->send("responses",
                                         std::move(body),
                                         apiKey,
                                         m_limits.responseBytes,
                                         static_cast<double>(request.timeoutSeconds),
                                         stop);
        OpenAIHTTPResponse response = co_await std::move(sending);
        // Stays inside the try so that a failure made from the HTTP status can be reported as
        // unbilled too, just like one from the transport.
        answer = checkOpenAIResponse(m_limits.responseBytes, response.status, std::move(response.body));
    } catch (const OpenAIFailure& failure) {
        if (failure.knownUnbilled()) {
            onUsage(ModelRequestReport::requestNotBilled());
        }
        throw;
    }

    try {
        const ProviderJSON parsed = ProviderJSON::parse(answer);
        if (std::optional<ModelUsage> usage = openAIUsage(parsed.member("usage"))) {
            // Measured from just before the send, so preparing the evidence and the body is not
            // included.
            usage->durationSeconds = secondsSince(*m_time, start);
            if (const std::optional<ProviderJSON> model = parsed.member("model"); model && model->asString()) {
                usage->reportedModel = *model->asString();
            }
            onUsage(ModelRequestReport::usage(std::move(*usage)));
        }
    } catch (const ProviderFailure&) {
        // Without readable usage the request stays counted as sent; the readings below fail on the same body.
    }
    // A stop that arrives with the answer takes effect only after the usage has been reported. It
    // is outside the try below, which would turn the cancellation into invalidReadings.
    throwIfStopped(stop);
    try {
        co_return openAIReadings(answer, request.fields);
    } catch (const ReadingFailure&) {
        // Passed on as it is, because it may carry the sentence the model reported. Anything else,
        // such as a parse failure, is logged and becomes invalidReadings.
        throw;
    } catch (...) {
        qCWarning(providersLog) << "decoding the provider's readings failed:"
                                << describeFailure(std::current_exception()).c_str();
        throw ReadingFailure::invalidReadings();
    }
}

} // namespace tavlen
