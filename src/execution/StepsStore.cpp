/*
 * Joins the parts that edit, run, store and retain a monitor's steps around one shared state, and
 * passes nearly every call straight to the part that does the work. What it does itself is keep
 * track of a refused step test. A refusal set in the state makes followTestRefusal connect to the
 * signals that may mean its cause has ended. Each of them has the gate asked again, and a changed
 * answer clears the refusal, which in turn takes the connections down. These connections call back
 * through the state, so they have to go before it.
 */
#include "StepsStore.h"

#include "MainThread.h"
#include "ModelSettings.h"
#include "StepsBrowser.h"
#include "StepsDraft.h"
#include "StepsScreenshotCapturing.h"
#include "StepsSession.h"

#include <QPointer>

namespace tavlen {

// The parts take references to the state, the results, the gate and the control, so those must be
// built first. Members are built in the order the class declares them, whatever order is written
// here: with m_gate declared below m_editing, the editing part would be given a gate that does not
// exist yet.
StepsStore::StepsStore(StepsRepository& repository,
                       StepsScreenshotCapturing& captureService,
                       StepsReader* readingService,
                       std::shared_ptr<MonitorCheckRepository> checkRepository,
                       std::shared_ptr<ChartSnapshotReader> chartReader,
                       BrowserCaptureSettings defaultCapture,
                       const TimeSource& time)
    : m_state(std::make_unique<StepsStoreState>())
    , m_executor(std::make_shared<StepsExecutor>(captureService, readingService, time))
    , m_results(std::make_shared<MonitorCheckStore>(std::move(checkRepository), std::move(chartReader)))
    , m_gate(*m_state, *m_results, *m_executor, captureService)
    , m_control(*m_state, *m_results)
    , m_settlement(*m_state, *m_executor, *m_results, time)
    , m_editing(*m_state, repository, m_gate, m_control, defaultCapture)
    , m_executions(*m_state, repository, m_executor, m_gate, m_control, m_settlement, defaultCapture)
    , m_retention(*m_state, *m_results, *m_executor, m_gate, m_control)
{
    // The state is both sender and context, so this connection ends with it. On the main thread
    // the slot runs inside setTestRefusal, before that call returns.
    QObject::connect(
        m_state.get(), &StepsStoreState::testRefusalChanged, m_state.get(), [this] { followTestRefusal(); });
}

StepsStore::~StepsStore()
{
    // Goes first because unique_ptr::reset clears m_state before it deletes the object: a signal
    // raised while the state goes would otherwise reach dropPassedTestRefusal with a null m_state.
    m_refusalWatch.reset();
    // Cancels the tasks the state owns before the parts they use go; each ends at its next wait without
    // touching the store.
    m_state.reset();
}

void StepsStore::followTestRefusal()
{
    // The watch is the context of every connection made below, so deleting it drops them all at
    // once. This comes before the early return, so a cleared refusal leaves no connection behind
    // and a changed one does not add a second set.
    m_refusalWatch.reset();
    const std::optional<StepsTestRefusal>& refusal = m_state->testRefusal();
    if (!refusal) {
        return;
    }
    m_refusalWatch = std::make_unique<QObject>();
    QObject* watch = m_refusalWatch.get();
    const auto check = [this] { dropPassedTestRefusal(); };
    const StepsStoreState& state = *m_state;
    // The loop needs signals of one and the same member pointer type; a signal with parameters has
    // to be connected on its own, as the results store's and the browser's are.
    for (auto signal : {&StepsStoreState::operationIDChanged,
                        &StepsStoreState::isNavigatingChanged,
                        &StepsStoreState::deletingMonitorsChanged,
                        &StepsStoreState::modelsChanged}) {
        QObject::connect(&state, signal, watch, check);
    }
    QObject::connect(m_results.get(), &MonitorCheckStore::storingResultsChanged, watch, check);
    QObject::connect(&m_gate.captureService().browser().changes(), &StepsBrowserChanges::changed, watch, check);
    // A session replaced is followed anew.
    QObject::connect(&state, &StepsStoreState::sessionsChanged, watch, [this] {
        // Checks first, since the new session may already have ended the cause. If the refusal
        // stands, the watch is built again, because the old one is connected to the session and
        // draft that were current when it was made. That deletes the watch whose slot is running
        // here.
        dropPassedTestRefusal();
        if (m_state->testRefusal()) {
            followTestRefusal();
        }
    });
    // Without a session only the connections above apply; when one is opened, sessionsChanged
    // leads back here. The connections hold plain pointers and do not keep the session or its
    // draft alive: Qt removes them when the sender is destroyed.
    if (const std::shared_ptr<StepsSession> session = m_state->session(refusal->monitorID)) {
        for (auto signal : {&StepsSession::isLoadingChanged,
                            &StepsSession::isSavingChanged,
                            &StepsSession::errorChanged,
                            &StepsSession::needsReconciliationChanged,
                            &StepsSession::draftChanged}) {
            QObject::connect(session.get(), signal, watch, check);
        }
        // Edits change the step's own blockers.
        if (const std::shared_ptr<StepsDraft> draft = session->draft()) {
            QObject::connect(draft.get(), &StepsDraft::revisionChanged, watch, check);
        }
    }
}

// Compares the gate's answer of now with the stored reason, and any difference clears the refusal.
// If a test was refused for reason A and the gate now gives reason B, A is dropped and B is not
// put in its place, since the user has not asked for a test again.
void StepsStore::dropPassedTestRefusal()
{
    const std::optional<StepsTestRefusal>& refusal = m_state->testRefusal();
    if (refusal && m_gate.stepTestRefusal(refusal->monitorID, refusal->stepID) != refusal->reason) {
        // Emits testRefusalChanged, so followTestRefusal runs and deletes the watch before this
        // returns. The local refusal refers to the state's own value, which is empty from here on.
        m_state->setTestRefusal(std::nullopt);
    }
}

// The state holds a single refusal for the whole store, so both ids must match. Once step 2 is
// refused, a refusal of step 1 is no longer found.
std::optional<std::string> StepsStore::testRefusal(const Uuid& monitorID, const Uuid& stepID) const
{
    const std::optional<StepsTestRefusal>& refusal = m_state->testRefusal();
    if (!refusal || refusal->monitorID != monitorID || refusal->stepID != stepID) {
        return std::nullopt;
    }
    return refusal->reason;
}

void StepsStore::setModels(std::optional<StepsStoreState::ConfiguredModels> models)
{
    m_state->setModels(std::move(models));
}

std::shared_ptr<StepsSession> StepsStore::session(const Uuid& monitorID) const
{
    return m_state->session(monitorID);
}

std::vector<Uuid> StepsStore::sessionMonitorIDs() const
{
    // A copy in the order of the map's keys, so a caller may open or replace sessions while
    // walking through it.
    std::vector<Uuid> monitorIDs;
    for (const auto& entry : m_state->sessions()) {
        monitorIDs.push_back(entry.first);
    }
    return monitorIDs;
}

void StepsStore::setModels(ModelSettings& settings)
{
    // QPointer turns null when the settings are destroyed. The function stays installed after
    // that, so the state's models() still has a value and calling it gives an empty list.
    setModels([settings = QPointer<ModelSettings>(&settings)] {
        return settings ? settings->registry().models : std::vector<ConfiguredModel>{};
    });
}

void StepsStore::setMonitorCheckUnavailableReason(UnavailableReason reason)
{
    // The state has no setter or signal for this field, so the thread is checked here and a new
    // reason shows only when it is next asked for.
    Q_ASSERT(isMainThread());
    m_state->monitorCheckUnavailableReason = std::move(reason);
}

void StepsStore::setIsNavigating(bool isNavigating)
{
    m_state->setIsNavigating(isNavigating);
}

std::optional<StepsExecutionProgress> StepsStore::executionProgress(const Uuid& monitorID) const
{
    return m_gate.executionProgress(monitorID);
}

std::optional<std::string>
StepsStore::executionBlocker(const Uuid& monitorID, const Uuid& stepID, bool includeAll) const
{
    return m_gate.executionBlocker(monitorID, stepID, includeAll);
}

std::optional<std::string> StepsStore::unavailableReason(const Uuid& monitorID) const
{
    return m_gate.unavailableReason(monitorID);
}

// Like the other forwards that return a task, this is a plain function and no coroutine: the
// caller awaits the editing part's own task.
QCoro::Task<void> StepsStore::loadSteps(Uuid monitorID, bool force)
{
    return m_editing.loadSteps(monitorID, force);
}

QCoro::Task<void> StepsStore::reloadSteps(Uuid monitorID)
{
    return m_editing.reloadSteps(monitorID);
}

QCoro::Task<bool> StepsStore::saveSteps(Uuid monitorID, StepsWrite write)
{
    return m_editing.saveSteps(monitorID, std::move(write));
}

QCoro::Task<void> StepsStore::discardChanges(Uuid monitorID)
{
    return m_editing.discardChanges(monitorID);
}

QCoro::Task<void> StepsStore::waitUntilIdle(bool forTermination)
{
    return m_control.waitUntilIdle(forTermination);
}

QCoro::Task<void> StepsStore::waitForMonitorTasks(Uuid monitorID, StepsStopMode mode)
{
    return m_control.waitForMonitorTasks(monitorID, mode);
}

QCoro::Task<void> StepsStore::waitForMonitorTasks(Uuid monitorID)
{
    return m_control.waitForMonitorTasks(monitorID, StepsStopMode::interactive);
}

QCoro::Task<void> StepsStore::stopExecution(Uuid monitorID, StepsStopMode mode)
{
    return m_control.stopExecution(monitorID, mode);
}

void StepsStore::cancelExecution(const Uuid& monitorID)
{
    m_control.cancelExecution(monitorID);
}

void StepsStore::startExecution(const Uuid& monitorID, const StepsExecutionMode& mode)
{
    m_executions.startExecution(monitorID, mode);
}

QCoro::Task<void> StepsStore::beginDeletingMonitor(Uuid monitorID)
{
    return m_retention.beginDeletingMonitor(monitorID);
}

void StepsStore::endDeletingMonitor(const Uuid& monitorID)
{
    m_retention.endDeletingMonitor(monitorID);
}

void StepsStore::retainMonitors(const std::set<Uuid>& monitorIDs)
{
    m_retention.retainMonitors(monitorIDs);
}

QCoro::Task<void> StepsStore::retryStoringResult(Uuid monitorID)
{
    return m_retention.retryStoringResult(monitorID);
}

void StepsStore::cancelReadingForProvider(ModelSelection::Provider provider)
{
    m_retention.cancelReadingForProvider(provider);
}

bool StepsStore::canRunScheduledCheck(const Uuid& monitorID) const
{
    return m_gate.canRunScheduledCheck(monitorID);
}

bool StepsStore::startScheduledCheck(const QueuedCheck& check, Claim claim, ClaimFailure onClaimFailure)
{
    return m_executions.startScheduledCheck(check, std::move(claim), std::move(onClaimFailure));
}

// There is one handler: a second call replaces the first, and an empty function turns the
// notification off.
void StepsStore::setOnExecutionSettled(std::function<void()> handler)
{
    Q_ASSERT(isMainThread());
    m_state->onExecutionSettled = std::move(handler);
}

QCoro::Task<std::vector<MonitorCheck>>
StepsStore::loadChecks(Uuid monitorID, std::optional<MonitorCheckCursor> cursor, int limit, std::stop_token token)
{
    return m_results->loadHistoryPage(monitorID, cursor, limit, std::move(token));
}

QCoro::Task<std::vector<Reading>> StepsStore::loadReadings(Uuid checkID)
{
    return m_results->loadCheckRecord(checkID);
}

// Goes through the retention part, not straight to the results store as the reads do, because that
// part also has the state, the gate and the control.
QCoro::Task<void> StepsStore::deleteCheck(Uuid monitorID, Uuid checkID)
{
    return m_retention.deleteCheck(monitorID, checkID);
}

QCoro::Task<ChartSnapshot> StepsStore::loadSnapshot(Uuid monitorID, ChartRange range, std::stop_token token)
{
    // The flag tells an open start from a start at 0. A range without a start and with end 5000 is
    // passed as 0, true, 5000; one that starts at 0 as 0, false, 5000.
    return m_results->loadChartData(monitorID,
                                    range.startMilliseconds.value_or(0),
                                    !range.startMilliseconds,
                                    range.endMilliseconds,
                                    std::move(token));
}

} // namespace tavlen
