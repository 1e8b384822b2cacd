/*
 * Follows a workspace load from start to finish and the state that depends on it. A load reads the
 * models, then the monitor list, at which point the workspace is ready; it then reconciles Steps
 * sessions in doubt and reads the sidebar summaries last, staying busy throughout. Gates in the
 * test repository and Steps store stop it between these stages so that each can be checked. The
 * other tests cover what survives a reload, how a stored monitor is applied, how the leave check
 * guards selection, and which setters signal without a change.
 */
#include "ModelSettings.h"
#include "SQLiteModelRepository.h"
#include "StepsSession.h"
#include "WorkspaceTestFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavlen::test {
namespace {

class MonitorWorkspaceLoadTest : public WorkspaceTest
{};

TEST_F(MonitorWorkspaceLoadTest, startRunsOneLoadThatMakesTheWorkspaceReady)
{
    const Monitor first = addMonitor("First");
    const Monitor second = addMonitor("Second");
    int schedulesChanged = 0;
    m_workspace->setOnSchedulesChanged([&schedulesChanged] { ++schedulesChanged; });
    // An old error for the load to clear.
    m_workspace->setActionError(MonitorStoreError::busy());
    EXPECT_EQ(m_workspace->loadState(), WorkspaceLoadState::loading());

    // With the list read held, the second start surely falls within the first load. The single
    // read below shows that it started nothing.
    m_repository->monitorsGate.close();
    m_workspace->start();
    m_workspace->start();
    EXPECT_TRUE(m_workspace->isBusy());
    m_repository->monitorsGate.open();
    waitForOperation();

    EXPECT_EQ(m_repository->monitorReads, 1);
    EXPECT_EQ(m_workspace->loadState(), WorkspaceLoadState::ready());
    EXPECT_FALSE(m_workspace->isBusy());
    EXPECT_EQ(idsOf(m_workspace->monitors()), (std::vector<Uuid>{first.id, second.id}));
    EXPECT_EQ(m_workspace->selection(), first.id);
    EXPECT_EQ(m_workspace->selectedMonitor(), first);
    // Fatal, because the next line dereferences a draft that would be null if loading had not
    // created it.
    ASSERT_EQ(m_workspace->changeDrafts().size(), 2U);
    EXPECT_EQ(m_workspace->changeDraft(second.id)->name(), "Second");
    EXPECT_EQ(m_workspace->sidebarSummaries().size(), 2U);
    EXPECT_EQ(m_workspace->sidebarError(), std::nullopt);
    EXPECT_EQ(m_workspace->actionError(), std::nullopt);
    EXPECT_EQ(schedulesChanged, 1);
    ASSERT_EQ(m_stepsStore->retained.size(), 1U);
    // A load tells the Steps store once which monitors are listed, so that it can keep the
    // sessions of those.
    EXPECT_EQ(m_stepsStore->retained[0], (std::set<Uuid>{first.id, second.id}));
}

TEST_F(MonitorWorkspaceLoadTest, theModelsAreLoadedBeforeEveryReadOfTheListAndTheirFailureStaysWithThem)
{
    addMonitor("Prices");
    const Uuid defaultModel = insertModel("gpt-4o");
    execute("UPDATE app_settings SET default_model_id = '" + defaultModel.lowercaseString() + "'");
    auto models = std::make_shared<ModelSettings>(std::make_shared<SQLiteModelRepository>(m_database), nullptr);
    // Replaces the fixture's workspace with one that has model settings.
    m_workspace = std::make_unique<MonitorWorkspace>(m_repository, m_stepsStore, models);
    m_repository->monitorsGate.close();
    m_workspace->load();
    // The list read has arrived but is held, so whatever the models show now was loaded before it.
    ASSERT_TRUE(waitUntil([&] { return m_repository->monitorsGate.arrived() == 1; }));
    EXPECT_FALSE(models->isLoading());
    EXPECT_EQ(models->error(), std::nullopt);
    EXPECT_EQ(models->registry().models.size(), 1U);
    m_repository->monitorsGate.open();
    waitForOperation();

    insertModel("gpt-4o-mini");
    load();
    EXPECT_EQ(models->registry().models.size(), 2U);

    // Renaming the table makes the next model read fail while the monitor list stays readable.
    execute("ALTER TABLE configured_models RENAME TO hidden_models");
    load();
    EXPECT_TRUE(models->error().has_value());
    // The failed read keeps the two models from the previous load, and the workspace still becomes
    // ready.
    EXPECT_EQ(models->registry().models.size(), 2U);
    EXPECT_EQ(m_workspace->loadState(), WorkspaceLoadState::ready());
    EXPECT_EQ(m_repository->monitorReads, 3);
}

TEST_F(MonitorWorkspaceLoadTest, aSecondLoadWhileOneRunsStartsNothing)
{
    addMonitor("First");
    QSignalSpy busySpy(m_workspace.get(), &MonitorWorkspaceState::isBusyChanged);
    m_repository->monitorsGate.close();
    m_workspace->load();
    ASSERT_TRUE(waitUntil([&] { return m_repository->monitorsGate.arrived() == 1; }));

    m_workspace->load();
    m_repository->monitorsGate.open();
    waitForOperation();

    EXPECT_EQ(m_repository->monitorReads, 1);
    EXPECT_EQ(m_repository->summaryReads, 1);
    EXPECT_FALSE(m_workspace->isBusy());
    // The flag changes once to busy and once back. A second load that really ran would add two
    // more signals.
    EXPECT_EQ(busySpy.count(), 2); // one busy period
}

TEST_F(MonitorWorkspaceLoadTest, aFailedLoadKeepsWhatWasShownUntilARetrySucceeds)
{
    const Monitor monitor = addMonitor("Prices");
    // Damages the stored monitor so that reading the list fails with invalid stored data.
    breakMonitorList(monitor);
    auto editor = std::make_shared<MonitorEditorSession>();
    // An open editor is shown the load failure as its own save error, and the successful retry
    // clears it there.
    m_workspace->setEditor(editor);

    load();
    ASSERT_EQ(m_workspace->loadState().kind(), WorkspaceLoadState::Kind::failed);
    // The assertion above guarantees the failed state, which is the one that holds an error to
    // dereference.
    const MonitorStoreError failure = *m_workspace->loadState().error();
    EXPECT_EQ(failure, MonitorStoreError::invalidStoredData());
    EXPECT_EQ(editor->saveError(), failure);
    EXPECT_FALSE(m_workspace->isBusy());
    EXPECT_TRUE(m_workspace->monitors().empty());
    EXPECT_EQ(m_workspace->selection(), std::nullopt);
    EXPECT_TRUE(m_workspace->changeDrafts().empty());
    // A load that fails at the list stops there and does not go on to the summaries.
    EXPECT_EQ(m_repository->summaryReads, 0);

    // Puts a readable schedule back, so the same load can now succeed.
    execute("UPDATE monitors SET schedule_json = '" + ScheduleRule::defaultRule().encodeStored() + "'");
    load();
    EXPECT_EQ(m_workspace->loadState(), WorkspaceLoadState::ready());
    EXPECT_EQ(editor->saveError(), std::nullopt);
    EXPECT_EQ(idsOf(m_workspace->monitors()), std::vector<Uuid>{monitor.id});
    EXPECT_EQ(m_workspace->selection(), monitor.id);
    EXPECT_EQ(m_workspace->changeDrafts().size(), 1U);
    EXPECT_EQ(m_workspace->sidebarSummaries().size(), 1U);
}

TEST_F(MonitorWorkspaceLoadTest, anEmptyWorkspaceIsReadyWithoutSelectionOrDrafts)
{
    // Without a leave check this id is selected although it is not listed; the load then drops it.
    m_workspace->select(Uuid::random());
    load();
    EXPECT_EQ(m_workspace->loadState(), WorkspaceLoadState::ready());
    EXPECT_EQ(m_workspace->selection(), std::nullopt);
    EXPECT_TRUE(m_workspace->changeDrafts().empty());
    EXPECT_TRUE(m_workspace->sidebarSummaries().empty());
}

TEST_F(MonitorWorkspaceLoadTest, aReloadKeepsTheSelectedMonitorAndItsEditedDraft)
{
    const Monitor first = addMonitor("First");
    const Monitor second = addMonitor("Second");
    const Monitor third = addMonitor("Third");
    load();
    m_workspace->select(second.id);
    const std::shared_ptr<MonitorChangesDraft> edited = m_workspace->changeDraft(second.id);
    edited->setName("Second, renamed");

    // Storage changes without the workspace knowing: first the order becomes Third, Second, First,
    // then First goes.
    finish(m_storedMonitors.reorder({third.id, second.id, first.id}));
    finish(m_storedMonitors.deleteMonitor(first.id));
    load();
    EXPECT_EQ(idsOf(m_workspace->monitors()), (std::vector<Uuid>{third.id, second.id}));
    EXPECT_EQ(m_workspace->selection(), second.id);
    // Compares pointers: the reload keeps the very same draft object, and with it the unsaved
    // name.
    EXPECT_EQ(m_workspace->changeDraft(second.id), edited);
    EXPECT_EQ(edited->name(), "Second, renamed");
    EXPECT_EQ(m_workspace->changeDraft(first.id), nullptr);
    EXPECT_EQ(m_workspace->changeDrafts().size(), 2U);

    finish(m_storedMonitors.deleteMonitor(second.id));
    load();
    // The selected monitor is gone, so the selection falls to one that is still listed.
    EXPECT_EQ(m_workspace->selection(), third.id);
}

TEST_F(MonitorWorkspaceLoadTest, chartRangesAreRememberedForListedMonitorsOnly)
{
    const Monitor kept = addMonitor("Kept");
    const Monitor deleted = addMonitor("Deleted");
    load();
    EXPECT_EQ(m_workspace->chartPreset(kept.id), ChartPreset::all);
    const std::function<void(ChartPreset)> recordKept = m_workspace->chartPresetRecorder(kept.id);
    recordKept(ChartPreset::week);
    m_workspace->recordChartPreset(ChartPreset::day, deleted.id);
    // An id that is not listed is ignored, which is why two ranges are counted below and not
    // three.
    m_workspace->recordChartPreset(ChartPreset::year, Uuid::random());
    EXPECT_EQ(m_workspace->chartPresets().size(), 2U);
    EXPECT_EQ(m_workspace->chartPreset(kept.id), ChartPreset::week);

    finish(m_storedMonitors.deleteMonitor(deleted.id));
    load();
    // A reload also forgets the ranges of monitors that have disappeared.
    EXPECT_EQ(m_workspace->chartPresets(), (std::map<Uuid, ChartPreset>{{kept.id, ChartPreset::week}}));
    // The id is no longer listed, so nothing is recorded and the default range is returned.
    m_workspace->recordChartPreset(ChartPreset::month, deleted.id);
    EXPECT_EQ(m_workspace->chartPreset(deleted.id), ChartPreset::all);

    m_workspace.reset();
    recordKept(ChartPreset::sixHours); // the workspace is gone: nothing happens
}

TEST_F(MonitorWorkspaceLoadTest, sessionsInDoubtAreReconciledOneAfterAnotherBeforeTheSummaries)
{
    const Monitor first = addMonitor("First");
    const Monitor second = addMonitor("Second");
    const Monitor third = addMonitor("Third");
    // The sessions are added with Third before First, yet the reloads below follow the order of
    // the monitor list.
    for (const Monitor& monitor : {third, first}) {
        auto session = std::make_shared<StepsSession>();
        session->setNeedsReconciliation(true);
        m_stepsStore->sessions[monitor.id] = session;
    }
    // This session is not in doubt, so it must not appear among the reloads.
    m_stepsStore->sessions[second.id] = std::make_shared<StepsSession>();
    m_stepsStore->reloadGate.close();
    m_repository->summariesGate.close();

    m_workspace->load();
    ASSERT_TRUE(waitUntil([&] { return m_stepsStore->reloads.size() == 1; }));
    // The list can already be used while reconciliation is held: the state is ready and the drafts
    // exist, but the workspace is still busy.
    EXPECT_EQ(m_workspace->loadState(), WorkspaceLoadState::ready());
    EXPECT_EQ(m_workspace->changeDrafts().size(), 3U);
    EXPECT_TRUE(m_workspace->isBusy());
    EXPECT_EQ(m_repository->summaryReads, 0);

    // Lets just the first reload pass. The second one appears after that, so the two do not run
    // side by side.
    m_stepsStore->reloadGate.release(0);
    ASSERT_TRUE(waitUntil([&] { return m_stepsStore->reloads.size() == 2; }));
    EXPECT_EQ(m_stepsStore->finishedReloads, 1);
    EXPECT_EQ(m_stepsStore->reloads, (std::vector<Uuid>{first.id, third.id}));
    EXPECT_EQ(m_repository->summaryReads, 0);

    // The summaries are read once the last reload has ended, so they cannot show a state that is
    // still in doubt.
    m_stepsStore->reloadGate.release(1);
    ASSERT_TRUE(waitUntil([&] { return m_repository->summariesGate.arrived() == 1; }));
    EXPECT_TRUE(m_workspace->isBusy());
    m_repository->summariesGate.open();
    waitForOperation();
    EXPECT_FALSE(m_workspace->isBusy());
    EXPECT_EQ(m_workspace->sidebarSummaries().size(), 3U);
}

TEST_F(MonitorWorkspaceLoadTest, applyingAStoredMonitorReplacesItInPlaceOrAppendsIt)
{
    const Monitor first = addMonitor("First");
    const Monitor second = addMonitor("Second");
    load();
    m_workspace->select(second.id);
    int schedulesChanged = 0;
    m_workspace->setOnSchedulesChanged([&schedulesChanged] { ++schedulesChanged; });
    const std::shared_ptr<MonitorChangesDraft> firstDraft = m_workspace->changeDraft(first.id);
    QSignalSpy monitorsSpy(m_workspace.get(), &MonitorWorkspaceState::monitorsChanged);

    Monitor renamed = first;
    renamed.name = "First, renamed";
    renamed.version = 2;
    m_workspace->applyMonitor(renamed);
    EXPECT_EQ(idsOf(m_workspace->monitors()), (std::vector<Uuid>{first.id, second.id}));
    EXPECT_EQ(m_workspace->monitors()[0].name, "First, renamed");
    EXPECT_EQ(m_workspace->selection(), second.id);
    // The existing draft is updated rather than replaced, so anyone holding it sees the new name
    // and version.
    EXPECT_EQ(m_workspace->changeDraft(first.id), firstDraft);
    EXPECT_EQ(firstDraft->name(), "First, renamed"); // unedited, so it follows storage
    EXPECT_EQ(firstDraft->expectedVersion(), 2);

    m_workspace->applyMonitor(renamed); // the same value again is still a write of an element
    const Monitor created = addMonitor("Created");
    m_workspace->applyMonitor(created);
    EXPECT_EQ(idsOf(m_workspace->monitors()), (std::vector<Uuid>{first.id, second.id, created.id}));
    EXPECT_EQ(m_workspace->changeDrafts().size(), 3U);
    EXPECT_EQ(m_workspace->selection(), second.id);
    // Three calls, three signals: the rename, the identical repeat and the new monitor. The
    // schedules callback was set after the load and counts the same three.
    EXPECT_EQ(monitorsSpy.count(), 3);
    EXPECT_EQ(schedulesChanged, 3);
    EXPECT_EQ(m_stepsStore->retained.back(), (std::set<Uuid>{first.id, second.id, created.id}));
    EXPECT_EQ(m_workspace->loadState(), WorkspaceLoadState::ready());
}

TEST_F(MonitorWorkspaceLoadTest, selectingPassesTheLeaveCheck)
{
    const Monitor first = addMonitor("First");
    const Monitor second = addMonitor("Second");
    load();
    int asked = 0;
    int answered = 0;
    bool answer = false;
    // The gate starts open, so the first two questions are answered within the select call; it is
    // closed later for the third.
    CallGate prompt;
    m_workspace->setAllowNavigation([&]() -> QCoro::Task<bool> {
        ++asked;
        auto waiting = prompt.pass();
        co_await std::move(waiting);
        ++answered;
        co_return answer;
    });

    m_workspace->select(first.id);
    EXPECT_EQ(asked, 0); // already selected

    m_workspace->select(second.id);
    EXPECT_EQ(asked, 1);
    // The answer was false, so the selection does not move.
    EXPECT_EQ(m_workspace->selection(), first.id);

    answer = true;
    // Clearing the selection passes the check as well, which makes this the second question.
    m_workspace->select(std::nullopt);
    EXPECT_EQ(m_workspace->selection(), std::nullopt);

    // Approved only after the monitor is gone: the selection stays.
    prompt.close();
    m_workspace->select(second.id);
    // Second disappears while its approval is pending. The reload finds no selection and picks
    // First, and the late approval must not replace that with a missing monitor.
    finish(m_storedMonitors.deleteMonitor(second.id));
    load();
    prompt.open();
    // The third answer belongs to the held question. Waiting for it also makes sure that the
    // callback is done with the locals it captured by reference.
    ASSERT_TRUE(waitUntil([&] { return answered == 3; }));
    EXPECT_EQ(m_workspace->selection(), first.id);
}

TEST_F(MonitorWorkspaceLoadTest, withoutALeaveCheckAnyIdIsSelectedAtOnce)
{
    load();
    const Uuid unknown = Uuid::random();
    m_workspace->select(unknown);
    EXPECT_EQ(m_workspace->selection(), unknown);
    // The selection holds any id, while the selected monitor is looked up in the list and is empty
    // for an unknown one.
    EXPECT_EQ(m_workspace->selectedMonitor(), std::nullopt);
}

TEST_F(MonitorWorkspaceLoadTest, trackedPropertiesReportOnlyChangesExceptDraftsAndEditor)
{
    QSignalSpy loadSpy(m_workspace.get(), &MonitorWorkspaceState::loadStateChanged);
    QSignalSpy draftsSpy(m_workspace.get(), &MonitorWorkspaceState::changeDraftsChanged);
    QSignalSpy editorSpy(m_workspace.get(), &MonitorWorkspaceState::editorChanged);
    QSignalSpy selectionSpy(m_workspace.get(), &MonitorWorkspaceState::selectionChanged);
    QSignalSpy errorSpy(m_workspace.get(), &MonitorWorkspaceState::actionErrorChanged);

    // Loading is the initial state, so this is silent. "One.", "Two." and the storage error are
    // three different values, and the repeated storage error adds nothing: 3 signals.
    writableState(*m_workspace).setLoadState(WorkspaceLoadState::loading());
    writableState(*m_workspace).setLoadState(WorkspaceLoadState::failed(MonitorStoreError::validation("One.")));
    writableState(*m_workspace).setLoadState(WorkspaceLoadState::failed(MonitorStoreError::validation("Two.")));
    writableState(*m_workspace).setLoadState(WorkspaceLoadState::failed(MonitorStoreError::storage()));
    writableState(*m_workspace).setLoadState(WorkspaceLoadState::failed(MonitorStoreError::storage()));
    EXPECT_EQ(loadSpy.count(), 3);

    // Empty drafts and a null editor are what the workspace already has, yet both setters signal.
    // The selection and the action error stay silent when given their current value.
    writableState(*m_workspace).setChangeDrafts({});
    m_workspace->setEditor(nullptr);
    writableState(*m_workspace).setSelection(std::nullopt);
    m_workspace->setActionError(std::nullopt);
    m_workspace->setActionError(MonitorStoreError::staleEdit());
    m_workspace->setActionError(MonitorStoreError::staleEdit());
    EXPECT_EQ(draftsSpy.count(), 1);
    EXPECT_EQ(editorSpy.count(), 1);
    EXPECT_EQ(selectionSpy.count(), 0);
    EXPECT_EQ(errorSpy.count(), 1);
}

} // namespace
} // namespace tavlen::test
