/*
 * Exercises how the steps store lets go of what it keeps for a monitor: when monitors are dropped,
 * checks deleted, unstored results retried or a provider's reads cancelled. The tests start work
 * on m_store, hold it at a chosen point with virtual time, a held browser or reader, or a database
 * trigger, and then look at what the store still reports. A task from the store can stay under way
 * while another call is made, so the order of start, interfering call and run() is what matters.
 * The last test reads charts and readings back through the same store.
 */
#include "StepsStoreWorld.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavlen::test {
namespace {

class StepsStoreRetentionTest : public StepsStoreWorld
{
public:
    // A finished manual check of the loaded monitor; its id.
    Uuid runCheck()
    {
        m_store.startExecution(m_monitor, StepsExecutionMode::manualCheck());
        // Read before settle(), while the run is still the current one; the unchecked dereference
        // relies on startExecution having set the id before it returns.
        const Uuid operationID = *state().operationID();
        settle();
        return operationID;
    }

    // The next check write of the workspace file fails (until allowWrites).
    void refuseWrites()
    {
        // The trigger aborts inserts into monitor_checks and nothing else, so reads and deletions
        // still work while it exists. It stays until dropped, and a second call before that fails
        // because the name is taken.
        execute("CREATE TRIGGER refuse BEFORE INSERT ON monitor_checks BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }

    void allowWrites() { execute("DROP TRIGGER refuse"); }

    // Takes the workflow by value so that the coroutine owns it across the one-second wait; a
    // reference could dangle by the time saveSteps gets it.
    QCoro::Task<SavedSteps> slowWrite(std::optional<std::int64_t> expectedVersion, StepsWorkflow workflow)
    {
        auto waiting = sleepFor(std::chrono::seconds(1), {}, m_time);
        co_await std::move(waiting);
        auto writing = m_repository.saveSteps(m_monitor, expectedVersion, std::move(workflow), {});
        co_return co_await std::move(writing);
    }

    // Counts calls of the settled callback in the tests that install it. They zero it after their
    // setup, so that an expected count covers the calls under test and not the runs before them.
    int settlements = 0;
};

TEST_F(StepsStoreRetentionTest, retainMonitors_forgetsEverythingOfADroppedMonitor)
{
    loadSaved();
    // A check whose write is refused leaves a pending result, a storage error and a latest
    // outcome, which gives the drop below something to forget in each place.
    refuseWrites();
    runCheck();
    ASSERT_TRUE(m_store.results().pendingResults().contains(m_monitor));
    ASSERT_TRUE(m_store.results().resultStorageErrors().contains(m_monitor));
    ASSERT_TRUE(state().latestExecutionOutcomes().contains(m_monitor));

    const Uuid other = insertMonitor("Other");
    // The delay keeps the load under way, so that the drop meets it unfinished.
    m_repository.readDelay = std::chrono::seconds(1);
    auto loading = m_store.loadSteps(other, false);
    ASSERT_TRUE(state().loads.contains(other));

    // The other monitor is missing from the retained set, so its session goes at once, while its
    // entry in loads stays until run() has let the cancelled task end.
    m_store.retainMonitors({m_monitor});
    EXPECT_TRUE(state().loads.contains(other)) << "a cancelled load leaves once it ended";
    EXPECT_EQ(state().session(other), nullptr);
    run(std::move(loading));
    EXPECT_FALSE(state().loads.contains(other));
    EXPECT_EQ(state().session(other), nullptr) << "the cancelled load applied nothing";

    // Now the roles swap. The first monitor was the only one with a check, so the maps must be
    // empty and not merely lack its key.
    m_store.retainMonitors({other});
    EXPECT_EQ(state().retainedMonitorIDs(), std::set<Uuid>{other});
    EXPECT_EQ(state().session(m_monitor), nullptr);
    EXPECT_TRUE(m_store.results().pendingResults().empty());
    EXPECT_TRUE(m_store.results().resultStorageErrors().empty());
    EXPECT_TRUE(state().latestExecutionOutcomes().empty());
    EXPECT_TRUE(state().latestExecutionIDs().empty());
    EXPECT_TRUE(state().latestExecutionCompletedAtMilliseconds().empty());
}

TEST_F(StepsStoreRetentionTest, saveOfADroppedMonitor_reportsFalse)
{
    const auto session = loadSaved();
    pageSettings(session).setUrl("https://b.test/");
    // The write takes a second of virtual time, so the monitor is dropped while it is under way (a write done
    // before the drop rightly reports true).
    auto saving = m_store.saveSteps(m_monitor, [this](std::optional<std::int64_t> expected, StepsWorkflow workflow) {
        return slowWrite(expected, std::move(workflow));
    });
    ASSERT_TRUE(session->isSaving());
    // An empty set drops the monitor while its write is still waiting. The save task must
    // nevertheless be run to its end, where it answers false and clears the saving mark and the
    // entry in saves.
    m_store.retainMonitors({});
    EXPECT_FALSE(run(std::move(saving)));
    EXPECT_FALSE(session->isSaving());
    EXPECT_TRUE(state().saves.empty());
}

TEST_F(StepsStoreRetentionTest, retainMonitors_cancelsNothingWhileAResultIsBeingWritten)
{
    const auto session = loadSaved();
    m_store.startExecution(m_monitor, StepsExecutionMode::testStep(step(session, 1)->id()));
    // Waits until the reader has been called, so that the execution is in the middle of its read
    // when the monitor is dropped.
    advanceUntil([&] { return !m_reader.calls.empty(); });
    // A result write of another monitor: the store stays busy and a running execution cannot be cancelled.
    const Uuid other = insertMonitor("Other");
    auto writing = m_store.results().recordResult(
        {MonitorCheck{Uuid::random(), other, 1, 2, std::nullopt, 0, MonitorCheckUsage{}}, {}});
    ASSERT_FALSE(m_store.results().storingResults().empty());
    // This drops the monitor whose step is running, yet no cancellation may begin while the other
    // monitor's result is being written.
    m_store.retainMonitors({other});
    EXPECT_EQ(state().cancellingMonitorID(), std::nullopt);
    // Finishes the write first and then the execution, so that nothing is left under way when the
    // test ends.
    run(std::move(writing));
    settle();
}

TEST_F(StepsStoreRetentionTest, deleteCheck_forgetsTheLatestExecutionOnlyWhenItNamesThatCheck)
{
    m_store.setOnExecutionSettled([this] { ++settlements; });
    loadSaved();
    const Uuid older = runCheck();
    const Uuid latest = runCheck();
    // The two setup runs may have counted; from here a settlement could come only from the
    // deletions.
    settlements = 0;

    // The older check is not the one recorded as latest, so deleting it must leave that entry
    // alone. Deleting the latest one then clears its id, outcome and completion time together.
    run(m_store.deleteCheck(m_monitor, older));
    EXPECT_EQ(state().latestExecutionIDs().at(m_monitor), latest);
    run(m_store.deleteCheck(m_monitor, latest));
    EXPECT_FALSE(state().latestExecutionIDs().contains(m_monitor));
    EXPECT_FALSE(state().latestExecutionOutcomes().contains(m_monitor));
    EXPECT_FALSE(state().latestExecutionCompletedAtMilliseconds().contains(m_monitor));
    EXPECT_EQ(settlements, 0) << "neither was an unstored result";
    EXPECT_EQ(count("monitor_checks"), 0);
}

TEST_F(StepsStoreRetentionTest, deletingAnUnstoredResult_clearsItAndAsksForASchedulerPass)
{
    m_store.setOnExecutionSettled([this] { ++settlements; });
    loadSaved();
    refuseWrites();
    const Uuid check = runCheck();
    ASSERT_TRUE(m_store.results().pendingResults().contains(m_monitor));
    settlements = 0;
    // The refused check has no row in the table, so the deletion has to find it among the pending
    // results. The trigger can stay, as it blocks inserts only.
    run(m_store.deleteCheck(m_monitor, check));
    EXPECT_TRUE(m_store.results().pendingResults().empty());
    EXPECT_TRUE(m_store.results().resultStorageErrors().empty());
    EXPECT_EQ(settlements, 1);
}

TEST_F(StepsStoreRetentionTest, deleteCheck_failureLeavesTheLatestExecution)
{
    loadSaved();
    const Uuid check = runCheck();
    // Removes the monitor's row without the store knowing, so that deleteCheck throws
    // missingMonitor. The latest execution may be forgotten only after a deletion that succeeded.
    execute("DELETE FROM monitors WHERE id = '" + m_monitor.lowercaseString() + "'");
    try {
        run(m_store.deleteCheck(m_monitor, check));
        ADD_FAILURE() << "the deletion succeeded";
    } catch (const MonitorStoreError& error) {
        EXPECT_EQ(error, MonitorStoreError::missingMonitor());
    }
    EXPECT_EQ(state().latestExecutionIDs().at(m_monitor), check);
}

TEST_F(StepsStoreRetentionTest, retryStoringResult_waitsForAnIdleStoreThenStoresOnce)
{
    m_store.setOnExecutionSettled([this] { ++settlements; });
    loadSaved();
    refuseWrites();
    const Uuid check = runCheck();
    // Writes work again from here, so a result that stays pending below is held back by the busy
    // store and not by the database.
    allowWrites();
    settlements = 0;

    // Another monitor's check runs: the retry does nothing.
    const Uuid other = insertMonitor("Other");
    loadSaved(other);
    // Holding the reader keeps the other monitor's check running for as long as the retry is
    // tried.
    m_reader.hold = true;
    m_store.startExecution(other, StepsExecutionMode::manualCheck());
    advanceUntil([&] { return !m_reader.calls.empty(); });
    run(m_store.retryStoringResult(m_monitor));
    EXPECT_TRUE(m_store.results().pendingResults().contains(m_monitor));
    EXPECT_EQ(settlements, 0);
    m_store.cancelExecution(other);
    settle();
    // The cancelled run may have counted as a settlement, so the count starts again before the
    // retry that should succeed.
    settlements = 0;

    // Navigation blocks a retry just as a running check does, even though no execution is under
    // way now.
    m_store.setIsNavigating(true);
    run(m_store.retryStoringResult(m_monitor));
    EXPECT_TRUE(m_store.results().pendingResults().contains(m_monitor));
    m_store.setIsNavigating(false);

    run(m_store.retryStoringResult(m_monitor));
    EXPECT_TRUE(m_store.results().pendingResults().empty());
    EXPECT_EQ(settlements, 1);
    // The result is stored under the id of the original run; a retry does not make a new check.
    EXPECT_EQ(finish(m_store.loadChecks(m_monitor, std::nullopt, 51)).front().id, check);
}

TEST_F(StepsStoreRetentionTest, cancelReadingForProvider_cancelsOnlyAReadOfThatProvider)
{
    const auto session = loadSaved();
    // Holds the run in its Open page step, where no model is reading, so that even the provider
    // the monitor uses has nothing to cancel.
    m_browser.holdStart = true;
    m_store.startExecution(m_monitor, StepsExecutionMode::manualCheck());
    advanceUntil([&] { return !m_browser.calls.empty(); });
    m_store.cancelReadingForProvider(ModelSelection::Provider::openAI);
    EXPECT_EQ(state().cancellingMonitorID(), std::nullopt) << "an Open page step runs";
    m_browser.holdStart = false;
    m_store.cancelExecution(m_monitor);
    settle();

    m_reader.hold = true;
    m_store.startExecution(m_monitor, StepsExecutionMode::manualCheck());
    // Expecting exactly one call relies on the first run having ended before it reached the
    // reader.
    advanceUntil([&] { return m_reader.calls.size() == 1; });
    m_store.cancelReadingForProvider(ModelSelection::Provider::anthropic);
    EXPECT_EQ(state().cancellingMonitorID(), std::nullopt);
    // The read uses openAI, so the anthropic request above leaves it alone and this one starts the
    // cancellation. The outcome is recorded once settle() has let the run end.
    m_store.cancelReadingForProvider(ModelSelection::Provider::openAI);
    EXPECT_EQ(state().cancellingMonitorID(), m_monitor);
    settle();
    EXPECT_EQ(state().latestExecutionOutcomes().at(m_monitor), MonitorCheckOutcome::cancelled);
}

TEST_F(StepsStoreRetentionTest, chartsAndHistory_readThroughTheCheckStore)
{
    loadSaved();
    // Puts the check at about 50,000 ms: a range with an open start takes it in, while one that
    // starts at 55,000 ms begins after it, so the two snapshots must differ.
    m_time.setDate(Date::fromMilliseconds(50'000));
    const Uuid check = runCheck();
    const ChartSnapshot whole = finish(m_store.loadSnapshot(m_monitor, ChartRange{std::nullopt, 60'000}));
    const ChartSnapshot window = finish(m_store.loadSnapshot(m_monitor, ChartRange{55'000, 60'000}));
    EXPECT_NE(whole, window);
    EXPECT_EQ(finish(m_store.loadReadings(check)).size(), 1u);
    try {
        // Start and end are both 60,000 ms, so the range is empty and must be refused as a
        // validation error instead of giving an empty chart.
        finish(m_store.loadSnapshot(m_monitor, ChartRange{60'000, 60'000}));
        ADD_FAILURE() << "an empty range was read";
    } catch (const MonitorStoreError& error) {
        EXPECT_EQ(error.kind(), MonitorStoreError::Kind::validation);
    }
}

} // namespace
} // namespace tavlen::test
