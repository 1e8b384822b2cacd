/*
 * Looks up, saves and removes one provider's key, one operation at a time. refresh, save and
 * remove set m_activity, then give startOperation the store call and a success step. Its coroutine
 * awaits the call, applies the outcome and ends in finishOperation, which clears m_activity and
 * may start a refresh that appear() had to put off. m_activity is the lock that these entry points
 * test; m_operation only holds the handle.
 */
#include "ProviderKeySettings.h"

#include "FailureDescription.h"
#include "MainThread.h"
#include "Observable.h"
#include "ProviderKeyRule.h"
#include "ProvidersLog.h"

#include <QPointer>

namespace tavlen {

ProviderKeySettings::ProviderKeySettings(ModelSelection::Provider provider, std::shared_ptr<ProviderKeyStore> store)
    : m_provider(provider)
    , m_store(std::move(store))
{}

void ProviderKeySettings::setDraft(const std::string& draft)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    if (assignIfChanged(m_draft, draft)) {
        setError(std::nullopt);
        Q_EMIT draftChanged();
    }
}

void ProviderKeySettings::appear()
{
    TAVLEN_ASSERT_MAIN_THREAD();
    m_isVisible = true;
    if (!m_activity) {
        refresh();
    } else {
        // refresh() would return at once while an operation runs, so the wish is noted for
        // finishOperation.
        m_needsRefresh = true;
    }
}

void ProviderKeySettings::disappear()
{
    TAVLEN_ASSERT_MAIN_THREAD();
    m_isVisible = false;
    setDraft(std::string());
    // Needed besides setDraft, which leaves the error alone when the draft is already empty.
    setError(std::nullopt);
}

void ProviderKeySettings::refresh()
{
    TAVLEN_ASSERT_MAIN_THREAD();
    if (m_activity) {
        return;
    }
    // Unknown during the lookup, and still unknown if it fails; save() and remove() are refused in
    // that state.
    setHasSavedKey(std::nullopt);
    setError(std::nullopt);
    setActivity(Activity::loading);
    // Carries the answer from the work to the success step, which are separate closures.
    auto saved = std::make_shared<bool>(false);
    startOperation([store = m_store, saved]() -> QCoro::Task<void> { *saved = co_await store->hasKey(); },
                   [this, saved] { setHasSavedKey(*saved); },
                   true);
}

void ProviderKeySettings::save()
{
    TAVLEN_ASSERT_MAIN_THREAD();
    // Tests that a lookup has answered, not that the answer is true: false still allows a first
    // save.
    if (!m_hasSavedKey || m_activity) {
        return;
    }
    std::string key;
    // Checked before the activity is set and the hook is called, so a refused draft leaves the
    // object idle and the hooks silent.
    try {
        key = checkedProviderKey(m_draft);
    } catch (...) {
        showError(std::current_exception());
        return;
    }
    setError(std::nullopt);
    // Set before the hook runs, so a save, removal or refresh called from the hook is ignored.
    setActivity(Activity::saving);
    if (onCredentialsWillChange) {
        onCredentialsWillChange();
    }
    startOperation([store = m_store, key]() -> QCoro::Task<void> { co_await store->save(key); },
                   [this] { finishChange(true); },
                   false);
}

void ProviderKeySettings::remove()
{
    TAVLEN_ASSERT_MAIN_THREAD();
    if (!canRemove()) {
        return;
    }
    setError(std::nullopt);
    setActivity(Activity::removing);
    if (onCredentialsWillChange) {
        onCredentialsWillChange();
    }
    if (onWillRemove) {
        onWillRemove();
    }
    startOperation([store = m_store]() -> QCoro::Task<void> { co_await store->deleteKey(); },
                   [this] { finishChange(false); },
                   false);
}

void ProviderKeySettings::startOperation(std::function<QCoro::Task<void>()> work,
                                         std::function<void()> succeeded,
                                         bool failuresAreStorage)
{
    auto body = [self = QPointer<ProviderKeySettings>(this),
                 work = std::move(work),
                 succeeded = std::move(succeeded),
                 failuresAreStorage](std::stop_token) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            co_await work();
        } catch (...) {
            failure = std::current_exception();
        }
        // The success step holds a raw this, so it may run only after this check.
        if (!self) {
            co_return;
        }
        if (!failure) {
            succeeded();
        } else {
            // A lookup passes true and shows any failure as storage; a save or removal passes
            // false, so a ProviderKeyError keeps its own kind.
            self->showError(failuresAreStorage ? std::make_exception_ptr(ProviderKeyError::storage()) : failure);
        }
        self->finishOperation();
    };
    // A previous handle is released, not cancelled: it belongs to a finished operation. A body that finished
    // before its handle was made (a store that answers without suspending) has already cleared the operation.
    TaskHandle<void> operation(std::move(body));
    if (!operation.isFinished()) {
        m_operation = std::move(operation);
    }
}

void ProviderKeySettings::finishChange(bool saved)
{
    // Runs before finishOperation, so m_activity is still set while the hook is called and a
    // refresh from there is ignored.
    setHasSavedKey(saved);
    setDraft(std::string());
    if (onCredentialsChanged) {
        onCredentialsChanged();
    }
}

void ProviderKeySettings::finishOperation()
{
    // Cleared first, because refresh() below does nothing while an activity is set.
    setActivity(std::nullopt);
    m_operation.reset();
    if (m_isVisible && m_needsRefresh) {
        // Cleared before the call: a lookup that ends without suspending re-enters this method,
        // and a flag still set would start another.
        m_needsRefresh = false;
        refresh();
    }
}

void ProviderKeySettings::showError(std::exception_ptr error)
{
    if (!m_isVisible) {
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const ProviderKeyError& keyError) {
        setError(keyError);
    } catch (...) {
        qCWarning(providersLog) << "key storage failed:" << describeFailure(error).c_str();
        setError(ProviderKeyError::storage());
    }
}

// Nothing and false are different values, so a lookup that finds no key is still signalled.
void ProviderKeySettings::setHasSavedKey(std::optional<bool> value)
{
    if (assignIfChanged(m_hasSavedKey, value)) {
        Q_EMIT hasSavedKeyChanged();
    }
}

void ProviderKeySettings::setActivity(std::optional<Activity> value)
{
    if (assignIfChanged(m_activity, value)) {
        Q_EMIT activityChanged();
    }
}

// Errors compare by kind, so a second save of an empty draft, with that error already shown, emits
// nothing.
void ProviderKeySettings::setError(std::optional<ProviderKeyError> value)
{
    if (assignIfChanged(m_error, value)) {
        Q_EMIT errorChanged();
    }
}

} // namespace tavlen
