/*
 * Lists a provider's models in a cancellable coroutine and turns the outcome into observable
 * state. Setters and sheet events go through reset, which raises the generation, cancels the
 * running load and clears the results; refresh then starts a load that carries the new generation.
 * When the load resumes, it publishes models, a missing key or an error only if that generation is
 * still current. All state changes pass through small setters that signal real changes only, so
 * repeated resets stay silent.
 */
#include "ModelDiscovery.h"

#include "CancelledError.h"
#include "MainThread.h"
#include "ModelText.h"
#include "MonitorStoreError.h"
#include "Observable.h"
#include "OpenAIFailure.h"
#include "OpenAIModelListing.h"
#include "ProviderFailure.h"
#include "ProviderKeyError.h"
#include "ProvidersLog.h"
#include "StorageMessages.h"
#include "TransportText.h"
#include "Utf8.h"

#include <QPointer>

#include <algorithm>

namespace tavlen {

namespace {

// The provider's models, or nothing when no API key is saved. Holds what it uses, so it may outlive the discovery.
QCoro::Task<std::optional<std::vector<ModelSelection>>>
listProviderModels(std::shared_ptr<ProviderKeyStore> keyStore,
                   std::shared_ptr<const CloudModelClient> cloud,
                   std::shared_ptr<const OllamaClient> ollama,
                   std::shared_ptr<OpenAITransport> openAI,
                   ModelSelection::Provider provider,
                   std::string host,
                   std::stop_token stop)
{
    // Ollama needs no key, so this branch never yields nullopt; an empty listing still counts as
    // connected and shows as "no models" in the status.
    if (provider == ModelSelection::Provider::ollama) {
        auto listing = ollama->listModels(std::move(host), stop);
        const std::vector<DiscoveredModel> listed = co_await std::move(listing);
        std::vector<ModelSelection> models;
        models.reserve(listed.size());
        for (const DiscoveredModel& model : listed) {
            models.push_back(model.selection);
        }
        co_return models;
    }
    if (!keyStore) {
        co_return std::nullopt;
    }
    auto reading = keyStore->apiKey();
    std::optional<std::string> apiKey = co_await std::move(reading);
    if (!apiKey) {
        co_return std::nullopt;
    }
    // The stop may have come while the key was being read; checking here keeps an abandoned load
    // from sending its request.
    if (stop.stop_requested()) {
        throw CancelledError();
    }
    if (provider == ModelSelection::Provider::openAI) {
        auto listing = listOpenAIModels(*openAI, std::move(*apiKey), stop);
        co_return co_await std::move(listing);
    }
    auto listing = cloud->listModels(provider, std::move(*apiKey), stop);
    co_return co_await std::move(listing);
}

// Ollama has a complete sentence of its own; for the others the provider's label is put in front
// of a shared ending.
std::string listingTimeoutSentence(ModelSelection::Provider provider)
{
    if (provider == ModelSelection::Provider::ollama) {
        return std::string(provider_text::discoveryOllamaTimeout);
    }
    return ModelSelection::label(provider) + std::string(provider_text::discoveryTimeoutEnd);
}

} // namespace

ModelDiscovery::ModelDiscovery(KeyStores keyStores,
                               std::shared_ptr<const CloudModelClient> cloud,
                               std::shared_ptr<const OllamaClient> ollama,
                               std::shared_ptr<OpenAITransport> openAI)
    : m_keyStores(std::move(keyStores))
    , m_cloud(std::move(cloud))
    , m_ollama(std::move(ollama))
    , m_openAI(std::move(openAI))
    , m_host(storage_messages::defaultOllamaHost)
{}

std::optional<ModelSelection> ModelDiscovery::selection() const
{
    // A pick can be set before its model is listed, or name one that is not listed; both give
    // nothing, so callers only get a selection taken from m_models.
    if (!m_connected || m_isConnecting || !m_selectedModelIdentifier) {
        return std::nullopt;
    }
    const auto found = std::find_if(m_models.begin(), m_models.end(), [this](const ModelSelection& model) {
        return textEqual(model.modelIdentifier, *m_selectedModelIdentifier);
    });
    return found == m_models.end() ? std::nullopt : std::optional<ModelSelection>(*found);
}

std::string ModelDiscovery::statusText() const
{
    // The order matters: loadModels sets the missing key while still connecting, and this test
    // coming first shows it at once. An error is looked at last, when neither connecting nor
    // connected holds.
    if (m_needsAPIKey) {
        return std::string(provider_text::cloudMissingKeyStart) + ModelSelection::label(m_provider) +
               std::string(provider_text::discoveryMissingKeyEnd);
    }
    if (m_isConnecting) {
        return std::string(provider_text::discoveryConnecting);
    }
    if (m_connected) {
        return std::string(m_models.empty() ? provider_text::discoveryNoModels : provider_text::discoveryConnected);
    }
    return std::string(m_error ? provider_text::discoveryFailed : provider_text::discoveryNotConnected);
}

void ModelDiscovery::setProvider(Provider provider)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    if (provider == m_provider) {
        return;
    }
    // Assigned before the reset and refresh, since refresh reads m_provider for the new load.
    // Listeners to this signal still see the previous provider's models, which reset clears next.
    m_provider = provider;
    Q_EMIT providerChanged();
    reset();
    if (provider != Provider::ollama) {
        // Resets a second time, so the generation moves on by two, for example from 4 to 6. Only
        // inequality is tested, so gaps do no harm.
        refresh();
    }
}

void ModelDiscovery::setHost(const std::string& host)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    if (assignIfChanged(m_host, host)) {
        Q_EMIT hostChanged();
        reset();
    }
}

void ModelDiscovery::setSelectedModelIdentifier(const std::optional<std::string>& identifier)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    if (assignIfChanged(m_selectedModelIdentifier, identifier)) {
        Q_EMIT selectedModelIdentifierChanged();
    }
}

void ModelDiscovery::reset()
{
    TAVLEN_ASSERT_MAIN_THREAD();
    // Raised before cancelling, so that a load resumed by the cancellation already finds itself
    // outdated and leaves the cleared state alone.
    ++m_generation;
    if (m_task) {
        m_task->cancel();
        m_task.reset();
    }
    setModels({});
    setSelectedModelIdentifier(std::nullopt);
    setIsConnecting(false);
    setConnected(false);
    setNeedsAPIKey(false);
    setError(std::nullopt);
}

void ModelDiscovery::refresh()
{
    TAVLEN_ASSERT_MAIN_THREAD();
    if (!m_isPresented) {
        return;
    }
    // Must come before the generation is captured below: a load holding the earlier number would
    // be dropped as outdated, leaving the sheet connecting forever. It also clears the picked
    // model.
    reset();
    setIsConnecting(true);
    // The lambda only calls loadModels, which takes its arguments by value; the coroutine thus
    // keeps its own copies, and later changes to the provider or host do not reach a running load.
    auto body = [this, generation = m_generation, provider = m_provider, host = m_host](
                    std::stop_token stop) -> QCoro::Task<void> { return loadModels(generation, provider, host, stop); };
    // A load that finished before its handle was made (one that never suspended) has already cleared the task.
    TaskHandle<void> task(*this, std::move(body));
    // Storing a finished handle would leave m_task set with no load left to clear it.
    if (!task.isFinished()) {
        m_task = std::move(task);
    }
}

void ModelDiscovery::appear()
{
    TAVLEN_ASSERT_MAIN_THREAD();
    m_isPresented = true;
    reset();
    if (m_provider != Provider::ollama) {
        refresh();
    }
}

void ModelDiscovery::disappear()
{
    TAVLEN_ASSERT_MAIN_THREAD();
    m_isPresented = false;
    reset();
}

QCoro::Task<void>
ModelDiscovery::loadModels(std::uint64_t generation, Provider provider, std::string host, std::stop_token stop)
{
    // The discovery may go away while the load waits; it is touched only through this guard.
    const QPointer<ModelDiscovery> self(this);
    const auto keyStore = m_keyStores.find(provider);
    std::optional<std::vector<ModelSelection>> models;
    // Kept instead of handled in the catch, so that success and failure both pass the one check
    // for an outdated load below.
    std::exception_ptr failure;
    try {
        auto listing = listProviderModels(keyStore == m_keyStores.end() ? nullptr : keyStore->second,
                                          m_cloud,
                                          m_ollama,
                                          m_openAI,
                                          provider,
                                          std::move(host),
                                          stop);
        models = co_await std::move(listing);
        // A listing that completed despite a stop request is discarded as cancelled.
        if (models && stop.stop_requested()) {
            throw CancelledError();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The guard is tested first, as m_generation cannot be read once the object is gone. An
    // outdated load also leaves m_task alone, which may by now hold a newer load.
    if (!self || m_generation != generation) {
        co_return;
    }
    if (failure) {
        showFailure(failure);
    } else if (!models) {
        setNeedsAPIKey(true);
    } else {
        setModels(*models);
        setConnected(true);
    }
    // Cleared after the results are in place: selection() gives nothing while connecting, so it
    // cannot match against a half-published outcome.
    setIsConnecting(false);
    m_task.reset();
}

// Rethrows the stored exception to sort it by type. The specific handlers stand before
// std::exception, which would otherwise catch those derived from it first. A cancellation sets no
// error, so the status falls back to not connected.
void ModelDiscovery::showFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CancelledError&) {
    } catch (const ProviderFailure& providerFailure) {
        // m_provider is still the provider that was listed, because changing it resets and an
        // outdated load never gets here.
        setError(providerFailure.code() == provider_code::executionTimeout ? listingTimeoutSentence(m_provider)
                                                                           : providerFailure.message());
    } catch (const OpenAIFailure& openAIFailure) {
        setError(openAIFailure.code() == provider_code::executionTimeout ? listingTimeoutSentence(m_provider)
                                                                         : openAIFailure.message());
    } catch (const MonitorStoreError& storeError) {
        setError(storeError.errorDescription());
    } catch (const ProviderKeyError& keyError) {
        setError(std::string(keyError.what()));
    } catch (const std::exception& other) {
        // The raw text goes to the log only; the sheet shows a general sentence.
        qCWarning(providersLog, "Listing %s models failed: %s", ModelSelection::label(m_provider), other.what());
        setError(std::string(provider_text::discoveryUnknownFailure));
    } catch (...) {
        qCWarning(providersLog, "Listing %s models failed with an unknown error", ModelSelection::label(m_provider));
        setError(std::string(provider_text::discoveryUnknownFailure));
    }
}

// Compares with modelSelectionsEqual, so a list equal by that measure neither replaces the stored
// one nor signals.
void ModelDiscovery::setModels(const std::vector<ModelSelection>& models)
{
    if (assignIfChanged(m_models, models, modelSelectionsEqual)) {
        Q_EMIT modelsChanged();
    }
}

void ModelDiscovery::setIsConnecting(bool value)
{
    if (assignIfChanged(m_isConnecting, value)) {
        Q_EMIT isConnectingChanged();
    }
}

void ModelDiscovery::setConnected(bool value)
{
    if (assignIfChanged(m_connected, value)) {
        Q_EMIT connectedChanged();
    }
}

void ModelDiscovery::setNeedsAPIKey(bool value)
{
    if (assignIfChanged(m_needsAPIKey, value)) {
        Q_EMIT needsAPIKeyChanged();
    }
}

void ModelDiscovery::setError(const std::optional<std::string>& error)
{
    if (assignIfChanged(m_error, error)) {
        Q_EMIT errorChanged();
    }
}

} // namespace tavlen
