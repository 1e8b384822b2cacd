/*
 * Moves monitors in the sidebar before the store has confirmed it. moveMonitors works out the
 * order with movedOrder, shows it, takes the busy flag and starts writeOrder. The list from before
 * the move travels with that task, so a failed write can put it back without another read.
 */
#include "MonitorReordering.h"

#include "MainThread.h"
#include "MonitorRepository.h"
#include "MonitorWorkspace.h"
#include "WorkspaceFailureRule.h"
#include "WorkspaceLog.h"
#include "WorkspaceStepsStore.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <memory>

namespace tavlen {

namespace {

QCoro::Task<void> writeOrder(QPointer<MonitorWorkspace> self, std::vector<Uuid> ids, std::vector<Monitor> previous)
{
    const std::shared_ptr<MonitorRepository> repository = self->sharedRepository();
    std::exception_ptr failure;
    try {
        auto writing = repository->reorder(std::move(ids));
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        const MonitorStoreError error = MonitorStoreError::from(failure);
        qCWarning(workspaceLog) << "Storing the monitor order failed:" << error.what();
        writableState(*self).setMonitors(std::move(previous));
        self->setActionError(error);
        applyWorkspaceFailureRule(*self, error);
    }
    // Reached after success and failure alike. The handle cleared next belongs to this very task,
    // so it comes last.
    writableState(*self).setIsBusy(false);
    self->setReorderOperation(std::nullopt);
}

} // namespace

std::optional<std::vector<Uuid>> MonitorReordering::movedOrder(const std::vector<Uuid>& ids,
                                                               const std::set<std::size_t>& offsets,
                                                               std::size_t destination)
{
    // The set is sorted, so testing its last element covers all offsets. A destination equal to
    // the count is valid and means behind the last monitor.
    if (offsets.empty() || *offsets.rbegin() >= ids.size() || destination > ids.size()) {
        return std::nullopt;
    }
    std::vector<Uuid> moved;
    std::vector<Uuid> remaining;
    for (std::size_t index = 0; index < ids.size(); ++index) {
        (offsets.contains(index) ? moved : remaining).push_back(ids[index]);
    }
    // The destination counts places in the full list, so the moved ids that stood before it are
    // subtracted. For A, B, C, D with offsets 0 and 2 and destination 3, remaining is B, D and
    // before is 2; the insert goes to position 1 and gives B, A, C, D.
    const auto before = static_cast<std::size_t>(std::count_if(
        offsets.begin(), offsets.end(), [destination](std::size_t offset) { return offset < destination; }));
    const auto at = remaining.begin() + static_cast<std::ptrdiff_t>(destination - before);
    remaining.insert(at, moved.begin(), moved.end());
    return remaining;
}

void MonitorReordering::moveMonitors(const std::set<std::size_t>& offsets, std::size_t destination)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    if (!m_workspace.canStartAction()) {
        return;
    }
    if (const std::shared_ptr<WorkspaceStepsStore>& store = m_workspace.stepsStore(); store && store->isNavigating()) {
        return;
    }
    const std::vector<Monitor> previous = m_workspace.monitors();
    std::vector<Uuid> ids;
    for (const Monitor& monitor : previous) {
        ids.push_back(monitor.id);
    }
    std::optional<std::vector<Uuid>> order = movedOrder(ids, offsets, destination);
    // Dropping a monitor where it already is writes nothing: offset 1 with destination 1 or 2
    // gives the same order.
    if (!order || *order == ids) {
        return;
    }
    std::vector<Monitor> reordered;
    for (const Uuid& id : *order) {
        // The search finds a match for each id, because movedOrder only rearranges the ids taken
        // from previous.
        reordered.push_back(*std::find_if(
            previous.begin(), previous.end(), [&id](const Monitor& monitor) { return monitor.id == id; }));
    }
    writableState(m_workspace).setMonitors(std::move(reordered));
    m_workspace.setActionError(std::nullopt);
    writableState(m_workspace).setIsBusy(true);
    m_workspace.setReorderOperation(
        TaskHandle<void>([self = QPointer<MonitorWorkspace>(&m_workspace), ids = std::move(*order), previous](
                             std::stop_token) { return writeOrder(self, ids, previous); }));
}

} // namespace tavlen
