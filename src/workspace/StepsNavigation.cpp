/*
 * Runs one decision about leaving as a chain of coroutines on the main thread: pending workspace
 * and store work is awaited, then the monitors with unsaved changes are asked about one by one.
 * ask() parks the chain on m_decision, and decide(), called from outside or when the last prompt
 * view goes, wakes it with the choice. m_isBusy and the store's navigating flag are raised before
 * the first wait and lowered at the end. This object may be destroyed during a wait, so the
 * decision rechecks a QPointer to it before using members.
 */
#include "StepsNavigation.h"

#include "MainThread.h"
#include "MonitorChangesDraft.h"
#include "MonitorWorkspace.h"
#include "StepsSession.h"
#include "WorkspaceStepsStore.h"

#include <algorithm>
#include <string>
#include <utility>

namespace tavlen {

namespace {

// Gives a refusal as a finished task, which lets allowLeaving() stay an ordinary function that
// sets its flags before the decision's coroutine starts.
QCoro::Task<bool> answer(bool value)
{
    co_return value;
}

} // namespace

StepsNavigation::StepsNavigation(std::shared_ptr<WorkspaceStepsStore> store)
    : m_store(std::move(store))
{
    TAVLEN_ASSERT_MAIN_THREAD();
    Q_ASSERT(m_store);
}

StepsNavigation::~StepsNavigation() = default;

void StepsNavigation::setWorkspace(MonitorWorkspace* workspace)
{
    if (m_workspace.data() != workspace) {
        m_workspace = workspace;
        Q_EMIT workspaceChanged();
    }
}

void StepsNavigation::attachPromptView(QObject& view)
{
    m_promptViews.emplace_back(&view);
    connect(&view, &QObject::destroyed, this, &StepsNavigation::handlePromptViewGone);
}

void StepsNavigation::detachPromptView(QObject& view)
{
    disconnect(&view, &QObject::destroyed, this, &StepsNavigation::handlePromptViewGone);
    handlePromptViewGone(&view);
}

bool StepsNavigation::hasPromptView()
{
    std::erase_if(m_promptViews, [](const QPointer<QObject>& view) { return view.isNull(); });
    return !m_promptViews.empty();
}

void StepsNavigation::handlePromptViewGone(QObject* view)
{
    // Qt clears QPointers before it emits destroyed, so a dying view is matched by its null entry
    // and a detached one, still alive, by its address.
    std::erase_if(m_promptViews, [view](const QPointer<QObject>& known) { return known.isNull() || known == view; });
    if (m_promptViews.empty() && m_decision) {
        decide(Choice::cancel);
    }
}

QCoro::Task<bool> StepsNavigation::allowLeaving(bool forTermination)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    // The decision already running is not disturbed.
    if (m_isBusy) {
        return answer(false);
    }
    // Both flags go up before decideLeaving() can suspend, so a second call arriving during a wait
    // already finds m_isBusy set.
    setIsBusy(true);
    m_store->setIsNavigating(true);
    return decideLeaving(forTermination);
}

QCoro::Task<bool> StepsNavigation::decideLeaving(bool forTermination)
{
    const QPointer<StepsNavigation> self(this);
    // Held here so the navigating flag can be lowered at the end even when this object has gone
    // during a wait.
    const std::shared_ptr<WorkspaceStepsStore> store = m_store;
    bool allowed = true;
    if (const QPointer<MonitorWorkspace> workspace = m_workspace) {
        auto settling = workspace->waitForPendingOperations();
        co_await std::move(settling);
    }
    if (self) {
        auto idling = store->waitUntilIdle(forTermination);
        co_await std::move(idling);
    }
    // The list is taken once, after the waits, but unsaved changes are checked at each monitor's
    // turn: with A and B listed, a B that became unchanged while A was asked about is skipped.
    for (const Uuid& monitorID : self ? candidates() : std::vector<Uuid>{}) {
        if (!self) {
            break;
        }
        if ((!forTermination && store->isRunningSteps(monitorID)) || !hasUnsavedChanges(monitorID)) {
            continue;
        }
        auto asking = ask(monitorID);
        const Choice choice = co_await std::move(asking);
        if (!self || choice == Choice::cancel) {
            allowed = false;
            break;
        }
        auto settling = choice == Choice::save ? save(monitorID) : discard(monitorID);
        if (!co_await std::move(settling)) {
            allowed = false;
            break;
        }
    }
    if (self) {
        setIsBusy(false);
    }
    store->setIsNavigating(false);
    co_return allowed&& self;
}

std::vector<Uuid> StepsNavigation::candidates() const
{
    std::vector<Uuid> ids = m_store->sessionMonitorIDs();
    if (const MonitorWorkspace* workspace = m_workspace.data()) {
        for (const auto& entry : workspace->changeDrafts()) {
            ids.push_back(entry.first);
        }
    }
    std::vector<std::pair<std::string, Uuid>> keyed;
    for (const Uuid& id : ids) {
        keyed.emplace_back(id.uppercaseString(), id);
    }
    // Sorting by the id's text gives a repeatable asking order and puts equal ids side by side, as
    // unique() needs: when B has both a session and a change draft, B, A, B becomes A, B, B and
    // then A, B.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    keyed.erase(
        std::unique(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.second == b.second; }),
        keyed.end());
    ids.clear();
    for (const auto& entry : keyed) {
        ids.push_back(entry.second);
    }
    return ids;
}

bool StepsNavigation::hasUnsavedChanges(const Uuid& monitorID) const
{
    // The workspace's answer decides while it exists; without it only the Steps session counts,
    // and a monitor without a session has no unsaved changes.
    if (const MonitorWorkspace* workspace = m_workspace.data()) {
        return workspace->hasUnsavedChanges(monitorID);
    }
    const std::shared_ptr<StepsSession> session = m_store->session(monitorID);
    return session && session->hasUnsavedChanges();
}

QCoro::Task<StepsNavigation::Choice> StepsNavigation::ask(Uuid monitorID)
{
    if (!hasPromptView()) {
        co_return Choice::cancel;
    }
    const Completion<Choice> decision;
    // Stored before the prompt is announced, so a slot of promptMonitorIDChanged that answers at
    // once finds the decision to resume.
    m_decision = decision;
    setPromptMonitorID(monitorID);
    try {
        auto waiting = decision.wait();
        co_return co_await std::move(waiting);
    } catch (const CancelledError&) {
        // The navigation object went away with the prompt open.
        co_return Choice::cancel;
    }
}

QCoro::Task<bool> StepsNavigation::save(Uuid monitorID)
{
    const QPointer<StepsNavigation> self(this);
    bool saved = false;
    if (const QPointer<MonitorWorkspace> workspace = m_workspace) {
        auto saving = workspace->saveChanges(monitorID);
        saved = co_await std::move(saving);
    } else {
        const std::shared_ptr<WorkspaceStepsStore> store = m_store;
        auto saving = store->saveSteps(monitorID, nullptr);
        saved = co_await std::move(saving);
    }
    // A save can end with edits made meanwhile still unsaved.
    co_return saved&& self && !hasUnsavedChanges(monitorID);
}

QCoro::Task<bool> StepsNavigation::discard(Uuid monitorID)
{
    if (const QPointer<MonitorWorkspace> workspace = m_workspace) {
        auto discarding = workspace->discardChanges(monitorID);
        co_return co_await std::move(discarding);
    }
    const std::shared_ptr<WorkspaceStepsStore> store = m_store;
    auto discarding = store->discardChanges(monitorID);
    co_await std::move(discarding);
    co_return true;
}

void StepsNavigation::decide(Choice choice)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    // Emptied before resuming, since the woken coroutine may go straight on to the next monitor
    // and store a new decision and prompt id, which clearing afterwards would wipe. A second call
    // finds nothing pending and resumes nothing.
    std::optional<Completion<Choice>> pending = std::exchange(m_decision, std::nullopt);
    setPromptMonitorID(std::nullopt);
    if (pending) {
        pending->resume(choice);
    }
}

void StepsNavigation::setIsBusy(bool isBusy)
{
    if (m_isBusy != isBusy) {
        m_isBusy = isBusy;
        Q_EMIT isBusyChanged();
    }
}

void StepsNavigation::setPromptMonitorID(std::optional<Uuid> monitorID)
{
    if (m_promptMonitorID != monitorID) {
        m_promptMonitorID = std::move(monitorID);
        Q_EMIT promptMonitorIDChanged();
    }
}

} // namespace tavlen
