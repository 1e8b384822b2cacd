/*
 * Reserves the shared state for one execution, runs it as a coroutine task and passes its outcome
 * to the settlement. An editor execution and a scheduled check both write operation ID, monitor
 * and origin into the state before their task is created, because the currency tests look the
 * running execution up there. The two paths then differ in what they read and check beforehand,
 * and meet in run(), which drives the executor. As long as the state is alive, a started execution
 * ends in settle() with its operation ID. The state can go away during a suspension, so the
 * coroutines watch it through a QPointer and return without touching members once it is gone.
 */
#include "StepsExecutions.h"

#include "ExecutionText.h"
#include "MainThread.h"
#include "MonitorStoreError.h"
#include "StepsDraft.h"
#include "StepsExecutionControl.h"
#include "StepsExecutionFailure.h"
#include "StepsRepository.h"
#include "StepsRunGate.h"
#include "StepsSession.h"
#include "StepsStoreState.h"

#include <QPointer>

#include <algorithm>

namespace tavlen {

StepsExecutions::StepsExecutions(StepsStoreState& state,
                                 StepsRepository& repository,
                                 std::shared_ptr<StepsExecutor> executor,
                                 const StepsRunGate& gate,
                                 StepsExecutionControl& control,
                                 StepsSettlement& settlement,
                                 BrowserCaptureSettings defaultCapture)
    : m_state(state)
    , m_repository(repository)
    , m_executor(std::move(executor))
    , m_gate(gate)
    , m_control(control)
    , m_settlement(settlement)
    , m_defaultCapture(defaultCapture)
{}

void StepsExecutions::startExecution(const Uuid& monitorID, const StepsExecutionMode& mode)
{
    Q_ASSERT(isMainThread());
    // Scheduled checks enter through startScheduledCheck, since they have no session and must be
    // claimed first.
    Q_ASSERT(mode.kind() != StepsExecutionMode::Kind::scheduledCheck);
    const bool isStepTest = mode.kind() == StepsExecutionMode::Kind::testStep;
    const std::shared_ptr<StepsSession> session = m_state.session(monitorID);
    // The code below uses session without a null test, so it relies on the gate refusing a monitor
    // that has none. Only a step test has a step on which the refusal can be told; a refused
    // manual check returns silently.
    if (const std::optional<std::string> refusal = m_gate.executionRefusal(monitorID)) {
        if (isStepTest && mode.stepID()) {
            tellRefusal(monitorID, session, *mode.stepID(), *refusal);
        }
        return;
    }
    const std::shared_ptr<StepsDraft> draft = session->draft();
    // The target is the last step to run. With steps A, B and C, a test of B targets B, while a
    // manual check targets C and so covers the whole workflow. An empty draft leaves a check
    // without a target.
    std::optional<Uuid> target = mode.stepID();
    if (!isStepTest && !draft->steps().empty()) {
        target = draft->steps().back()->id();
    }
    // Also catches a step ID that the draft does not contain.
    if (!target || !draft->step(*target)) {
        return;
    }
    if (const std::optional<std::string> blocker = m_gate.executionBlocker(monitorID, *target, !isStepTest)) {
        session->setShowsValidation(true);
        // The new random ID makes each blocked attempt differ from the one before, even when
        // validation is already showing.
        session->setSubmission(Uuid::random());
        if (isStepTest) {
            tellRefusal(monitorID, session, *target, *blocker);
        }
        return;
    }
    // Models are looked up once, at the start. A step test keeps this choice; a manual check
    // replaces it with the stored models after its read.
    StepsExecutor::Models models = configuredModels(*draft);
    const Uuid operationID = Uuid::random();
    m_state.setOperationID(operationID);
    m_state.setActiveMonitorID(monitorID);
    m_state.setActiveOrigin(isStepTest ? StepsExecutionOrigin::step : StepsExecutionOrigin::monitor);
    m_state.setCancellingMonitorID(std::nullopt);
    m_state.setTestRefusal(std::nullopt);
    // A step test keeps the results of the steps before its target, because the executor skips
    // those that already succeeded.
    if (!isStepTest) {
        draft->resetExecution(0);
    }
    // Taken in the same uninterrupted stretch as the start, so a later edit of the draft no longer
    // matches it and ends the execution's currency.
    const Uuid revision = draft->revision();
    m_state.setActiveDraft(draft);
    installEditHook(*draft, monitorID);
    // The final 0 is the start time, which the coroutine fills in when it runs.
    const Execution execution{operationID, monitorID, mode, session, 0};
    keepRunning(
        TaskHandle<void>(m_state, [this, execution, draft, revision, models = std::move(models)](std::stop_token stop) {
            return runEditorExecution(execution, draft, revision, models, std::move(stop));
        }));
}

// The queued check's own ID serves as the operation ID. A return of true means only that the task
// was started: the claim may still fail, which is told through onClaimFailure, or come back false,
// which just frees the state again.
bool StepsExecutions::startScheduledCheck(const QueuedCheck& check,
                                          ScheduledCheckRunner::Claim claim,
                                          ScheduledCheckRunner::ClaimFailure onClaimFailure)
{
    Q_ASSERT(isMainThread());
    if (!m_gate.canRunScheduledCheck(check.monitorID)) {
        return false;
    }
    m_state.setOperationID(check.id);
    m_state.setActiveMonitorID(check.monitorID);
    m_state.setActiveOrigin(StepsExecutionOrigin::scheduled);
    m_state.setCancellingMonitorID(std::nullopt);
    const Execution execution{check.id, check.monitorID, StepsExecutionMode::scheduledCheck(), nullptr, 0};
    keepRunning(TaskHandle<void>(
        m_state,
        [this, execution, claim = std::move(claim), onClaimFailure = std::move(onClaimFailure)](std::stop_token stop) {
            return runScheduledCheck(execution, claim, onClaimFailure, std::move(stop));
        }));
    return true;
}

void StepsExecutions::keepRunning(TaskHandle<void> task)
{
    // A task that settled before its first suspension (a claim refused at once) already dropped its handle.
    if (!task.isFinished()) {
        // Storing a finished task would put back the handle that settlement has already dropped.
        m_state.operation = std::move(task);
    }
}

// A step test goes straight on to run() with the models chosen at the start. A manual check first
// reads the stored workflow and fails unless its steps equal those of the draft. The arguments are
// taken by value so that they live in the coroutine's frame across suspensions.
QCoro::Task<void> StepsExecutions::runEditorExecution(Execution execution,
                                                      std::shared_ptr<StepsDraft> draft,
                                                      Uuid revision,
                                                      StepsExecutor::Models models,
                                                      std::stop_token stop)
{
    const QPointer<StepsStoreState> alive(&m_state);
    execution.startedAtMilliseconds = m_settlement.nowMilliseconds();
    if (execution.mode.kind() == StepsExecutionMode::Kind::manualCheck) {
        // The check runs only what is stored, with the models the stored workflow names.
        SavedExecution saved;
        // C++ does not allow co_await inside a catch handler, so the error is kept here and
        // handled after the block. The scheduled path does the same.
        std::exception_ptr error;
        try {
            auto reading = m_repository.savedExecution(execution.monitorID, stop);
            saved = co_await std::move(reading);
        } catch (...) {
            error = std::current_exception();
        }
        if (!alive) {
            co_return;
        }
        if (error) {
            // The last argument separates a read that broke off because of a stop request from one
            // that really failed.
            auto failing = failBeforeRunning(execution, error, stop.stop_requested());
            co_await std::move(failing);
            co_return;
        }
        // Nothing stored and stored steps that differ from the draft both count as a stale edit,
        // so the check never runs steps other than those the user sees.
        if (!saved.steps || saved.steps->workflow.document.steps != draft->documentEntries()) {
            auto failing = failBeforeRunning(execution, std::make_exception_ptr(MonitorStoreError::staleEdit()), false);
            co_await std::move(failing);
            co_return;
        }
        // The read can succeed although a stop was requested meanwhile; then there is no error to
        // pass on, only the cancellation.
        if (stop.stop_requested()) {
            auto failing = failBeforeRunning(execution, nullptr, true);
            co_await std::move(failing);
            co_return;
        }
        models = StepsExecutor::Models(saved.models.begin(), saved.models.end());
    }
    m_state.setActiveDraft(draft);
    installEditHook(*draft, execution.monitorID);
    auto running = run(execution, std::move(draft), revision, std::move(models), std::move(stop));
    co_await std::move(running);
}

QCoro::Task<void> StepsExecutions::runScheduledCheck(Execution execution,
                                                     ScheduledCheckRunner::Claim claim,
                                                     ScheduledCheckRunner::ClaimFailure onClaimFailure,
                                                     std::stop_token stop)
{
    // The claim runs as a task of its own: cancelling the check does not stop it, so a queued check that was
    // claimed is always consumed by a stored check.
    const TaskHandle<bool> claiming(m_state, [this, claim](std::stop_token) -> QCoro::Task<bool> {
        // Returning here leaves claim() uncalled, so the check is not consumed while Chrome is not
        // ready.
        if (!m_gate.isChromeReadyForScheduledCheck()) {
            co_return false;
        }
        auto claimed = claim();
        co_return co_await std::move(claimed);
    });
    const QPointer<StepsStoreState> alive(&m_state);
    bool claimed = false;
    std::exception_ptr claimError;
    try {
        auto waiting = claiming.result();
        claimed = co_await std::move(waiting);
    } catch (...) {
        claimError = std::current_exception();
    }
    if (!alive) {
        co_return;
    }
    if (claimError) {
        // A failed claim goes to the callback only. The execution is settled without complete() or
        // failBeforeRunning(), as it never became a check of its own.
        if (onClaimFailure) {
            onClaimFailure(claimError);
        }
        m_settlement.settle(execution.operationID);
        co_return;
    }
    if (!claimed) {
        m_settlement.settle(execution.operationID);
        co_return;
    }
    // Read after the claim, so the time spent claiming does not count towards the check.
    execution.startedAtMilliseconds = m_settlement.nowMilliseconds();
    std::exception_ptr failure;
    SavedExecution saved;
    // A stop during the claim skips the read but does not return: the check is claimed by now and
    // has to go through failBeforeRunning below.
    if (!stop.stop_requested()) {
        try {
            auto reading = m_repository.savedExecution(execution.monitorID, stop);
            saved = co_await std::move(reading);
            // With a stop request pending, missing steps are not an error of their own; the
            // cancellation is reported instead.
            if (!saved.steps && !stop.stop_requested()) {
                throw StepsExecutionFailure(execution_text::saveStepsForSchedule);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive) {
            co_return;
        }
    }
    std::shared_ptr<StepsDraft> draft;
    // Passing this test implies that saved.steps is present, because a missing workflow has set
    // failure or a stop was requested, and a stop request is never withdrawn.
    if (!failure && !stop.stop_requested()) {
        draft = StepsDraft::makeFromDocument(saved.steps->workflow.document.steps, nullptr, m_defaultCapture);
        // Without this test the executor would find no target step and report that instead of
        // invalid stored data.
        if (draft->steps().empty()) {
            failure = std::make_exception_ptr(MonitorStoreError::invalidStoredData());
        }
    }
    if (failure || stop.stop_requested()) {
        auto failing = failBeforeRunning(execution, failure, stop.stop_requested());
        co_await std::move(failing);
        co_return;
    }
    // No edit hook is installed, as this draft is private to the check and belongs to no session.
    m_state.setActiveDraft(draft);
    const Uuid revision = draft->revision();
    StepsExecutor::Models models(saved.models.begin(), saved.models.end());
    auto running = run(execution, std::move(draft), revision, std::move(models), std::move(stop));
    co_await std::move(running);
}

// The execution comes by reference: the calling coroutine holds it in its frame until its co_await
// on this task is over.
QCoro::Task<void> StepsExecutions::run(const Execution& execution,
                                       std::shared_ptr<StepsDraft> draft,
                                       Uuid revision,
                                       StepsExecutor::Models models,
                                       std::stop_token stop)
{
    // The shared pointer is moved into the executor below, which holds the draft while it runs, so
    // the currency test can work with the plain address.
    const StepsDraft* draftObject = draft.get();
    auto isCurrent = [this, execution, draftObject, revision] {
        return m_control.isExecutionCurrent(
            execution.operationID, *draftObject, revision, execution.session, execution.monitorID);
    };
    // Looser than isCurrent on purpose of the count: an edit ends currency at once, yet usage of a
    // request already sent is still recorded while the operation is active.
    auto acceptsUsage = [this, operationID = execution.operationID] {
        return m_control.isOperationActive(operationID);
    };
    // Held by the frame, so a store that goes away meanwhile leaves the running executor intact.
    const std::shared_ptr<StepsExecutor> executor = m_executor;
    auto executing = executor->execute(
        std::move(draft), execution.mode, std::move(models), std::move(isCurrent), std::move(acceptsUsage), stop);
    const QPointer<StepsStoreState> alive(&m_state);
    StepsExecutionResult result = co_await std::move(executing);
    if (!alive) {
        co_return;
    }
    auto completing = m_settlement.complete(execution, std::move(result));
    co_await std::move(completing);
    // Completion can suspend too, so the state is tested again before settling.
    if (alive) {
        m_settlement.settle(execution.operationID);
    }
}

QCoro::Task<void>
StepsExecutions::failBeforeRunning(const Execution& execution, std::exception_ptr error, bool cancelled)
{
    // Mirrors the end of run() for an execution that never reached the executor. The error may be
    // null when cancelled is true.
    const QPointer<StepsStoreState> alive(&m_state);
    auto failing = m_settlement.failBeforeRunning(execution, std::move(error), cancelled);
    co_await std::move(failing);
    if (alive) {
        m_settlement.settle(execution.operationID);
    }
}

void StepsExecutions::tellRefusal(const Uuid& monitorID,
                                  const std::shared_ptr<StepsSession>& session,
                                  const Uuid& stepID,
                                  const std::string& reason)
{
    // A run of this monitor's own steps shows its progress on them until it settles.
    if (!session || !session->draft() || !session->draft()->step(stepID) || m_gate.isRunningSteps(monitorID)) {
        return;
    }
    m_state.setTestRefusal(StepsTestRefusal{monitorID, stepID, reason});
}

void StepsExecutions::installEditHook(StepsDraft& draft, const Uuid& monitorID)
{
    // The draft keeps this hook and may outlive the store. The control is a plain pointer, used
    // only after the QPointer shows that the state still exists.
    draft.setOnEdit([state = QPointer<StepsStoreState>(&m_state), control = &m_control, monitorID] {
        if (state) {
            control->cancelExecution(monitorID);
        }
    });
}

// A step is left out of the map when it names no model or one that is not configured. The executor
// finds no entry for such a Read step and fails it with the message about model and timeout.
StepsExecutor::Models StepsExecutions::configuredModels(const StepsDraft& draft) const
{
    StepsExecutor::Models models;
    if (!m_state.models()) {
        return models;
    }
    const std::vector<ConfiguredModel> configured = (*m_state.models())();
    for (const auto& step : draft.steps()) {
        const StepsReadSettings* read = step->content().readSettings();
        if (!read || !read->modelID()) {
            continue;
        }
        const auto model = std::find_if(configured.begin(), configured.end(), [&](const ConfiguredModel& candidate) {
            return candidate.id == *read->modelID();
        });
        if (model != configured.end()) {
            models.emplace(step->id(), model->selection);
        }
    }
    return models;
}

} // namespace tavlen
