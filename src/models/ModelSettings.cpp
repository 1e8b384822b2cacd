/*
 * Keeps an in-memory registry in step with the repository. Loads go through runLoad and changes
 * through runChange; both await the repository, then publish either the new registry or an error
 * sentence, and lower their flag last. The flags and m_load serve as the lock between the two,
 * tested and set on the main thread with no suspension in between. The object may be destroyed
 * while either coroutine is suspended, so both check a QPointer before touching members again.
 */
#include "ModelSettings.h"

#include "MainThread.h"
#include "MonitorStoreError.h"
#include "Observable.h"
#include "ProvidersLog.h"

#include <QPointer>

namespace tavlen {

// Without an initial registry the loading flag is up although no read exists yet, so changes are
// refused until a load has ended. That is why load() tests m_load and not the flag to decide
// whether to start a read.
ModelSettings::ModelSettings(std::shared_ptr<ModelRepository> repository,
                             std::unique_ptr<ModelDiscovery> discovery,
                             std::optional<ModelRegistry> initial)
    : m_repository(std::move(repository))
    , m_discovery(std::move(discovery))
    , m_registry(initial.value_or(ModelRegistry()))
    , m_isLoading(!initial)
{}

QCoro::Task<void> ModelSettings::load(std::stop_token token)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    if (!m_load) {
        if (m_isSaving) {
            co_return;
        }
        // Raised before the task is made: a read that ends without suspending lowers it again
        // during construction, and raising it afterwards would leave it up.
        setIsLoading(true);
        setError(std::nullopt);
        TaskHandle<void> reading(*this, [this](std::stop_token stop) { return runLoad(stop); });
        // A read that finished without suspending has published its outcome already.
        if (reading.isFinished()) {
            co_return;
        }
        // Reached only while runLoad is suspended, so its m_load.reset() is still to come. A
        // finished handle stored here would stay, and later loads would wait on it instead of
        // reading.
        m_load = std::move(reading);
    }
    // A copy: the load drops its own handle when it ends.
    const TaskHandle<void> running = *m_load;
    co_await running.result(token);
}

QCoro::Task<void> ModelSettings::runLoad(std::stop_token stop)
{
    const QPointer<ModelSettings> self(this);
    // Own reference, so the repository outlives the suspended read even if this object does not.
    const std::shared_ptr<ModelRepository> repository = m_repository;
    std::optional<ModelRegistry> registry;
    std::exception_ptr failure;
    try {
        auto reading = repository->registry(stop);
        registry = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (registry) {
        setRegistry(std::move(*registry));
    } else {
        showFailure(failure);
    }
    setIsLoading(false);
    m_load.reset();
}

QCoro::Task<bool> ModelSettings::add()
{
    TAVLEN_ASSERT_MAIN_THREAD();
    std::optional<ModelSelection> selection = m_discovery->selection();
    if (!selection) {
        co_return false;
    }
    // Validation sits inside the change so that what it throws is caught in runChange and shown,
    // instead of leaving add().
    auto change = [repository = m_repository, selection = std::move(*selection)]() {
        selection.validate();
        return repository->add(selection);
    };
    auto adding = runChange(std::move(change));
    co_return co_await std::move(adding);
}

QCoro::Task<bool> ModelSettings::applyChange(Change change)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    auto changing = runChange(std::move(change));
    co_return co_await std::move(changing);
}

// Nothing happens until the change is run. It captures the repository and not this object, so it
// does not depend on this object's lifetime.
ModelSettings::Change ModelSettings::setDefaultChange(Uuid modelID) const
{
    return [repository = m_repository, modelID] { return repository->setDefault(modelID); };
}

ModelSettings::Change ModelSettings::removeChange(Uuid modelID) const
{
    return [repository = m_repository, modelID] { return repository->remove(modelID); };
}

void ModelSettings::clearError()
{
    TAVLEN_ASSERT_MAIN_THREAD();
    setError(std::nullopt);
}

QCoro::Task<bool> ModelSettings::runChange(Change change)
{
    if (m_isSaving || m_isLoading) {
        co_return false;
    }
    const QPointer<ModelSettings> self(this);
    setIsSaving(true);
    setError(std::nullopt);
    std::optional<ModelRegistry> registry;
    std::exception_ptr failure;
    try {
        // Called inside the try because a change can throw before it gives a task.
        auto changing = change();
        registry = co_await std::move(changing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return false;
    }
    const bool succeeded = registry.has_value();
    if (succeeded) {
        setRegistry(std::move(*registry));
    } else {
        showFailure(failure);
    }
    setIsSaving(false);
    co_return succeeded;
}

// Rethrows to sort the failure by type. It must not be null: callers come here only without a
// registry, which means their try block threw.
void ModelSettings::showFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const MonitorStoreError& error) {
        setError(error.errorDescription());
    } catch (const std::exception& other) {
        qCWarning(providersLog, "Configured models: unexpected failure: %s", other.what());
        setError(MonitorStoreError::from(failure).errorDescription());
    } catch (...) {
        qCWarning(providersLog, "Configured models: unexpected failure of an unknown kind");
        setError(MonitorStoreError::from(failure).errorDescription());
    }
}

void ModelSettings::setRegistry(ModelRegistry registry)
{
    m_registry = std::move(registry);
    Q_EMIT registryChanged();
}

void ModelSettings::setIsLoading(bool value)
{
    if (assignIfChanged(m_isLoading, value)) {
        Q_EMIT isLoadingChanged();
    }
}

void ModelSettings::setIsSaving(bool value)
{
    if (assignIfChanged(m_isSaving, value)) {
        Q_EMIT isSavingChanged();
    }
}

void ModelSettings::setError(const std::optional<std::string>& error)
{
    if (assignIfChanged(m_error, error)) {
        Q_EMIT errorChanged();
    }
}

} // namespace tavlen
