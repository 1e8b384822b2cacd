/*
 * Carries a confirmed delete from the guard to the clean-up. deleteMonitor checks the workspace's
 * state and takes its busy flag, runDelete waits for the steps store and then for the repository,
 * and forget clears what the workspace still holds in memory. The flag is given back on both
 * endings that still find a workspace. Once the wait for the steps store is over, the store is
 * told of the end of the deletion on success, on failure and when the workspace is gone.
 */
#include "MonitorDeletion.h"

#include "MainThread.h"
#include "MonitorChangesDraft.h"
#include "MonitorRepository.h"
#include "MonitorWorkspace.h"
#include "WorkspaceFailureRule.h"
#include "WorkspaceLog.h"
#include "WorkspaceStepsStore.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <memory>
#include <set>

namespace tavlen {

namespace {

// Drops the deleted monitor from everything the workspace keeps of it.
void forget(MonitorWorkspace& workspace, WorkspaceStepsStore* store, const Uuid& monitorID)
{
    std::vector<Monitor> monitors = workspace.monitors();
    const auto listed = std::find_if(
        monitors.begin(), monitors.end(), [&monitorID](const Monitor& monitor) { return monitor.id == monitorID; });
    if (listed == monitors.end()) {
        return;
    }
    // Taken before the erase, because the new selection is chosen by this position further down.
    const auto index = static_cast<std::size_t>(listed - monitors.begin());
    monitors.erase(listed);
    writableState(workspace).setMonitorsChangedInPlace(monitors);
    workspace.renewSummaryRequest();
    MonitorWorkspace::SidebarSummaries summaries = workspace.sidebarSummaries();
    summaries.erase(monitorID);
    writableState(workspace).setSidebarSummaries(std::move(summaries));
    // Drops the monitor's draft (its unsaved edits go with it) and its chart range; the others stay as they are.
    workspace.syncChangeDrafts(monitors, false);
    if (store) {
        std::set<Uuid> remaining;
        for (const Monitor& monitor : monitors) {
            remaining.insert(monitor.id);
        }
        store->retainMonitors(remaining);
    }
    workspace.notifySchedulesChanged();
    if (workspace.selection() == monitorID) {
        // Selects the monitor that moved into the freed place, or else the new last one. With A,
        // B, C listed, deleting B (index 1) selects C; deleting C (index 2) is capped to 1 and
        // selects B.
        writableState(workspace).setSelection(
            monitors.empty() ? std::nullopt : std::optional(monitors[std::min(index, monitors.size() - 1)].id));
    }
}

QCoro::Task<void> runDelete(QPointer<MonitorWorkspace> self, Uuid monitorID)
{
    // Held for the whole task: the workspace can be destroyed during a wait, and the store must
    // still hear that the deletion ended.
    const std::shared_ptr<MonitorRepository> repository = self->sharedRepository();
    const std::shared_ptr<WorkspaceStepsStore> store = self->stepsStore();
    if (store) {
        auto settling = store->beginDeletingMonitor(monitorID);
        co_await std::move(settling);
    }
    std::exception_ptr failure;
    // If the workspace went away while the store settled, the row is not deleted.
    if (self) {
        try {
            auto deleting = repository->deleteMonitor(monitorID);
            co_await std::move(deleting);
        } catch (...) {
            // Kept for later, so that the check for a gone workspace comes first for success and
            // failure alike.
            failure = std::current_exception();
        }
    }
    if (!self) {
        if (store) {
            store->endDeletingMonitor(monitorID);
        }
        co_return;
    }
    if (failure) {
        const MonitorStoreError error = MonitorStoreError::from(failure);
        qCWarning(workspaceLog) << "Deleting a monitor failed:" << error.what();
        if (store) {
            store->endDeletingMonitor(monitorID);
        }
        self->setActionError(error);
        applyWorkspaceFailureRule(*self, error);
        writableState(*self).setIsBusy(false);
        co_return;
    }
    forget(*self, store.get(), monitorID);
    if (store) {
        store->endDeletingMonitor(monitorID);
    }
    writableState(*self).setIsBusy(false);
}

} // namespace

void MonitorDeletion::deleteMonitor(const Uuid& monitorID)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    if (!m_workspace.loadState().isReady() || m_workspace.isBusy() || m_workspace.editor()) {
        return;
    }
    m_workspace.setDeletionCandidate(std::nullopt);
    // Set before the task is created, so a second call returns at the guard until runDelete clears
    // the flag.
    writableState(m_workspace).setIsBusy(true);
    m_workspace.setOperation(TaskHandle<void>([self = QPointer<MonitorWorkspace>(&m_workspace),
                                               monitorID](std::stop_token) { return runDelete(self, monitorID); }));
}

} // namespace tavlen
