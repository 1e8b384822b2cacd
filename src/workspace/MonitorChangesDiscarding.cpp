/*
 * Discards a monitor's unsaved edits as a coroutine: it waits for a pending reorder and save,
 * retries storage if its state is in doubt, has the steps store drop its edits and then puts the
 * draft back to its baseline. The workspace's busy flag and change activity mark the progress. The
 * workspace can be destroyed during any wait, so it is held by a QPointer and tested again after
 * each one.
 */
#include "MonitorChangesDiscarding.h"

#include "BlockingSaveError.h"
#include "MainThread.h"
#include "MonitorChangesDraft.h"
#include "MonitorWorkspace.h"
#include "StepsSession.h"
#include "WorkspaceStepsStore.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace tavlen {

namespace {

// A failed reorder or save has already put its error where it belongs; waiting only needs its end.
template <class T> QCoro::Task<void> awaitEnd(TaskHandle<T> operation)
{
    // Awaiting the result rethrows the operation's exception, which would otherwise abort the
    // discard that is merely waiting for it.
    try {
        auto waiting = operation.result();
        co_await std::move(waiting);
    } catch (...) {
    }
}

QCoro::Task<void> waitForPending(QPointer<MonitorWorkspace> self)
{
    if (std::optional<TaskHandle<void>> reorder = self ? self->reorderOperation() : std::nullopt) {
        auto waiting = awaitEnd(*reorder);
        co_await std::move(waiting);
    }
    // Read after that wait, so a save started meanwhile counts.
    if (std::optional<TaskHandle<bool>> change = self ? self->changeOperation() : std::nullopt) {
        auto waiting = awaitEnd(*change);
        co_await std::move(waiting);
    }
}

// A stale edit alone does not ask for a retry, because isStorageFailure excludes it; a session
// that needs reconciliation does.
bool needsStorageRetry(const MonitorWorkspace& workspace, const Uuid& monitorID)
{
    if (const std::shared_ptr<MonitorChangesDraft> draft = workspace.changeDraft(monitorID);
        draft && isStorageFailure(draft->saveError())) {
        return true;
    }
    const std::shared_ptr<WorkspaceStepsStore>& store = workspace.stepsStore();
    const std::shared_ptr<StepsSession> session = store ? store->session(monitorID) : nullptr;
    return session && session->needsReconciliation();
}

void resetDraft(MonitorChangesDraft& draft)
{
    draft.setName(draft.baseline());
    draft.setSchedule(draft.baselineSchedule());
    draft.setShowsScheduleValidation(false);
    // A stale edit, or a storage failure the retry left in place, stays with what was attempted.
    if (!isBlockingSaveError(draft.saveError())) {
        draft.setSaveError(std::nullopt);
        draft.setAttemptedName(std::nullopt);
        draft.setAttemptedInput(std::nullopt);
        draft.setAttemptedSchedule(std::nullopt);
        draft.setAttemptedScheduleInput(std::nullopt);
    }
}

// Both parameters are taken by value, so they live in the coroutine frame and outlast the caller's
// reference to the ID.
QCoro::Task<bool> discard(QPointer<MonitorWorkspace> self, Uuid monitorID)
{
    auto waiting = waitForPending(self);
    co_await std::move(waiting);
    // Another action may have begun during the wait. Nothing has been marked yet, so there is
    // nothing to undo.
    if (!self || self->isBusy()) {
        co_return false;
    }
    // From here on, each early return with the workspace still alive has to clear this activity
    // again.
    writableState(*self).setChangeActivity(WorkspaceChangeActivity::discardingChanges(monitorID));
    if (needsStorageRetry(*self, monitorID)) {
        auto retrying = self->retryStorage(monitorID);
        co_await std::move(retrying);
        if (!self) {
            co_return false;
        }
        if (needsStorageRetry(*self, monitorID)) {
            writableState(*self).setChangeActivity(std::nullopt);
            co_return false;
        }
    }
    // Checked a second time because the retry may have suspended and let another action start.
    if (self->isBusy()) {
        writableState(*self).setChangeActivity(std::nullopt);
        co_return false;
    }
    writableState(*self).setIsBusy(true);
    // A copy of the pointer, not a reference, keeps the store alive while its discard is awaited,
    // even if the workspace goes away.
    if (const std::shared_ptr<WorkspaceStepsStore> store = self->stepsStore()) {
        auto discarding = store->discardChanges(monitorID);
        co_await std::move(discarding);
        if (!self) {
            co_return false;
        }
    }
    // Looked up only after the wait, so the reset applies to the draft the workspace holds now.
    if (const std::shared_ptr<MonitorChangesDraft> draft = self->changeDraft(monitorID)) {
        resetDraft(*draft);
    }
    writableState(*self).setIsBusy(false);
    writableState(*self).setChangeActivity(std::nullopt);
    co_return true;
}

} // namespace

// Not a coroutine itself, so the thread check runs at the call.
QCoro::Task<bool> MonitorChangesDiscarding::discardChanges(const Uuid& monitorID)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    return discard(QPointer<MonitorWorkspace>(&m_workspace), monitorID);
}

QCoro::Task<void> MonitorChangesDiscarding::waitForPendingOperations()
{
    TAVLEN_ASSERT_MAIN_THREAD();
    return waitForPending(QPointer<MonitorWorkspace>(&m_workspace));
}

} // namespace tavlen
