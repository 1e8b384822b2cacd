/*
 * Keeps the values that the store's parts share and announces their changes. A setter checks the
 * thread, stores the value and only then emits, so a slot already reads the new value. Directly
 * connected slots run inside the setter and may call back into this object before it returns. The
 * settled callback stands apart from the signals and is called only through
 * notifyExecutionSettled.
 */
#include "StepsStoreState.h"

#include "MainThread.h"
#include "Observable.h"
#include "StepsDraft.h"
#include "StepsSession.h"

namespace tavlen {

namespace {

// Keeps the entries of the given monitors; whether anything was dropped.
template <class Value> bool retainKeys(std::map<Uuid, Value>& map, const std::set<Uuid>& monitorIDs)
{
    // With entries for A, B and C and the set {A, D}, B and C are dropped and the result is true;
    // D gets no entry.
    return std::erase_if(map, [&](const auto& entry) { return !monitorIDs.contains(entry.first); }) > 0;
}

} // namespace

StepsStoreState::StepsStoreState(QObject* parent)
    : QObject(parent)
{}

std::shared_ptr<StepsSession> StepsStoreState::session(const Uuid& monitorID) const
{
    // Uses find because operator[] would add an empty entry for an unknown monitor. The returned
    // pointer keeps the session alive even if it is replaced meanwhile.
    const auto found = m_sessions.find(monitorID);
    return found == m_sessions.end() ? nullptr : found->second;
}

bool StepsStoreState::isRetained(const Uuid& monitorID) const
{
    // An absent set and an empty one are opposites: absent retains every monitor, empty retains
    // none.
    return !m_retainedMonitorIDs || m_retainedMonitorIDs->contains(monitorID);
}

void StepsStoreState::setSessions(Sessions sessions)
{
    Q_ASSERT(isMainThread());
    // Sessions that nothing else holds are destroyed here, before the signal is emitted.
    m_sessions = std::move(sessions);
    Q_EMIT sessionsChanged();
}

void StepsStoreState::setSession(const Uuid& monitorID, std::shared_ptr<StepsSession> session)
{
    Q_ASSERT(isMainThread());
    m_sessions.insert_or_assign(monitorID, std::move(session));
    Q_EMIT sessionsChanged();
}

void StepsStoreState::advanceSavedStepsRevision()
{
    Q_ASSERT(isMainThread());
    ++m_savedStepsRevision;
    Q_EMIT savedStepsRevisionChanged();
}

void StepsStoreState::setLatestExecution(const Uuid& monitorID,
                                         const Uuid& executionID,
                                         MonitorCheckOutcome outcome,
                                         std::int64_t completedAtMilliseconds)
{
    Q_ASSERT(isMainThread());
    // Each map is announced right after its own change. A slot on the id signal therefore sees the
    // new id beside the previous outcome and time; all three belong to the same execution only
    // from the last signal on.
    m_latestIDs.insert_or_assign(monitorID, executionID);
    Q_EMIT latestExecutionIDsChanged();
    m_latestOutcomes.insert_or_assign(monitorID, outcome);
    Q_EMIT latestExecutionOutcomesChanged();
    m_latestCompletedAt.insert_or_assign(monitorID, completedAtMilliseconds);
    Q_EMIT latestExecutionCompletedAtMillisecondsChanged();
}

void StepsStoreState::eraseLatestExecution(const Uuid& monitorID)
{
    Q_ASSERT(isMainThread());
    // A monitor without a recorded execution has nothing to erase, so no signal is emitted.
    if (m_latestIDs.erase(monitorID) > 0) {
        Q_EMIT latestExecutionIDsChanged();
    }
    if (m_latestOutcomes.erase(monitorID) > 0) {
        Q_EMIT latestExecutionOutcomesChanged();
    }
    if (m_latestCompletedAt.erase(monitorID) > 0) {
        Q_EMIT latestExecutionCompletedAtMillisecondsChanged();
    }
}

void StepsStoreState::retainLatestExecutions(const std::set<Uuid>& monitorIDs)
{
    Q_ASSERT(isMainThread());
    // The ids go last here, while eraseLatestExecution starts with them, so no one signal marks
    // the end of both.
    if (retainKeys(m_latestOutcomes, monitorIDs)) {
        Q_EMIT latestExecutionOutcomesChanged();
    }
    if (retainKeys(m_latestCompletedAt, monitorIDs)) {
        Q_EMIT latestExecutionCompletedAtMillisecondsChanged();
    }
    if (retainKeys(m_latestIDs, monitorIDs)) {
        Q_EMIT latestExecutionIDsChanged();
    }
}

void StepsStoreState::setCancellingMonitorID(std::optional<Uuid> monitorID)
{
    Q_ASSERT(isMainThread());
    // A second request to cancel the same monitor changes nothing and emits nothing.
    if (assignIfChanged(m_cancellingMonitorID, monitorID)) {
        Q_EMIT cancellingMonitorIDChanged();
    }
}

// Takes the whole set: to add or remove one monitor, pass a changed copy of deletingMonitors().
void StepsStoreState::setDeletingMonitors(std::set<Uuid> monitorIDs)
{
    Q_ASSERT(isMainThread());
    if (assignIfChanged(m_deletingMonitors, monitorIDs)) {
        Q_EMIT deletingMonitorsChanged();
    }
}

// The active monitor, origin, draft and operation id are set by separate calls, so a slot on one
// of them may run before the others have followed.
void StepsStoreState::setActiveMonitorID(std::optional<Uuid> monitorID)
{
    Q_ASSERT(isMainThread());
    if (assignIfChanged(m_activeMonitorID, monitorID)) {
        Q_EMIT activeMonitorIDChanged();
    }
}

void StepsStoreState::setActiveOrigin(std::optional<StepsExecutionOrigin> origin)
{
    Q_ASSERT(isMainThread());
    if (assignIfChanged(m_activeOrigin, origin)) {
        Q_EMIT activeOriginChanged();
    }
}

void StepsStoreState::setModels(std::optional<ConfiguredModels> models)
{
    Q_ASSERT(isMainThread());
    // A std::function cannot be compared with another, so every assignment has to count as a
    // change.
    m_models = std::move(models);
    Q_EMIT modelsChanged();
}

void StepsStoreState::setActiveDraft(std::shared_ptr<StepsDraft> draft)
{
    Q_ASSERT(isMainThread());
    m_activeDraft = std::move(draft);
    Q_EMIT activeDraftChanged();
}

// Drops nothing by itself: sessions and latest executions of other monitors stay until they are
// removed through their own setters.
void StepsStoreState::setRetainedMonitorIDs(std::optional<std::set<Uuid>> monitorIDs)
{
    Q_ASSERT(isMainThread());
    if (assignIfChanged(m_retainedMonitorIDs, monitorIDs)) {
        Q_EMIT retainedMonitorIDsChanged();
    }
}

void StepsStoreState::setOperationID(std::optional<Uuid> operationID)
{
    Q_ASSERT(isMainThread());
    if (assignIfChanged(m_operationID, operationID)) {
        Q_EMIT operationIDChanged();
    }
}

void StepsStoreState::setIsNavigating(bool isNavigating)
{
    Q_ASSERT(isMainThread());
    if (assignIfChanged(m_isNavigating, isNavigating)) {
        Q_EMIT isNavigatingChanged();
    }
}

void StepsStoreState::setTestRefusal(std::optional<StepsTestRefusal> refusal)
{
    Q_ASSERT(isMainThread());
    // Refusals are equal when monitor, step and reason all match, so repeating the same refused
    // test emits nothing and the store's connections for it stay as they are.
    if (assignIfChanged(m_testRefusal, std::move(refusal))) {
        Q_EMIT testRefusalChanged();
    }
}

void StepsStoreState::notifyExecutionSettled() const
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (onExecutionSettled) {
        // A copy: the handler may replace itself.
        const std::function<void()> settled = onExecutionSettled;
        // A handler installed during this call is first used at the next notification.
        settled();
    }
}

} // namespace tavlen
