/*
 * Reads the monitor list again and rebuilds the workspace's state around it in one coroutine,
 * which both public methods start with a flag telling whether the edits are dropped. The workspace
 * may be destroyed while a step is awaited, so it is held through a QPointer and checked after
 * each co_await before it is used again. The busy flag is set before the first suspension and
 * cleared after a failed read or at the very end, so a second call in between returns at once.
 */
#include "WorkspaceStorageRetry.h"

#include "MainThread.h"
#include "MonitorChangesDraft.h"
#include "MonitorListRead.h"
#include "MonitorRepository.h"
#include "MonitorWorkspace.h"
#include "StepsSession.h"
#include "WorkspaceStepsStore.h"

#include <QPointer>

#include <algorithm>
#include <memory>
#include <set>

namespace tavlen {

namespace {

std::optional<Monitor> findMonitor(const std::vector<Monitor>& monitors, const Uuid& monitorID)
{
    const auto found = std::find_if(
        monitors.begin(), monitors.end(), [&monitorID](const Monitor& monitor) { return monitor.id == monitorID; });
    return found == monitors.end() ? std::nullopt : std::optional(*found);
}

QCoro::Task<void> reload(QPointer<MonitorWorkspace> self, Uuid monitorID, bool discardsEdits)
{
    if (!self || self->isBusy()) {
        co_return;
    }
    writableState(*self).setIsBusy(true);
    // Held as shared pointers so that both outlive a workspace destroyed during a suspension.
    const std::shared_ptr<MonitorRepository> repository = self->sharedRepository();
    const std::shared_ptr<WorkspaceStepsStore> store = self->stepsStore();
    if (discardsEdits && store) {
        auto settling = store->waitForMonitorTasks(monitorID);
        co_await std::move(settling);
        if (!self) {
            co_return;
        }
    }

    auto reading = MonitorListRead::from(repository, "Reading the monitors again");
    MonitorListRead read = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    // Leaves the list, the selection and the load state as they were.
    if (read.error) {
        if (const std::shared_ptr<MonitorChangesDraft> draft = self->changeDraft(monitorID)) {
            draft->setSaveError(*read.error);
        }
        writableState(*self).setIsBusy(false);
        co_return;
    }
    const std::vector<Monitor>& monitors = read.monitors;

    // The drafts first, as in a load: whoever observes the list finds every listed monitor's draft.
    self->syncChangeDrafts(monitors, true);
    writableState(*self).setMonitors(monitors);
    const std::optional<Monitor> stored = findMonitor(monitors, monitorID);
    // A monitor missing from the list just read gets neither a new draft nor a Steps load.
    if (discardsEdits && stored) {
        writableState(*self).putChangeDraft(monitorID, std::make_shared<MonitorChangesDraft>(*stored));
        if (store) {
            auto loading = store->loadSteps(monitorID, true);
            co_await std::move(loading);
            if (!self) {
                co_return;
            }
        }
    }
    if (store) {
        std::set<Uuid> listed;
        for (const Monitor& monitor : self->monitors()) {
            listed.insert(monitor.id);
        }
        store->retainMonitors(listed);
        const std::shared_ptr<StepsSession> session = store->session(monitorID);
        // The session is looked up after the unlisted ones were dropped, so a monitor that is gone
        // is not reconciled.
        if (!discardsEdits && session && session->needsReconciliation()) {
            auto reconciling = store->reloadSteps(monitorID);
            co_await std::move(reconciling);
            if (!self) {
                co_return;
            }
        }
    }

    const std::vector<Monitor>& listed = self->monitors();
    // A selection that is still listed stays; otherwise the first monitor takes its place.
    if (listed.empty()) {
        writableState(*self).setSelection(std::nullopt);
    } else if (!self->selection() || !findMonitor(listed, *self->selection())) {
        writableState(*self).setSelection(listed.front().id);
    }
    writableState(*self).setLoadState(WorkspaceLoadState::ready());
    self->setActionError(std::nullopt);
    self->notifySchedulesChanged();
    // The workspace is ready by now but stays busy until the summaries are refreshed.
    auto refreshing = self->refreshSidebarSummaries();
    co_await std::move(refreshing);
    if (self) {
        writableState(*self).setIsBusy(false);
    }
}

} // namespace

QCoro::Task<void> WorkspaceStorageRetry::retryStorage(const Uuid& monitorID)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    return reload(QPointer<MonitorWorkspace>(&m_workspace), monitorID, false);
}

QCoro::Task<void> WorkspaceStorageRetry::discardAndReload(const Uuid& monitorID)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    return reload(QPointer<MonitorWorkspace>(&m_workspace), monitorID, true);
}

} // namespace tavlen
