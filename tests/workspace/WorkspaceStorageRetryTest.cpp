/*
 * Checks how the workspace recovers after storage failed, lost an answer or changed elsewhere,
 * through retrying, discarding, and discarding with a reload. The tests script one fault or change
 * the stored data behind the workspace, then compare three views: the monitor's changes draft, its
 * Steps session and what is stored. The store's event log shows the order in which the workspace
 * calls on it. Operations are run to their end with finish(), save where a test has to look at one
 * halfway.
 */
#include "FileModesObeyed.h"
#include "WorkspaceEditingFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace tavlen::test {
namespace {

class WorkspaceStorageRetryTest : public WorkspaceEditingTest
{
protected:
    // Matches the whole text of an event. The log keeps growing, so a test that cares about one
    // operation clears it first.
    bool happened(const std::string& event) const
    {
        return std::find(m_store->events.begin(), m_store->events.end(), event) != m_store->events.end();
    }
};

TEST_F(WorkspaceStorageRetryTest, aRetryAfterAWriteThatReachedStorageAcceptsWhatWasStored)
{
    const Monitor monitor = addMonitor("Prices");
    saveOpenPage(monitor, "https://example.com/a");
    load();
    // The session has to be loaded before editURL(), which goes straight through the session's
    // draft to its first step.
    const std::shared_ptr<StepsSession> session = loadSession(monitor);
    const std::shared_ptr<MonitorChangesDraft> draft = draftOf(monitor);
    draft->setName("Renamed");
    draft->setSchedule(everyQuarterHour());
    editURL(monitor, "https://example.com/b");
    // The write goes through and only its answer is replaced by this error, so storage holds the
    // new values while the workspace still shows the old monitor.
    m_scripted->loseNextAnswer = MonitorStoreError::storage();

    EXPECT_FALSE(finish(m_workspace->saveChanges(monitor.id)));
    EXPECT_EQ(draft->saveError(), MonitorStoreError::storage());
    EXPECT_TRUE(session->needsReconciliation());
    EXPECT_FALSE(m_workspace->canSaveChanges(monitor.id));
    EXPECT_FALSE(m_workspace->canEditChanges(monitor.id));
    EXPECT_EQ(m_workspace->monitors().front(), monitor); // the answer was lost

    // An unrelated error, set to show that a successful retry clears it as well.
    m_workspace->setActionError(MonitorStoreError::busy());
    finish(m_workspace->retryStorage(monitor.id));
    EXPECT_TRUE(happened("reload"));
    EXPECT_EQ(draft->saveError(), std::nullopt);
    EXPECT_EQ(draft->name(), "Renamed");
    // The baseline has moved to the new name, so the draft counts as saved without a second write.
    EXPECT_EQ(draft->baseline(), "Renamed");
    EXPECT_EQ(draft->schedule(), everyQuarterHour());
    EXPECT_EQ(draft->attemptedName(), std::nullopt);
    EXPECT_EQ(session->error(), std::nullopt);
    EXPECT_FALSE(session->needsReconciliation());
    // The save whose answer was lost made this version, and the retry takes it over.
    EXPECT_EQ(session->version(), 2);
    EXPECT_FALSE(m_workspace->hasUnsavedChanges(monitor.id));
    EXPECT_EQ(m_workspace->monitors().front(), stored(monitor));
    EXPECT_EQ(m_workspace->actionError(), std::nullopt);
    EXPECT_TRUE(m_workspace->canEditChanges(monitor.id));
    EXPECT_FALSE(m_workspace->isBusy());
}

TEST_F(WorkspaceStorageRetryTest, aDiscardRetriesStorageFirstAndStopsWhileTheReadStillFails)
{
    const Monitor first = addMonitor("First");
    const Monitor monitor = addMonitor("Prices");
    load();
    m_workspace->select(monitor.id);
    const std::shared_ptr<MonitorChangesDraft> draft = draftOf(monitor);
    draft->setName("Renamed");
    // Unlike a lost answer, this write stores nothing, which is why the discard at the end comes
    // back to "Prices".
    m_scripted->failNextWrite = MonitorStoreError::storage();
    EXPECT_FALSE(finish(m_workspace->saveChanges(monitor.id)));
    ASSERT_EQ(draft->saveError(), MonitorStoreError::storage());
    EXPECT_EQ(draft->errorTab(), MonitorDetailTab::details);

    // Fails a single read: the first discard meets it, and the second reads normally.
    m_scripted->failNextRead = MonitorStoreError::invalidStoredData();
    // Deleted behind the workspace's back. Its list keeps both monitors until a read succeeds, so
    // the size tells whether the failed discard took anything over.
    finish(m_storedMonitors.deleteMonitor(first.id));
    EXPECT_FALSE(finish(m_workspace->discardChanges(monitor.id)));
    EXPECT_EQ(draft->saveError(), MonitorStoreError::invalidStoredData());
    EXPECT_EQ(draft->errorTab(), MonitorDetailTab::details);
    EXPECT_EQ(draft->name(), "Renamed");
    EXPECT_EQ(m_workspace->monitors().size(), 2U); // nothing else changed
    EXPECT_EQ(m_workspace->changeActivity(), std::nullopt);
    EXPECT_FALSE(m_workspace->isBusy());

    // With the read working, the same call takes over the stored list, now without the first
    // monitor, and only then drops the edited name.
    EXPECT_TRUE(finish(m_workspace->discardChanges(monitor.id)));
    EXPECT_EQ(draft->saveError(), std::nullopt);
    EXPECT_EQ(draft->name(), "Prices");
    EXPECT_EQ(draft->attemptedName(), std::nullopt);
    EXPECT_EQ(m_workspace->monitors(), std::vector<Monitor>{monitor});
    EXPECT_EQ(m_workspace->selection(), monitor.id);
    EXPECT_EQ(m_workspace->changeActivity(), std::nullopt);
}

TEST_F(WorkspaceStorageRetryTest, discardAndReloadFirstEndsTheMonitorsRunningCheck)
{
    const Monitor monitor = addMonitor("Prices");
    saveOpenPage(monitor, "https://example.com/a");
    load();
    loadSession(monitor);
    const std::shared_ptr<MonitorChangesDraft> draft = draftOf(monitor);
    draft->setName("Renamed");
    draft->setSaveError(MonitorStoreError::staleEdit());
    editURL(monitor, "https://example.com/b");
    m_store->runCheck(monitor.id);
    // Keeps the cancelled check from ending, so the test can see that the reload waits for the end
    // and not just for the cancelling.
    m_store->checkEndGate.close();
    m_store->events.clear();

    // Not finished here, because it cannot complete while the gate is closed. The gate is opened
    // below before finish() is called.
    auto reloading = m_workspace->discardAndReload(monitor.id);
    ASSERT_TRUE(waitUntil([&] { return happened("check cancelled"); }));
    EXPECT_TRUE(m_workspace->isBusy());
    EXPECT_FALSE(happened("load"));
    m_store->checkEndGate.open();
    finish(std::move(reloading));

    EXPECT_EQ(m_store->events, (std::vector<std::string>{"settle", "check cancelled", "check ended", "load"}));
    // The reload makes a new draft object, so a pointer held from before no longer shows the
    // monitor's current state.
    EXPECT_NE(draftOf(monitor), draft);
    EXPECT_EQ(draftOf(monitor)->saveError(), std::nullopt);
    EXPECT_FALSE(m_workspace->hasUnsavedChanges(monitor.id));
    EXPECT_EQ(m_store->session(monitor.id)->draft()->steps().front()->content().openPageSettings()->url(),
              "https://example.com/a");
    EXPECT_FALSE(m_workspace->isBusy());
}

TEST_F(WorkspaceStorageRetryTest, discardAndReloadOfAMonitorDeletedElsewhereForgetsIt)
{
    const Monitor first = addMonitor("First");
    const Monitor second = addMonitor("Second");
    load();
    loadSession(second);
    m_workspace->select(second.id);
    draftOf(second)->setName("Renamed");
    finish(m_storedMonitors.deleteMonitor(second.id));
    m_store->events.clear();

    finish(m_workspace->discardAndReload(second.id));
    EXPECT_EQ(m_workspace->monitors(), std::vector<Monitor>{first});
    EXPECT_EQ(draftOf(second), nullptr);
    EXPECT_EQ(m_store->session(second.id), nullptr);
    EXPECT_EQ(m_workspace->selection(), first.id);
    // The steps are settled but never loaded, as the monitor turns out to be gone.
    EXPECT_EQ(m_store->events, std::vector<std::string>{"settle"});
    EXPECT_EQ(m_workspace->loadState(), WorkspaceLoadState::ready());
}

TEST_F(WorkspaceStorageRetryTest, aRetryWhileBusyDoesNothing)
{
    const Monitor monitor = addMonitor("Prices");
    load();
    // As while another workspace operation runs (discarding waits for a running save, so one cannot stand in).
    writableState(*m_workspace).setIsBusy(true);
    // Counted after the first load, so one more read by any of the three calls would show.
    const int reads = m_repository->monitorReads;
    finish(m_workspace->retryStorage(monitor.id));
    finish(m_workspace->discardAndReload(monitor.id));
    EXPECT_FALSE(finish(m_workspace->discardChanges(monitor.id)));
    EXPECT_EQ(m_repository->monitorReads, reads);
    // The flag belongs to the other operation, so a refused call must not clear it on its way out.
    EXPECT_TRUE(m_workspace->isBusy());
    EXPECT_TRUE(m_store->events.empty());
}

// Root passes every mode check. Held while the fixture is made, it holds the workspace database's thread, started
// then, to file modes as their owner is.
struct HeldToFileModes
{
    FileModesObeyed asOwner;
};

// The order of the bases matters: the first is constructed before the workspace fixture and
// destroyed after it, so it covers the database's whole life.
class ReadOnlyWorkspaceFileTest : private HeldToFileModes, public WorkspaceEditingTest
{
protected:
    std::filesystem::path m_file = m_directory / "Tavlen.sqlite";
};

// A workspace file restored with the wrong mode: its monitors are shown, saving fails with a sentence that names the
// data folder, and once the file can be written, Retry and the save after it succeed without a restart.
TEST_F(ReadOnlyWorkspaceFileTest, showsItsMonitorsAndSavesAfterARetryOnceItCanBeWritten)
{
    // Declared outside the block so that it outlives the database that creates it, which is closed
    // at the block's end.
    Monitor monitor;
    {
        // Through a database of its own: the workspace's opens the file only once it is read-only.
        MonitorDatabase writable(m_file);
        monitor = finish(SQLiteMonitorRepository(writable, m_clock).create(Uuid::random(), "Prices"));
    }
    using std::filesystem::perms;
    // Replaces the whole mode, leaving the owner with reading only.
    std::filesystem::permissions(m_file, perms::owner_read);

    struct Writable
    {
        std::filesystem::path file;

        // Runs also when a failed ASSERT leaves the test early, so the file does not stay
        // read-only.
        ~Writable() { std::filesystem::permissions(file, perms::owner_read | perms::owner_write); }
    } restore{m_file};

    load();
    EXPECT_EQ(m_workspace->loadState(), WorkspaceLoadState::ready());
    EXPECT_EQ(m_workspace->monitors(), std::vector<Monitor>{monitor});
    const std::shared_ptr<MonitorChangesDraft> draft = draftOf(monitor);
    draft->setName("Renamed");
    EXPECT_FALSE(finish(m_workspace->saveChanges(monitor.id)));
    // An ASSERT, since the next check reads through the optional error.
    ASSERT_EQ(draft->saveError(), MonitorStoreError::readOnly());
    EXPECT_NE(draft->saveError()->errorDescription().find("data folder (usually ~/.local/share) cannot be written"),
              std::string::npos);

    std::filesystem::permissions(m_file, perms::owner_read | perms::owner_write);
    finish(m_workspace->retryStorage(monitor.id));
    // The retry clears the error and keeps the edited name but does not store it; that takes the
    // save that follows.
    EXPECT_EQ(draft->saveError(), std::nullopt);
    EXPECT_EQ(draft->name(), "Renamed");
    EXPECT_TRUE(finish(m_workspace->saveChanges(monitor.id)));
    EXPECT_EQ(stored(monitor).name, "Renamed");
    EXPECT_FALSE(m_workspace->hasUnsavedChanges(monitor.id));
}

} // namespace
} // namespace tavlen::test
