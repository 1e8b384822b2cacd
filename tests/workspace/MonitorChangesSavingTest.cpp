/*
 * Exercises one workspace save that can carry a monitor's new name, schedule and Steps together,
 * and checks both the stored result and what the draft, the session and the focused tab show
 * afterwards. Edits need a loaded workspace, since loading gives each monitor its draft; the tests
 * then edit the draft or the session and finish the task from saveChanges. Closing the save gate
 * first holds a write midway, which leaves room for late edits or a replaced draft. A false result
 * means that the submitted draft was not settled, not that storage is unchanged.
 */
#include "WorkspaceEditingFixture.h"

#include <gtest/gtest.h>

#include <variant>

namespace tavlen::test {
namespace {

class MonitorChangesSavingTest : public WorkspaceEditingTest
{
protected:
    // Returns "none" while the monitor has no stored Steps. Otherwise the document must have at
    // least one step and its first must open a page: front() needs an element, and std::get throws
    // for another kind of step.
    std::string storedURL(const Monitor& monitor)
    {
        const std::optional<SavedSteps> saved = storedSteps(monitor);
        if (!saved) {
            return "none";
        }
        return std::get<StepsDocument::OpenPage>(saved->workflow.document.steps.front().content).url;
    }

    // value() throws when nothing has been focused yet, so a missing focus fails the test instead
    // of passing as some default tab.
    MonitorDetailTab focusedTab() const { return m_workspace->editFocus().value().tab; }
};

TEST_F(MonitorChangesSavingTest, editsMadeWhileTheWriteRunsStayUnsaved)
{
    const Monitor monitor = addMonitor("Prices");
    saveOpenPage(monitor, "https://example.com/a");
    int schedulesChanged = 0;
    m_workspace->setOnSchedulesChanged([&schedulesChanged] { ++schedulesChanged; });
    load();
    const std::shared_ptr<StepsSession> session = loadSession(monitor);
    const std::shared_ptr<MonitorChangesDraft> draft = draftOf(monitor);
    draft->setName("  Prices EU ");
    draft->setSchedule(everyQuarterHour());
    editURL(monitor, "https://example.com/b");
    EXPECT_TRUE(m_workspace->canSaveChanges(monitor.id));
    // The gate must close before the save starts; otherwise the write could finish before the
    // edits below are made.
    m_scripted->saveGate.close();

    auto saving = m_workspace->saveChanges(monitor.id);
    // Once the write has arrived at the gate, its values are already taken. Edits from here on are
    // later than the request.
    ASSERT_TRUE(waitUntil([&] { return m_scripted->saveGate.arrived() == 1; }));
    EXPECT_TRUE(m_workspace->isBusy());
    EXPECT_EQ(m_workspace->changeActivity(), WorkspaceChangeActivity::saving(monitor.id));
    EXPECT_FALSE(m_workspace->canSaveChanges(monitor.id));
    EXPECT_FALSE(m_workspace->canEditChanges(monitor.id));
    // The draft keeps two forms of the submitted name: the trimmed one that goes to storage and
    // the text exactly as typed.
    EXPECT_EQ(draft->attemptedName(), "Prices EU");
    EXPECT_EQ(draft->attemptedInput(), "  Prices EU ");
    // The setters still accept edits although canEditChanges is false, so typing that arrives
    // during the write is kept rather than lost.
    draft->setName("Prices EU and UK");
    editURL(monitor, "https://example.com/c");
    m_scripted->saveGate.open();
    EXPECT_TRUE(finish(std::move(saving)));

    const Monitor saved = stored(monitor);
    EXPECT_EQ(saved.name, "Prices EU");
    EXPECT_EQ(saved.version, 2);
    EXPECT_TRUE(saved.schedule.preferences.scheduleEnabled);
    // The write stores b, the URL at the time of the request, and not c, which was typed while it
    // ran.
    EXPECT_EQ(storedURL(monitor), "https://example.com/b");
    EXPECT_EQ(m_workspace->monitors().front(), saved);
    // One call comes from the load and one from the save.
    EXPECT_EQ(schedulesChanged, 2);
    // The baseline moves to the stored name while the typed name stays. The difference between
    // "Prices EU" and "Prices EU and UK" is what remains unsaved in the draft; in the session it
    // is c against the stored b.
    EXPECT_EQ(draft->baseline(), "Prices EU");
    EXPECT_EQ(draft->name(), "Prices EU and UK");
    EXPECT_EQ(draft->schedule(), everyQuarterHour());
    EXPECT_EQ(draft->attemptedName(), std::nullopt);
    EXPECT_EQ(session->version(), 2);
    EXPECT_TRUE(session->hasUnsavedChanges());
    EXPECT_TRUE(m_workspace->hasUnsavedChanges(monitor.id));
    EXPECT_FALSE(m_workspace->isBusy());
    EXPECT_EQ(m_workspace->changeActivity(), std::nullopt);
    EXPECT_EQ(m_workspace->changeOperation(), std::nullopt);
}

TEST_F(MonitorChangesSavingTest, aCombinedSaveWhoseStepsAreStaleStoresNothing)
{
    const Monitor monitor = addMonitor("Prices");
    saveOpenPage(monitor, "https://example.com/a");
    load();
    const std::shared_ptr<StepsSession> session = loadSession(monitor);
    const std::shared_ptr<MonitorChangesDraft> draft = draftOf(monitor);
    draft->setName("Renamed");
    draft->setSchedule(everyQuarterHour());
    editURL(monitor, "https://example.com/b");
    // Another writer saves on top of Steps version 1, so the session's edit, also based on version
    // 1, is now stale. The name and schedule are still current, which makes the Steps the sole
    // cause of the refusal.
    finish(m_steps.saveSteps(monitor.id, 1, StepsWorkflow{sampleDocument(std::nullopt, {}, "https://other.example")}));

    EXPECT_FALSE(finish(m_workspace->saveChanges(monitor.id)));
    // The valid name and schedule must not be stored without the Steps: the three parts succeed or
    // fail together.
    EXPECT_EQ(stored(monitor), monitor);
    EXPECT_EQ(storedURL(monitor), "https://other.example");
    EXPECT_EQ(draft->saveError(), MonitorStoreError::staleEdit());
    // The stale part is the Steps, yet the error appears under Schedule, because the request also
    // contained a schedule. The session gets the same error.
    EXPECT_EQ(draft->errorTab(), MonitorDetailTab::schedule);
    EXPECT_EQ(focusedTab(), MonitorDetailTab::schedule);
    EXPECT_EQ(session->error(), MonitorStoreError::staleEdit());
    // A stale edit is a definite refusal. The session knows that nothing was written and has no
    // doubtful outcome to settle.
    EXPECT_FALSE(session->needsReconciliation());
    // After a stale edit, saving and editing are both closed and discarding is the way left.
    EXPECT_FALSE(m_workspace->canSaveChanges(monitor.id));
    EXPECT_FALSE(m_workspace->canEditChanges(monitor.id));
    EXPECT_TRUE(m_workspace->canDiscardChanges(monitor.id));
    EXPECT_EQ(m_workspace->runBlockedReason(monitor.id), "Resolve the storage error in Schedule before running.");

    // Discarding puts the edits back and keeps the stale edit until a reload.
    EXPECT_TRUE(finish(m_workspace->discardChanges(monitor.id)));
    EXPECT_EQ(draft->name(), "Prices");
    EXPECT_FALSE(m_workspace->hasUnsavedChanges(monitor.id));
    EXPECT_EQ(draft->saveError(), MonitorStoreError::staleEdit());
    EXPECT_EQ(session->error(), MonitorStoreError::staleEdit());
    EXPECT_EQ(m_workspace->changeActivity(), std::nullopt);
    EXPECT_FALSE(m_workspace->isBusy());
}

TEST_F(MonitorChangesSavingTest, aVersionMovedByAnotherWriterShowsOnTheTabOfTheRequest)
{
    enum class Edit
    {
        name,
        schedule,
        nameAndSchedule,
        steps,
    };

    // The tab follows from what the request contains, not from which version moved. In the third
    // row just the name changed elsewhere, but the request has a schedule too, so the error
    // belongs to Schedule.
    const struct
    {
        const char* name;
        Edit edit;
        MonitorDetailTab tab;
    } rows[] = {
        {"a renamed monitor renamed elsewhere", Edit::name, MonitorDetailTab::details},
        {"a schedule changed elsewhere", Edit::schedule, MonitorDetailTab::schedule},
        {"name and schedule, only the name moved", Edit::nameAndSchedule, MonitorDetailTab::schedule},
        {"Steps saved elsewhere", Edit::steps, MonitorDetailTab::steps},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one workspace, so each brings its own monitor and reloads to get a fresh
        // draft for it.
        const Monitor monitor = addMonitor(row.name);
        saveOpenPage(monitor, "https://example.com/a");
        load();
        loadSession(monitor);
        const std::shared_ptr<MonitorChangesDraft> draft = draftOf(monitor);
        MonitorChanges elsewhere;
        if (row.edit == Edit::steps) {
            editURL(monitor, "https://example.com/b");
            finish(
                m_steps.saveSteps(monitor.id, 1, StepsWorkflow{sampleDocument(std::nullopt, {}, "https://c.example")}));
        }
        // True for the two rows that edit the name. Both writers then change it, and the other one
        // gets to storage first.
        if (row.edit != Edit::steps && row.edit != Edit::schedule) {
            draft->setName("Mine");
            elsewhere.name = "Theirs";
        }
        if (row.edit == Edit::schedule || row.edit == Edit::nameAndSchedule) {
            draft->setSchedule(everyQuarterHour());
        }
        if (row.edit == Edit::schedule) {
            elsewhere.schedule = MonitorScheduleChange{1, {ScheduleRule::defaultRule(), true}};
        }
        // The Steps row leaves both fields empty, as its competing write was already made above.
        if (elsewhere.name || elsewhere.schedule) {
            finish(m_storedMonitors.saveChanges(monitor.id, elsewhere));
        }
        // Taken after the other writer, so the comparison below shows that the refused save left
        // that writer's values alone.
        const Monitor before = stored(monitor);

        EXPECT_FALSE(finish(m_workspace->saveChanges(monitor.id)));
        EXPECT_EQ(stored(monitor), before);
        EXPECT_EQ(draft->saveError(), MonitorStoreError::staleEdit());
        EXPECT_EQ(draft->errorTab(), row.tab);
        EXPECT_EQ(focusedTab(), row.tab);
        // A reload keeps the current selection, so from the second row on the failed save itself
        // has to select its monitor.
        EXPECT_EQ(m_workspace->selection(), monitor.id);
        EXPECT_FALSE(m_workspace->isBusy());
    }
}

TEST_F(MonitorChangesSavingTest, invalidEditsStoreNothingAndPointAtTheirTab)
{
    const Monitor monitor = addMonitor("Prices");
    load();
    const std::shared_ptr<StepsSession> session = loadSession(monitor); // nothing stored: an empty URL
    const std::shared_ptr<MonitorChangesDraft> draft = draftOf(monitor);
    ScheduleDraft invalid = everyQuarterHour();
    invalid.intervalPreset = IntervalPreset::custom;
    invalid.customInterval = "1.5";
    // The expected text comes from the draft's own validation, so the test does not depend on the
    // wording for "1.5".
    const std::string invalidMessage = invalid.validationMessage(ScheduleDraft::Field::customInterval).value();

    // Name and schedule are both invalid here, and the name is reported first. Each later attempt
    // corrects the reported part and reaches the next one: details, then schedule, then Steps.
    draft->setName(" \n ");
    draft->setSchedule(invalid);
    EXPECT_FALSE(finish(m_workspace->saveChanges(monitor.id)));
    EXPECT_EQ(draft->saveError(), MonitorStoreError::validation("Enter a name."));
    EXPECT_EQ(focusedTab(), MonitorDetailTab::details);

    draft->setName("Prices EU");
    const MonitorEditFocus nameFocus = m_workspace->editFocus().value();
    EXPECT_FALSE(finish(m_workspace->saveChanges(monitor.id)));
    EXPECT_EQ(draft->saveError(), MonitorStoreError::validation(invalidMessage));
    EXPECT_TRUE(draft->showsScheduleValidation());
    EXPECT_EQ(focusedTab(), MonitorDetailTab::schedule);
    EXPECT_NE(m_workspace->editFocus(), nameFocus);

    draft->setSchedule(everyQuarterHour());
    editURL(monitor, "");
    session->draft()->steps().front()->content().openPageSettings()->setScreenshotDelayText("x");
    // Kept for comparison: even a save refused by validation gives the session a new submission
    // value.
    const Uuid submission = session->submission();
    EXPECT_FALSE(finish(m_workspace->saveChanges(monitor.id)));
    // Invalid Steps leave the draft without an error; the session shows them through its own
    // validation.
    EXPECT_EQ(draft->saveError(), std::nullopt);
    EXPECT_TRUE(session->showsValidation());
    EXPECT_NE(session->submission(), submission);
    EXPECT_EQ(focusedTab(), MonitorDetailTab::steps);

    // None of the three attempts got as far as the store.
    EXPECT_EQ(m_scripted->saves, 0);
    EXPECT_FALSE(m_workspace->isBusy());
    EXPECT_EQ(stored(monitor), monitor);
}

TEST_F(MonitorChangesSavingTest, aWriteThatReachedStorageUpdatesTheWorkspaceAfterItsDraftWasReplaced)
{
    const Monitor monitor = addMonitor("Prices");
    int schedulesChanged = 0;
    m_workspace->setOnSchedulesChanged([&schedulesChanged] { ++schedulesChanged; });
    load();
    const std::shared_ptr<MonitorChangesDraft> submitted = draftOf(monitor);
    submitted->setName("Renamed");
    submitted->setSchedule(everyQuarterHour());
    m_scripted->saveGate.close();
    auto saving = m_workspace->saveChanges(monitor.id);
    ASSERT_TRUE(waitUntil([&] { return m_scripted->saveGate.arrived() == 1; }));
    // Built from the monitor as it was before the write, so it starts with the name "Prices" and
    // the old versions.
    const auto replacement = std::make_shared<MonitorChangesDraft>(monitor);
    writableState(*m_workspace).putChangeDraft(monitor.id, replacement);

    m_scripted->saveGate.open();
    // The result is false although the write succeeded, because the submitted draft is no longer
    // the monitor's current one.
    EXPECT_FALSE(finish(std::move(saving)));
    const Monitor saved = stored(monitor);
    EXPECT_EQ(saved.name, "Renamed");
    EXPECT_EQ(m_workspace->monitors().front(), saved);
    EXPECT_EQ(schedulesChanged, 2);
    // The replacement has no edits, so it follows the stored monitor: name and schedule were both
    // written, and both expected versions go to 2.
    EXPECT_EQ(replacement->baseline(), "Renamed");
    EXPECT_EQ(replacement->expectedVersion(), 2);
    EXPECT_EQ(replacement->expectedScheduleVersion(), 2);
    EXPECT_FALSE(replacement->hasUnsavedChanges());
    // The replaced draft is left as it was, with neither a new baseline nor an error.
    EXPECT_EQ(submitted->baseline(), "Prices");
    EXPECT_EQ(submitted->saveError(), std::nullopt);
    EXPECT_FALSE(m_workspace->isBusy());
}

TEST_F(MonitorChangesSavingTest, aSaveThatMayNotStartOnlyFocusesTheMonitor)
{
    const Monitor first = addMonitor("First");
    const Monitor second = addMonitor("Second");
    load();
    draftOf(second)->setName("Second, renamed");
    // An open editor for a new monitor blocks the save, although the second monitor has an unsaved
    // name.
    m_workspace->setEditor(std::make_shared<MonitorEditorSession>());

    EXPECT_FALSE(finish(m_workspace->saveChanges(second.id)));
    EXPECT_EQ(m_workspace->selection(), second.id);
    // The focus goes to Steps even though the pending edit is a name, so a blocked save does not
    // pick its tab from the edits.
    EXPECT_EQ(focusedTab(), MonitorDetailTab::steps);
    EXPECT_EQ(m_scripted->saves, 0);

    const MonitorEditFocus before = m_workspace->editFocus().value();
    // An id that is not listed changes neither the focus nor the selection.
    m_workspace->focusMonitor(Uuid::random(), MonitorDetailTab::details);
    EXPECT_EQ(m_workspace->editFocus(), before);
    EXPECT_EQ(m_workspace->selection(), second.id);
    EXPECT_FALSE(m_workspace->canSaveChanges(first.id)); // nothing to save
}

} // namespace
} // namespace tavlen::test
