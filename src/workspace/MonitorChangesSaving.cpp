/*
 * Collects a monitor's edited parts into one request, writes them together and feeds the outcome
 * back into the draft and the workspace. saveChanges validates name, schedule and Steps in turn,
 * records the attempted values on the draft, marks the workspace busy and starts runWrite. That
 * goes straight to the repository, or through the steps store when Steps were edited, so the store
 * can supply its expected version and workflow to the same write. While the workspace exists,
 * runWrite ends in finishChange, which lifts the busy state that saveChanges set.
 */
#include "MonitorChangesSaving.h"

#include "MainThread.h"
#include "MonitorChangeGates.h"
#include "MonitorChangesDraft.h"
#include "MonitorRepository.h"
#include "MonitorWorkspace.h"
#include "StepsSession.h"
#include "Utf8.h"
#include "WorkspaceLog.h"
#include "WorkspaceStepsStore.h"
#include "WorkspaceText.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace tavlen {

namespace {

// What a save hands to its write: the parts to store, and what the draft held when it was submitted.
struct SaveRequest
{
    Uuid monitorID;
    bool savesSteps = false;
    MonitorChanges changes; // without the Steps, which the steps store adds
    bool changesName = false;
    // Keeps the submitted draft alive during the write and identifies it afterwards, when the
    // workspace may hold another draft for the monitor.
    std::shared_ptr<MonitorChangesDraft> draft;
    // The text as typed, while changes.name holds the normalised one. acceptSavedName needs the
    // typed text to see whether the field was edited since.
    std::string submittedName;
    ScheduleDraft submittedSchedule;
};

using KeptChanges = std::shared_ptr<std::optional<SavedMonitorChanges>>;

// The stored write with the Steps: keeps what was stored for the workspace and gives the Steps to the store.
QCoro::Task<SavedSteps> writeWithSteps(std::shared_ptr<MonitorRepository> repository,
                                       Uuid monitorID,
                                       MonitorChanges changes,
                                       KeptChanges kept,
                                       std::optional<std::int64_t> expectedVersion,
                                       StepsWorkflow workflow)
{
    // Fills in the one part the request lacks; version and workflow come from the steps store when
    // it runs the write.
    changes.steps = MonitorStepsSave{expectedVersion, std::move(workflow)};
    auto saving = repository->saveChanges(monitorID, std::move(changes));
    SavedMonitorChanges saved = co_await std::move(saving);
    *kept = saved;
    // The result is kept before this check, so even when the throw makes the Steps fail, runWrite
    // still knows that the write reached storage.
    if (!saved.steps) {
        throw MonitorStoreError::invalidStoredData();
    }
    co_return *saved.steps;
}

MonitorDetailTab errorTabOf(const SaveRequest& request)
{
    // One tab has to stand for the whole request: the schedule goes first, then the name, then
    // Steps. A failed save of name and Steps therefore shows the details tab.
    if (request.changes.schedule) {
        return MonitorDetailTab::schedule;
    }
    return request.changesName ? MonitorDetailTab::details : MonitorDetailTab::steps;
}

// The workspace can be destroyed while a write is awaited, so self is tested after each await
// before it is used again. Repository and store are held as shared pointers from the start and
// outlast it.
QCoro::Task<bool> runWrite(QPointer<MonitorWorkspace> self, SaveRequest request)
{
    const std::shared_ptr<MonitorRepository> repository = self->sharedRepository();
    const std::shared_ptr<WorkspaceStepsStore> store = self->stepsStore();
    KeptChanges kept = std::make_shared<std::optional<SavedMonitorChanges>>();
    // Starts as true so that a save without Steps is not counted as a failure of the Steps.
    bool stepsSaved = true;
    std::optional<MonitorStoreError> failure;
    if (request.savesSteps) {
        // The callback shares kept with this coroutine, because saveSteps yields only a bool and
        // the stored monitor has to come back another way.
        WorkspaceStepsStore::StepsWrite write =
            [repository, monitorID = request.monitorID, changes = request.changes, kept](
                std::optional<std::int64_t> expectedVersion, StepsWorkflow workflow) {
                return writeWithSteps(repository, monitorID, changes, kept, expectedVersion, std::move(workflow));
            };
        auto saving = store->saveSteps(request.monitorID, std::move(write));
        stepsSaved = co_await std::move(saving);
        if (!self) {
            co_return false;
        }
        // Without an error in the session the failure is reported as busy. It matters only if
        // nothing was kept; once the write reached storage, the branch below ignores it.
        if (!stepsSaved || !*kept) {
            const std::shared_ptr<StepsSession> session = store->session(request.monitorID);
            failure = session && session->error() ? *session->error() : MonitorStoreError::busy();
        }
    } else {
        try {
            auto saving = repository->saveChanges(request.monitorID, request.changes);
            *kept = co_await std::move(saving);
        } catch (...) {
            // Turning the exception into a value lets control reach finishChange; otherwise the
            // workspace would stay busy.
            failure = MonitorStoreError::from(std::current_exception());
        }
        if (!self) {
            co_return false;
        }
    }

    MonitorChangesSaving saving(*self);
    // Compares pointers, not contents: a draft replaced during the wait must not receive the
    // result of the older one's save.
    const bool sameDraft = self->changeDraft(request.monitorID) == request.draft;
    bool saved = false;
    if (*kept) {
        // The write reached storage: the stored monitor is the truth, whatever became of the draft or the Steps.
        const Monitor& stored = (*kept)->monitor;
        if (sameDraft) {
            // Both calls run even if only one part was changed, which also moves the other part's
            // baseline and expected version to what is stored.
            request.draft->acceptSavedName(stored, request.submittedName);
            request.draft->acceptSavedSchedule(stored, request.submittedSchedule);
            request.draft->setSaveError(std::nullopt);
            request.draft->setShowsScheduleValidation(false);
        }
        self->applyMonitor(stored);
        // If the name was stored but the steps store reports failure, the draft takes the name,
        // the result is false and the Steps tab is shown.
        saved = sameDraft && stepsSaved;
        if (sameDraft && !stepsSaved) {
            saving.focusMonitor(request.monitorID, MonitorDetailTab::steps);
        }
    } else if (sameDraft) {
        // failure is set whenever kept is empty: the Steps path fills it for that case, and the
        // direct path leaves kept empty only by throwing.
        qCWarning(workspaceLog) << "Saving the monitor's changes failed:" << failure->what();
        const MonitorDetailTab tab = errorTabOf(request);
        request.draft->setSaveError(failure);
        request.draft->setErrorTab(tab);
        saving.focusMonitor(request.monitorID, tab);
    }
    saving.finishChange();
    co_return saved;
}

// Gives each refusal in saveChanges a task that yields false, and a started write a task that
// yields its result.
QCoro::Task<bool> awaitSave(std::optional<TaskHandle<bool>> write)
{
    if (!write) {
        co_return false;
    }
    auto result = write->result();
    co_return co_await std::move(result);
}

} // namespace

// Not a coroutine itself: the checks run and the write is set up during the call, and only the
// waiting is left to the returned task.
QCoro::Task<bool> MonitorChangesSaving::saveChanges(const Uuid& monitorID)
{
    TAVLEN_ASSERT_MAIN_THREAD();
    MonitorWorkspace& workspace = m_workspace;
    const std::shared_ptr<MonitorChangesDraft> draft = workspace.changeDraft(monitorID);
    if (!MonitorChangeGates(workspace).canSaveChanges(monitorID) || !draft) {
        focusMonitor(monitorID, std::nullopt);
        return awaitSave(std::nullopt);
    }

    // Copies name and schedule now, since the user may go on editing while the write runs; the
    // copies later show whether that happened.
    SaveRequest request{monitorID, false, {}, false, draft, draft->name(), draft->schedule()};
    request.changes.expectedVersion = draft->expectedVersion();
    if (!utf8Equal(draft->name(), draft->baseline())) {
        try {
            // Throws for a name that cannot be stored; the error then goes to the details tab and
            // nothing has been submitted yet.
            request.changes.name = normalizedMonitorName(draft->name());
        } catch (const MonitorStoreError& error) {
            draft->setSaveError(error);
            draft->setErrorTab(MonitorDetailTab::details);
            focusMonitor(monitorID, MonitorDetailTab::details);
            return awaitSave(std::nullopt);
        }
        request.changesName = true;
    }
    if (!draft->schedule().isEqual(draft->baselineSchedule())) {
        const std::optional<MonitorSchedulePreferences> preferences = draft->schedule().preferences();
        if (!preferences) {
            draft->setShowsScheduleValidation(true);
            const std::optional<ScheduleDraft::Field> field = draft->schedule().firstInvalidField();
            const std::optional<std::string> message =
                field ? draft->schedule().validationMessage(*field) : std::nullopt;
            // Shows the message of the first invalid field, or a general one when no field or
            // message is given.
            draft->setSaveError(MonitorStoreError::validation(message.value_or(workspace_text::enterValidSchedule)));
            draft->setErrorTab(MonitorDetailTab::schedule);
            focusMonitor(monitorID, MonitorDetailTab::schedule);
            return awaitSave(std::nullopt);
        }
        request.changes.schedule = MonitorScheduleChange{draft->expectedScheduleVersion(), *preferences};
    }
    // Name and schedule have passed, so an older error goes. Invalid Steps are reported through
    // the session below, not through this error.
    draft->setSaveError(std::nullopt);

    const std::shared_ptr<WorkspaceStepsStore>& store = workspace.stepsStore();
    if (const std::shared_ptr<StepsSession> session = store ? store->session(monitorID) : nullptr;
        session && session->hasUnsavedChanges()) {
        if (!session->draft() || !session->draft()->validationIssues().empty()) {
            session->setShowsValidation(true);
            // A new random id makes each refused attempt distinct, even if the issues are the same
            // as last time.
            session->setSubmission(Uuid::random());
            focusMonitor(monitorID, MonitorDetailTab::steps);
            return awaitSave(std::nullopt);
        }
        request.savesSteps = true;
    }

    // Recorded before the write starts, so a later reload can compare them with storage. The name
    // is kept twice: normalised to match the stored name, and as typed to match the field. Parts
    // that were not changed are recorded as absent.
    draft->setAttemptedName(request.changes.name);
    draft->setAttemptedInput(request.changesName ? std::optional(draft->name()) : std::nullopt);
    draft->setAttemptedSchedule(request.changes.schedule ? std::optional(request.changes.schedule->preferences)
                                                         : std::nullopt);
    draft->setAttemptedScheduleInput(request.changes.schedule ? std::optional(draft->schedule()) : std::nullopt);
    writableState(workspace).setIsBusy(true);
    writableState(workspace).setChangeActivity(WorkspaceChangeActivity::saving(monitorID));
    TaskHandle<bool> write([self = QPointer<MonitorWorkspace>(&workspace),
                            request = std::move(request)](std::stop_token) { return runWrite(self, request); });
    workspace.setChangeOperation(write);
    return awaitSave(std::move(write));
}

void MonitorChangesSaving::focusMonitor(const Uuid& monitorID, std::optional<MonitorDetailTab> tab)
{
    const std::vector<Monitor>& monitors = m_workspace.monitors();
    // The list is checked first, so the selection is not pointed at a monitor that is not in it.
    if (std::none_of(monitors.begin(), monitors.end(), [&monitorID](const Monitor& monitor) {
            return monitor.id == monitorID;
        })) {
        return;
    }
    if (!tab) {
        const std::shared_ptr<MonitorChangesDraft> draft = m_workspace.changeDraft(monitorID);
        // errorTab keeps its last value after an error is cleared, so it is used only while the
        // draft has an error.
        tab = draft && draft->saveError() ? draft->errorTab() : MonitorDetailTab::steps;
    }
    writableState(m_workspace).setSelection(monitorID);
    // The random id tells two requests for the same monitor and tab apart.
    writableState(m_workspace).setEditFocus(MonitorEditFocus{Uuid::random(), monitorID, *tab});
}

void MonitorChangesSaving::finishChange()
{
    writableState(m_workspace).setIsBusy(false);
    writableState(m_workspace).setChangeActivity(std::nullopt);
    m_workspace.setChangeOperation(std::nullopt);
}

} // namespace tavlen
