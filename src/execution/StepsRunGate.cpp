/*
 * Answers from the current state whether steps may run, reading the store state, the check store,
 * the executor and the capture service. Refusals are tried in a fixed order and the first sentence
 * found wins, so a deletion or an unready session is reported before the problem of a single step.
 * Manual checks and step tests share sessionReason for the session and ownBlocker for each step.
 * Scheduled checks take a separate path that gives only yes or no and looks at no session. An
 * answer holds only for the moment of asking, so it must be asked again after a suspension.
 */
#include "StepsRunGate.h"

#include "ExecutionText.h"
#include "MainThread.h"
#include "MonitorCheckStore.h"
#include "StepsBrowser.h"
#include "StepsDraft.h"
#include "StepsExecutor.h"
#include "StepsScreenshotCapturing.h"
#include "StepsSession.h"
#include "StepsStoreState.h"

#include <algorithm>

namespace tavlen {

namespace {

// Input problems the executor cannot work around: a step with one of them does not start. The others (field
// names and instructions, the URL, the delay) are reported by the executor as the step's failure when it runs.
bool blocksRun(const StepsField::Kind& kind)
{
    using Case = StepsField::Kind::Case;
    switch (kind.kindCase()) {
    case Case::model:
    case Case::timeout:
    case Case::viewportWidth:
    case Case::viewportHeight:
    case Case::deviceScaleFactor:
        return true;
    case Case::url:
    case Case::delay:
    case Case::fieldName:
    case Case::fieldInstruction:
        return false;
    }
    // Reached only by a value outside the listed cases; such a problem blocks the run. The switch
    // has no default, so compilers that warn about unhandled enumerators can point out a new kind.
    return true;
}

// A session error that must be resolved before anything runs: every storage error, not a rejected save.
bool isStorageError(const std::optional<MonitorStoreError>& error)
{
    return error && error->kind() != MonitorStoreError::Kind::validation &&
           error->kind() != MonitorStoreError::Kind::busy;
}

} // namespace

StepsRunGate::StepsRunGate(const StepsStoreState& state,
                           const MonitorCheckStore& results,
                           const StepsExecutor& executor,
                           const StepsScreenshotCapturing& captureService)
    : m_state(state)
    , m_results(results)
    , m_executor(executor)
    , m_captureService(captureService)
{}

bool StepsRunGate::isBusy() const
{
    // Writes count for all monitors: while the result of monitor A is being stored, monitor B
    // cannot start either.
    return m_state.operationID().has_value() || !m_results.storingResults().empty();
}

bool StepsRunGate::isRunningSteps(const Uuid& monitorID) const
{
    // Asked before anything else, so during a scheduled check even a result write of this monitor
    // does not lock its steps.
    if (m_state.activeOrigin() == StepsExecutionOrigin::scheduled) {
        return false;
    }
    return (m_state.activeMonitorID() == monitorID && m_state.operationID()) ||
           m_results.storingResults().contains(monitorID);
}

std::optional<StepsExecutionProgress> StepsRunGate::executionProgress(const Uuid& monitorID) const
{
    // With no active monitor the optional is empty and differs from every id, so this also covers
    // the idle state.
    if (m_state.activeMonitorID() != monitorID) {
        return std::nullopt;
    }
    return m_executor.progress();
}

std::optional<std::string>
StepsRunGate::executionBlocker(const Uuid& monitorID, const Uuid& stepID, bool includeAll) const
{
    Q_ASSERT(isMainThread());
    const std::shared_ptr<StepsSession> session = m_state.session(monitorID);
    // No value here means there are no steps to judge, not that a run may start. stepTestRefusal
    // and unavailableReason rule out a missing session or draft before they ask.
    if (!session || !session->draft()) {
        return std::nullopt;
    }
    const StepsDraft::StepList& steps = session->draft()->steps();
    const auto target =
        std::find_if(steps.begin(), steps.end(), [&](const auto& step) { return step->id() == stepID; });
    if (target == steps.end()) {
        return std::nullopt;
    }
    const std::vector<ConfiguredModel> configured = configuredModels();
    // The end is one past the target, so the target itself is checked. Take A succeeded, B failed
    // and target C: without includeAll B and C are checked, with it all three. The target is
    // checked even if it succeeded, because a test runs it again.
    for (auto it = steps.begin(); it != std::next(target); ++it) {
        const Step& step = **it;
        if (!includeAll && it != target && step.execution().kind() == StepsExecutionState::Kind::succeeded) {
            continue;
        }
        if (auto reason = ownBlocker(step, configured)) {
            return reason;
        }
    }
    return std::nullopt;
}

std::map<Uuid, std::optional<std::string>> StepsRunGate::stepTestBlockers(const Uuid& monitorID) const
{
    Q_ASSERT(isMainThread());
    const std::shared_ptr<StepsSession> session = m_state.session(monitorID);
    if (!session || !session->draft()) {
        return {};
    }
    const std::vector<ConfiguredModel> configured = configuredModels();
    std::map<Uuid, std::optional<std::string>> blockers;
    // The first reason of an earlier step that a test runs again (one that has not succeeded).
    std::optional<std::string> earlier;
    for (const auto& step : session->draft()->steps()) {
        std::optional<std::string> own = ownBlocker(*step, configured);
        // With A succeeded but blocked by a, B unexecuted and free, C unexecuted and blocked by c,
        // and D free, the map holds a for A, nothing for B, and c for both C and D. A's reason
        // does not carry over, as a later test reuses its result.
        blockers[step->id()] = earlier ? earlier : own;
        if (!earlier && step->execution().kind() != StepsExecutionState::Kind::succeeded) {
            earlier = std::move(own);
        }
    }
    return blockers;
}

std::optional<std::string> StepsRunGate::ownBlocker(const Step& step,
                                                    const std::vector<ConfiguredModel>& configured) const
{
    // Input problems come before the state of Chrome or the models, and the first blocking one in
    // the step's own order is reported.
    for (const StepsValidationIssue& issue : step.validationIssues()) {
        if (blocksRun(issue.field.kind)) {
            return issue.message;
        }
    }
    if (step.content().openPageSettings()) {
        return m_captureService.unavailableReason();
    }
    if (const StepsReadSettings* read = step.content().readSettings()) {
        // Only the model id is compared, so an empty list blocks each Read step.
        const bool found = std::any_of(configured.begin(), configured.end(), [&](const ConfiguredModel& model) {
            return model.id == read->modelID();
        });
        if (!found) {
            return std::string(execution_text::modelNotConfigured);
        }
    }
    return std::nullopt;
}

std::vector<ConfiguredModel> StepsRunGate::configuredModels() const
{
    // The supplier of the list may be absent, which counts as no configured models. Callers ask
    // once per walk and pass the list on to ownBlocker.
    const auto& models = m_state.models();
    return models ? (*models)() : std::vector<ConfiguredModel>{};
}

std::optional<std::string> StepsRunGate::unavailableReason(const Uuid& monitorID) const
{
    Q_ASSERT(isMainThread());
    // The hook may be unset, and calling an empty function would throw. When it gives no reason,
    // the checks below still decide.
    if (m_state.monitorCheckUnavailableReason) {
        if (auto reason = m_state.monitorCheckUnavailableReason(monitorID)) {
            return reason;
        }
    }
    if (m_state.deletingMonitors().contains(monitorID)) {
        return std::string(execution_text::monitorBeingDeleted);
    }
    if (auto reason = sessionReason(monitorID)) {
        return reason;
    }
    // sessionReason gave nothing, so the session exists and has a draft; the lines below rely on
    // that when they dereference both.
    const std::shared_ptr<StepsSession> session = m_state.session(monitorID);
    if (m_results.pendingResults().contains(monitorID)) {
        return std::string(execution_text::retryStoringResults);
    }
    if (!m_results.checkRepository()) {
        return std::string(execution_text::checkStorageUnavailable);
    }
    // A manual check needs saved steps, so a draft without a version is refused like one with
    // edits. executionRefusal does not ask this, which lets a step test run on unsaved steps.
    if (!session->version() || session->hasUnsavedChanges()) {
        return std::string(execution_text::saveStepsFirst);
    }
    if (m_state.isNavigating()) {
        return std::string(execution_text::finishNavigation);
    }
    if (isBusy()) {
        return std::string(execution_text::executionInProgress);
    }
    const StepsDraft::StepList& steps = session->draft()->steps();
    // Taking the last element of an empty list is undefined, hence the test. Naming the last step
    // with includeAll true makes every step count, since a check runs them all again.
    if (!steps.empty()) {
        return executionBlocker(monitorID, steps.back()->id(), true);
    }
    return std::nullopt;
}

std::optional<std::string> StepsRunGate::executionRefusal(const Uuid& monitorID) const
{
    Q_ASSERT(isMainThread());
    // Only causes common to step tests and manual checks belong here; a pending result or missing
    // check storage does not hold up a test.
    if (m_state.deletingMonitors().contains(monitorID)) {
        return std::string(execution_text::monitorBeingDeleted);
    }
    if (auto reason = sessionReason(monitorID)) {
        return reason;
    }
    if (m_state.isNavigating()) {
        return std::string(execution_text::finishNavigation);
    }
    if (isBusy()) {
        return std::string(execution_text::executionInProgress);
    }
    return std::nullopt;
}

std::optional<std::string> StepsRunGate::stepTestRefusal(const Uuid& monitorID, const Uuid& stepID) const
{
    if (auto refusal = executionRefusal(monitorID)) {
        return refusal;
    }
    return executionBlocker(monitorID, stepID, false);
}

std::optional<std::string> StepsRunGate::sessionReason(const Uuid& monitorID) const
{
    const std::shared_ptr<StepsSession> session = m_state.session(monitorID);
    // A session that does not exist yet is reported as loading. This must precede the draft test,
    // or a load still under way would be reported as unavailable steps.
    if (!session || session->isLoading()) {
        return std::string(execution_text::loadingSteps);
    }
    if (!session->draft()) {
        return std::string(execution_text::stepsUnavailable);
    }
    if (session->isSaving()) {
        return std::string(execution_text::savingSteps);
    }
    if (session->needsReconciliation() || isStorageError(session->error())) {
        return std::string(execution_text::resolveStorageError);
    }
    return std::nullopt;
}

bool StepsRunGate::canStartScheduledCheck() const
{
    return !m_state.isNavigating() && !isBusy() && isChromeReadyForScheduledCheck();
}

bool StepsRunGate::isChromeReadyForScheduledCheck() const
{
    if (m_captureService.capturing()) {
        return false;
    }
    // Idleness counts only for a selected profile that is connected; otherwise the capture service's reason
    // (the connection text) says why not.
    const StepsBrowser& browser = m_captureService.browser();
    if (browser.isConnected() && !browser.isIdle()) {
        return false;
    }
    return !m_captureService.unavailableReason();
}

bool StepsRunGate::canRunScheduledCheck(const Uuid& monitorID) const
{
    // The general conditions are asked again along with the monitor's own. Unsaved edits play no
    // part, as the session is not consulted.
    return canStartScheduledCheck() && m_results.checkRepository() != nullptr &&
           !m_state.deletingMonitors().contains(monitorID) && !m_results.pendingResults().contains(monitorID) &&
           m_state.isRetained(monitorID);
}

} // namespace tavlen
