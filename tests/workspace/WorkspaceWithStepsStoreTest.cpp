/*
 * Runs the workspace and the real steps store together over one database, to check what they must
 * agree on: why a check cannot start, which sessions survive a load, and how a combined save of
 * name, schedule and steps succeeds, fails or is left in doubt. Edits go into the workspace's
 * change draft and the store's session draft, and saveChanges() or discardChanges() then settles
 * both. The tests read the result back through repositories of their own, or use these to act as
 * another writer. Steps must be loaded into a session before a test can edit them.
 */
#include "SQLiteStepsRepository.h"
#include "ScriptedMonitorRepository.h"
#include "StepContent.h"
#include "StepsBrowser.h"
#include "StepsOpenPageSettings.h"
#include "StepsScreenshotCapturing.h"
#include "StepsSession.h"
#include "StepsStore.h"
#include "WorkspaceTestFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavlen::test {
namespace {

// Capture that is never available: these tests run no step.
class NoCapture final : public StepsScreenshotCapturing, public StepsBrowser
{
public:
    bool capturing() const override { return false; }

    std::optional<std::string> unavailableReason() const override { return "No browser in this test."; }

    // One object plays both roles, so the store gets its browser from the capture it was given.
    const StepsBrowser& browser() const override { return *this; }

    // The body has no co_await or co_return, so this is an ordinary function: the exception leaves
    // the call itself rather than the awaited task. The same goes for startSession() and
    // captureSnapshot().
    QCoro::Task<std::shared_ptr<const StepsScreenshot>> capture(std::string,
                                                                std::int64_t,
                                                                BrowserCaptureSettings,
                                                                StepsOpenPageSettings&,
                                                                std::function<bool()>,
                                                                std::optional<std::vector<BrowserRect>>,
                                                                std::stop_token) override
    {
        throw std::logic_error("no capture in this test");
    }

    bool isConnected() const override { return false; }

    bool isIdle() const override { return false; }

    std::string connectionState() const override { return "Not connected"; }

    std::optional<std::string> connectionID() const override { return std::nullopt; }

    const StepsBrowserChanges& changes() const override { return m_changes; }

    QCoro::Task<void>
    startSession(std::string, std::string, std::optional<BrowserCaptureSettings>, std::stop_token) override
    {
        throw std::logic_error("no session in this test");
    }

    QCoro::Task<BrowserSnapshot> captureSnapshot(int, std::stop_token) override
    {
        throw std::logic_error("no snapshot in this test");
    }

    // Unlike the throwing methods this is a real coroutine, so a caller can await it and gets
    // false.
    QCoro::Task<bool> finishSession(std::string, std::string) override { co_return false; }

private:
    // A member because changes() hands out a reference, which must stay valid as long as this
    // object.
    StepsBrowserChanges m_changes;
};

// The workspace wired to the real steps store over the same workspace file.
class WorkspaceWithStepsStoreTest : public WorkspaceTest
{
protected:
    // Replaces the workspace that the base class built over the scripted steps store. The real
    // store already exists here, since SetUp() runs after all members are constructed.
    void SetUp() override { m_workspace = std::make_unique<MonitorWorkspace>(m_repository, m_store); }

    void TearDown() override
    {
        // Lets the store's work end while the workspace, the repository and the capture are still
        // alive.
        finish(m_store->waitUntilIdle(true));
        // The store goes before the repository and the capture it holds by reference.
        m_workspace.reset();
        // Drops the fixture's own reference; the workspace, which shares the store, has let go of
        // it just before.
        m_store.reset();
        // Comes last so that deferred deletes queued by the two resets are flushed as well.
        WorkspaceTest::TearDown();
    }

    // The repository and the capture are declared before the store because members are initialised
    // in this order and the store is built from both.
    SQLiteStepsRepository m_steps{m_database};
    NoCapture m_capture;
    std::shared_ptr<StepsStore> m_store = std::make_shared<StepsStore>(
        m_steps, m_capture, nullptr, nullptr, nullptr, BrowserCaptureSettings{1280, 800, 1, false});
};

TEST_F(WorkspaceWithStepsStoreTest, theStoreAsksTheWorkspaceFirstWhyACheckCannotStart)
{
    const Monitor monitor = addMonitor("Prices");
    load();
    m_workspace->changeDraft(monitor.id)->setName("Edited");
    // The capture has a reason of its own, "No browser in this test.", so getting this text shows
    // that the workspace's answer comes first.
    EXPECT_EQ(m_store->unavailableReason(monitor.id), "Save monitor changes before running.");
}

TEST_F(WorkspaceWithStepsStoreTest, aLoadReconcilesSessionsInDoubtAndDropsThoseOfMonitorsGone)
{
    const Monitor kept = addMonitor("Kept");
    const Monitor gone = addMonitor("Gone");
    saveOpenPage(kept, "https://shop.example/");
    load();
    finish(m_store->loadSteps(kept.id, false));
    finish(m_store->loadSteps(gone.id, false));
    const std::shared_ptr<StepsSession> session = m_store->session(kept.id);
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->draft());
    // Puts the session by hand into the state that a save with a lost answer leaves behind.
    session->setError(MonitorStoreError::storage());
    session->setNeedsReconciliation(true);

    // Deleted in the database directly, so the workspace and the store find out only through the
    // second load.
    finish(m_storedMonitors.deleteMonitor(gone.id));
    load();
    EXPECT_EQ(m_store->session(gone.id), nullptr);
    // The very same session object must survive, since others may hold a pointer to it.
    EXPECT_EQ(m_store->session(kept.id), session);
    EXPECT_FALSE(session->needsReconciliation());
    EXPECT_EQ(session->error(), std::nullopt); // the stored steps are what the session holds
}

// Edits the URL of the Open page step in the monitor's Steps session.
void editURL(StepsStore& store, const Monitor& monitor, std::string url)
{
    // Nothing is checked on the way: the session must exist with a loaded draft, and its first
    // step must be an Open page step.
    store.session(monitor.id)->draft()->steps().front()->content().openPageSettings()->setUrl(std::move(url));
}

ScheduleDraft everyQuarterHour()
{
    ScheduleDraft schedule;
    schedule.intervalPreset = IntervalPreset::fifteenMinutes;
    schedule.scheduleEnabled = true;
    return schedule;
}

TEST_F(WorkspaceWithStepsStoreTest, nameScheduleAndStepsAreSavedTogetherOrNotAtAll)
{
    const Monitor monitor = addMonitor("Prices");
    saveOpenPage(monitor, "https://shop.example/a");
    load();
    finish(m_store->loadSteps(monitor.id, false));
    const std::shared_ptr<StepsSession> session = m_store->session(monitor.id);
    const std::shared_ptr<MonitorChangesDraft> draft = m_workspace->changeDraft(monitor.id);
    draft->setName("Prices EU");
    draft->setSchedule(everyQuarterHour());
    editURL(*m_store, monitor, "https://shop.example/b");

    EXPECT_TRUE(finish(m_workspace->saveChanges(monitor.id)));
    const Monitor saved = finish(m_storedMonitors.monitors()).front();
    EXPECT_EQ(saved.name, "Prices EU");
    EXPECT_EQ(saved.schedule.version, 2);
    // saveOpenPage() stored version 1 and the combined save made it 2; the session must follow, as
    // its next save is checked against that version.
    EXPECT_EQ(finish(m_steps.savedSteps(monitor.id))->version, 2);
    EXPECT_EQ(session->version(), 2);
    EXPECT_FALSE(m_workspace->hasUnsavedChanges(monitor.id));

    // Another writer saves the Steps: the next combined save stores none of its parts.
    draft->setName("Prices UK");
    // Taken from the monitor as it was created, so this goes back from the quarter-hour schedule
    // just saved. Name, schedule and steps thus all differ from what is stored.
    draft->setSchedule(ScheduleDraft::fromMonitor(monitor));
    editURL(*m_store, monitor, "https://shop.example/c");
    // The expected version 2 matches the stored one, so this save succeeds and makes version 3.
    // The session still holds 2, which makes the combined save below stale.
    finish(m_steps.saveSteps(monitor.id, 2, StepsWorkflow{sampleDocument(std::nullopt, {}, "https://other.example")}));
    EXPECT_FALSE(finish(m_workspace->saveChanges(monitor.id)));
    // Comparing the whole monitor shows that neither the new name nor the schedule was stored,
    // although only the steps were in conflict.
    EXPECT_EQ(finish(m_storedMonitors.monitors()).front(), saved);
    // Still the other writer's version; a combined save that got through would have made it 4.
    EXPECT_EQ(finish(m_steps.savedSteps(monitor.id))->version, 3);
    EXPECT_EQ(draft->saveError(), MonitorStoreError::staleEdit());
    EXPECT_EQ(draft->errorTab(), MonitorDetailTab::schedule);
    EXPECT_EQ(session->error(), MonitorStoreError::staleEdit());
    EXPECT_FALSE(m_workspace->isBusy());
}

TEST_F(WorkspaceWithStepsStoreTest, aDiscardAfterASaveWhoseAnswerWasLostFindsTheSaveStored)
{
    // Wraps the gated repository, so calls still reach the real database while the answer to one
    // of them can be replaced by an error.
    const auto scripted = std::make_shared<ScriptedMonitorRepository>(m_repository);
    m_workspace = std::make_unique<MonitorWorkspace>(scripted, m_store);
    const Monitor monitor = addMonitor("Prices");
    saveOpenPage(monitor, "https://shop.example/a");
    load();
    finish(m_store->loadSteps(monitor.id, false));
    const std::shared_ptr<StepsSession> session = m_store->session(monitor.id);
    const std::shared_ptr<MonitorChangesDraft> draft = m_workspace->changeDraft(monitor.id);
    draft->setName("Prices EU");
    editURL(*m_store, monitor, "https://shop.example/b");
    // Set only after the reads above, so that it is the save whose answer is lost.
    scripted->loseNextAnswer = MonitorStoreError::storage();

    EXPECT_FALSE(finish(m_workspace->saveChanges(monitor.id)));
    EXPECT_EQ(draft->saveError(), MonitorStoreError::storage());
    // The save may or may not have been stored, so saving again is blocked until that is settled.
    EXPECT_TRUE(session->needsReconciliation());
    EXPECT_FALSE(m_workspace->canSaveChanges(monitor.id));

    EXPECT_TRUE(finish(m_workspace->discardChanges(monitor.id)));
    EXPECT_EQ(draft->saveError(), std::nullopt);
    // Discarding returns to what is stored. The save had gone through, so that is "Prices EU" and
    // not the earlier "Prices".
    EXPECT_EQ(draft->name(), "Prices EU");
    EXPECT_FALSE(session->needsReconciliation());
    EXPECT_EQ(session->error(), std::nullopt);
    // Version 2 is the one written by the save that reported an error; the session has now taken
    // it over.
    EXPECT_EQ(session->version(), 2);
    EXPECT_FALSE(m_workspace->hasUnsavedChanges(monitor.id));
    EXPECT_EQ(m_workspace->monitors().front().name, "Prices EU");
    EXPECT_EQ(m_workspace->changeActivity(), std::nullopt);
    EXPECT_FALSE(m_workspace->isBusy());
}

} // namespace
} // namespace tavlen::test
