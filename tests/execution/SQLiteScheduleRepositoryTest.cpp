/*
 * Drives the schedule repository against the fixture's database and checks which checks it queues,
 * what runtime state it stores and which queued rows it lets a caller claim. A test writes
 * monitors, schedules and models, mostly by plain SQL, then calls refresh with a made-up current
 * time, so hours or days pass without waiting. The snapshot that comes back is compared with
 * expected values and often with the tables themselves. A first refresh has to come before the one
 * that queues something, because it only starts the state and sets the first due time. Claims then
 * take rows from the latest snapshot.
 */
#include "SQLiteScheduleRepository.h"

#include "Iso8601.h"
#include "ScheduleRule.h"
#include "WorkspaceFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tavlen::test {
namespace {

// With each weekday allowed, only the interval or the times of day decide when a rule falls due.
const WeekdaySet allDays{1, 2, 3, 4, 5, 6, 7};

// Returns a value, so it cannot use a fatal ASSERT: text that does not parse marks the test as
// failed and carries on with a default Date.
Date at(const char* text)
{
    const auto date = parseISO8601DateTime(text);
    EXPECT_TRUE(date.has_value()) << text;
    return date.value_or(Date());
}

// Edits go to the database behind the repository's back, so it can learn of them only at its next
// refresh or claim. That is what the tests on changes between passes rely on.
class SQLiteScheduleRepositoryTest : public WorkspaceFixture
{
protected:
    // A monitor with scheduling on under the rule, at the given schedule version.
    Uuid scheduledMonitor(const ScheduleRule& rule, std::int64_t version = 1)
    {
        const Uuid id = insertMonitor();
        setSchedule(id, rule, true, version);
        return id;
    }

    // Writes the schedule columns alone. Runtime state and queued rows stay as they were, so
    // raising the version here leaves rows of the old version behind for the repository to deal
    // with.
    void setSchedule(const Uuid& id, const ScheduleRule& rule, bool enabled, std::int64_t version)
    {
        execute("UPDATE monitors SET schedule_json = '" + rule.encodeStored() +
                "', schedule_enabled = " + (enabled ? "1" : "0") + ", schedule_version = " + std::to_string(version) +
                " WHERE id = '" + id.lowercaseString() + "'");
    }

    // The zone is fixed to UTC so that an at-rule's times of day match the Z times in the tests: 8
    // * 60 minutes is 08:00Z.
    ScheduleSnapshot refresh(Date now) { return finish(m_repository.refresh(now, "Etc/UTC")); }

    std::string stateJson(const Uuid& id)
    {
        // A monitor with no runtime row gives the text NULL, which the last test uses to show that
        // nothing was written.
        return queryText("SELECT state_json FROM schedule_runtime WHERE monitor_id = '" + id.lowercaseString() + "'");
    }

    // One repository serves all refreshes of a test, so whatever it keeps in memory from one pass
    // is still there at the next.
    SQLiteScheduleRepository m_repository{m_database};
};

TEST_F(SQLiteScheduleRepositoryTest, EveryRuleStartsFreshAndQueuesADueOccurrenceOnce)
{
    const Uuid id = scheduledMonitor(ScheduleRule::every({60, allDays, std::nullopt}));

    // With no runtime row yet, the pass starts a state at token 1, enabled now and due one
    // interval later, 11:00. Nothing is queued at the moment a schedule starts.
    ScheduleSnapshot snapshot = refresh(at("2026-03-02T10:00:00Z"));
    EXPECT_EQ(snapshot.states.at(id),
              (ScheduleState{1, at("2026-03-02T10:00:00Z"), at("2026-03-02T11:00:00Z"), std::nullopt}));
    EXPECT_TRUE(snapshot.queue.empty());
    const auto stored = nlohmann::json::parse(stateJson(id));
    // The three keys are token, enabledAt and nextDue; an every-rule has no cursor, and the key is
    // left out rather than stored as null.
    EXPECT_EQ(stored.size(), 3u) << stored.dump();
    EXPECT_FALSE(stored.contains("cursor"));

    // The pass comes 0.4 s after the due time. The queued row keeps the planned 11:00:00.000,
    // while the next due time counts from the pass itself: 12:00:00.400.
    const Date late = at("2026-03-02T11:00:00.400Z");
    snapshot = refresh(late);
    ASSERT_EQ(snapshot.queue.size(), 1u);
    const QueuedCheck queued = snapshot.queue.front();
    EXPECT_EQ(queued.monitorID, id);
    EXPECT_EQ(queued.scheduleVersion, 1);
    EXPECT_EQ(queued.dueAtMilliseconds, at("2026-03-02T11:00:00Z").milliseconds());
    EXPECT_EQ(snapshot.states.at(id).token, 2);
    EXPECT_EQ(snapshot.states.at(id).nextDue, late.addingSeconds(3600));

    // Nothing further falls due within the interval: the same row, the same state.
    const ScheduleSnapshot again = refresh(late.addingSeconds(30));
    EXPECT_EQ(again.queue, snapshot.queue);
    EXPECT_EQ(again.states, snapshot.states);
}

TEST_F(SQLiteScheduleRepositoryTest, MissedOccurrencesAfterALongSuspendCoalesceIntoOneRow)
{
    const Uuid id = scheduledMonitor(ScheduleRule::every({15, allDays, std::nullopt}));
    refresh(at("2026-03-02T10:00:00Z"));

    // From 10:00 on the 2nd to this moment is 4182 minutes, so 278 intervals of 15 minutes have
    // gone by. They yield one row and one step of the token, and the next due time is 07:57:10,
    // counted from the wake.
    const Date wake = at("2026-03-05T07:42:10Z");
    ScheduleSnapshot snapshot = refresh(wake);
    ASSERT_EQ(snapshot.queue.size(), 1u);
    EXPECT_EQ(snapshot.states.at(id).token, 2);
    EXPECT_EQ(snapshot.states.at(id).nextDue, wake.addingSeconds(15 * 60));
    const QueuedCheck first = snapshot.queue.front();

    // The next occurrence falls due while the first is still queued: counted, not queued.
    snapshot = refresh(wake.addingSeconds(15 * 60 + 1));
    EXPECT_EQ(snapshot.queue, std::vector<QueuedCheck>{first});
    // The token moves on with an occurrence that adds no row, so it cannot be read as the number
    // of checks queued.
    EXPECT_EQ(snapshot.states.at(id).token, 3);
    // Counts the table itself, since a snapshot may leave out rows that are still stored, as it
    // does for a disabled monitor.
    EXPECT_EQ(count("scheduled_checks_queue"), 1);
}

TEST_F(SQLiteScheduleRepositoryTest, AtRuleQueuesOnlyTheLatestMissedTime)
{
    // Times are minutes after midnight, here 08:00 and 12:00. The first refresh, at 20:00, is past
    // both, so the first due time is 08:00 the next day.
    const Uuid id = scheduledMonitor(ScheduleRule::at({{8 * 60, 12 * 60}, allDays}));
    EXPECT_EQ(refresh(at("2026-03-01T20:00:00Z")).states.at(id).nextDue, at("2026-03-02T08:00:00Z"));

    // By 13:05 both 08:00 and 12:00 have passed unseen. Only 12:00 is queued, and 08:00 is dropped
    // for good because the cursor moves past it.
    const ScheduleSnapshot snapshot = refresh(at("2026-03-02T13:05:00Z"));
    ASSERT_EQ(snapshot.queue.size(), 1u);
    EXPECT_EQ(snapshot.queue.front().dueAtMilliseconds, at("2026-03-02T12:00:00Z").milliseconds());
    const ScheduleState& state = snapshot.states.at(id);
    // The cursor is the latest time taken, written as year, month, day, hour and minute:
    // 2026-03-02 12:00.
    EXPECT_EQ(state.cursor, "202603021200");
    EXPECT_EQ(state.nextDue, at("2026-03-03T08:00:00Z"));
}

// The clock ran eight hours ahead and was put right: the every-minute monitor checks each minute again at once,
// the at-rule keeps to its taken times.
TEST_F(SQLiteScheduleRepositoryTest, AClockSetBackStoresAnEveryRuleOneIntervalAheadAndLeavesAtRulesAlone)
{
    const Uuid everyMinute = scheduledMonitor(ScheduleRule::every({1, allDays, std::nullopt}));
    const Uuid daily = scheduledMonitor(ScheduleRule::at({{13 * 60, 21 * 60}, allDays}));
    refresh(at("2026-03-02T20:52:00Z"));
    const ScheduleSnapshot ahead = refresh(at("2026-03-02T21:00:30Z"));
    ASSERT_EQ(ahead.queue.size(), 2u);
    // Claiming both rows empties the queue, so the empty queue expected after the clock change
    // shows that the change queued nothing by itself.
    for (const QueuedCheck& check : ahead.queue) {
        ASSERT_TRUE(finish(m_repository.claim(check)));
    }
    const ScheduleState aheadState = ahead.states.at(everyMinute);
    ASSERT_EQ(aheadState.nextDue, at("2026-03-02T21:01:30Z"));
    const std::string dailyJson = stateJson(daily);

    // The stored due time, 21:01:30, is now eight hours off, far more than the one-minute
    // interval. Left alone, it would keep the monitor silent until then; the pass brings it back
    // to 13:01:30 and keeps the token and enabledAt.
    const Date right = at("2026-03-02T13:00:30Z");
    ScheduleSnapshot snapshot = refresh(right);
    EXPECT_TRUE(snapshot.queue.empty());
    ScheduleState expected = aheadState;
    expected.nextDue = right.addingSeconds(60);
    EXPECT_EQ(snapshot.states.at(everyMinute), expected);
    // Reads the row as well as the snapshot, so a correction made only in memory would fail here.
    EXPECT_EQ(ScheduleState::decodeStored(stateJson(everyMinute)), expected);
    // 13:00 of today comes before the taken 21:00, so the next time is tomorrow's; nothing of its state changes.
    EXPECT_EQ(stateJson(daily), dailyJson);

    snapshot = refresh(right.addingSeconds(60));
    ASSERT_EQ(snapshot.queue.size(), 1u);
    EXPECT_EQ(snapshot.queue[0].monitorID, everyMinute);
    EXPECT_EQ(snapshot.queue[0].dueAtMilliseconds, right.addingSeconds(60).milliseconds());
    EXPECT_EQ(snapshot.states.at(everyMinute).token, aheadState.token + 1);
    EXPECT_EQ(stateJson(daily), dailyJson);
}

TEST_F(SQLiteScheduleRepositoryTest, QueueKeepsDueOrderThenMonitorIdAndLeavesOutStaleRows)
{
    const ScheduleRule rule = ScheduleRule::every({60, allDays, std::nullopt});
    const Uuid a = scheduledMonitor(rule, 1);
    const Uuid b = scheduledMonitor(rule, 1);
    const Uuid c = scheduledMonitor(rule, 1);
    // Creates the runtime rows that the UPDATE below edits; before this pass there are none to
    // change.
    refresh(at("2026-03-02T10:00:00Z"));
    // c falls due earliest; a and b at the same minute.
    execute("UPDATE schedule_runtime SET state_json = json_set(state_json, '$.nextDue', json_extract(state_json, "
            "'$.nextDue') - 600) WHERE monitor_id = '" +
            c.lowercaseString() + "'");
    // The pass falls exactly on the due time of a and b, and they are queued: a due time equal to
    // now counts as reached.
    ScheduleSnapshot snapshot = refresh(at("2026-03-02T11:00:00Z"));
    ASSERT_EQ(snapshot.queue.size(), 3u);
    EXPECT_EQ(snapshot.queue[0].monitorID, c);
    // The test does not assume which of the two ids sorts first, so it works out the expected
    // order from their lowercase text.
    const auto [first, second] = a.lowercaseString() < b.lowercaseString() ? std::pair(a, b) : std::pair(b, a);
    EXPECT_EQ(snapshot.queue[1].monitorID, first);
    EXPECT_EQ(snapshot.queue[2].monitorID, second);

    // A disabled monitor's row is left out; a row of another schedule version is dropped with a fresh state.
    setSchedule(a, rule, false, 1);
    setSchedule(b, rule, true, 2);
    // Keeps b's old row, found at position 1 or 2, before the refresh deletes it, to try claiming
    // it afterwards.
    const QueuedCheck stale = snapshot.queue[snapshot.queue[1].monitorID == b ? 1 : 2];
    snapshot = refresh(at("2026-03-02T11:00:30Z"));
    ASSERT_EQ(snapshot.queue.size(), 1u);
    EXPECT_EQ(snapshot.queue[0].monitorID, c);
    EXPECT_FALSE(snapshot.states.contains(a));
    EXPECT_EQ(snapshot.states.at(b).token, 1);
    // Unlike a's row, which is only hidden from the snapshot, b's is gone from the table.
    EXPECT_EQ(queryText("SELECT count(*) FROM scheduled_checks_queue WHERE monitor_id = '" + b.lowercaseString() + "'"),
              "0");
    EXPECT_FALSE(finish(m_repository.claim(stale)));
}

TEST_F(SQLiteScheduleRepositoryTest, ClaimRemovesARowOnceAndOnlyUnderItsSchedule)
{
    const ScheduleRule rule = ScheduleRule::every({60, allDays, std::nullopt});
    const Uuid id = scheduledMonitor(rule);
    refresh(at("2026-03-02T10:00:00Z"));
    QueuedCheck check = refresh(at("2026-03-02T11:00:00Z")).queue.at(0);

    // Same monitor, version and due time but another id: a claim must match the very row, not just
    // the monitor.
    QueuedCheck otherOccurrence = check;
    otherOccurrence.id = Uuid::random();
    EXPECT_FALSE(finish(m_repository.claim(otherOccurrence)));
    EXPECT_TRUE(finish(m_repository.claim(check)));
    EXPECT_FALSE(finish(m_repository.claim(check)));

    // A schedule saved after the snapshot: the old check is not claimed and stays where it is.
    check = refresh(at("2026-03-02T12:00:00Z")).queue.at(0);
    // No refresh follows this change, so the queued row still carries version 1 and the claim
    // itself has to notice that the monitor is at version 2.
    setSchedule(id, rule, true, 2);
    EXPECT_FALSE(finish(m_repository.claim(check)));
    // The refused claim deletes nothing; dropping outdated rows is left to refresh, as the queue
    // order test shows.
    EXPECT_EQ(count("scheduled_checks_queue"), 1);
}

TEST_F(SQLiteScheduleRepositoryTest, MissingModelsAreReportedAndKeepTheRowQueued)
{
    const Uuid id = scheduledMonitor(ScheduleRule::every({60, allDays, std::nullopt}));
    // The steps name a random model id that no configured model has.
    const StepsDocument document = sampleDocument(Uuid::random(), {{numberField("Price")}});
    execute("INSERT INTO monitor_steps (monitor_id, version, format_version, workflow_json) VALUES ('" +
            id.lowercaseString() + "', 1, 1, '" + document.encodeStored() + "')");
    refresh(at("2026-03-02T10:00:00Z"));
    const ScheduleSnapshot snapshot = refresh(at("2026-03-02T11:00:00Z"));
    EXPECT_EQ(snapshot.modelsUnavailable, std::set<Uuid>{id});
    ASSERT_EQ(snapshot.queue.size(), 1u);
    // The row's id and schedule version both match, so the unavailable model alone is what refuses
    // this claim.
    EXPECT_FALSE(finish(m_repository.claim(snapshot.queue[0])));
    EXPECT_EQ(count("scheduled_checks_queue"), 1);
}

TEST_F(SQLiteScheduleRepositoryTest, AScheduleStoredBetweenPassesIsTheOneTheNextPassUses)
{
    const Date first = at("2026-03-02T10:00:00Z");
    const Date second = at("2026-03-02T10:05:00Z");
    // A state whose next check is due at the second pass, stored over the one the first passes kept.
    const std::string dueState = ScheduleState{7, first, second, std::nullopt}.encodeStored();

    struct Row
    {
        const char* name;
        std::int64_t version;    // of the stored change
        std::string runtimeEdit; // done to the runtime rows with it
        ScheduleState expected;  // at the second pass, every 15 minutes
    };

    // In the first two cases the state starts over at 10:05 with token 1. In the third, the stored
    // state is due at 10:05, so token 7 becomes 8 and enabledAt stays 10:00. Each then expects
    // 10:20; a repository still using the hourly rule it decoded earlier would give 11:05.
    const std::vector<Row> rows{
        {"saved under a new version", 2, "", {1, second, second.addingSeconds(15 * 60), std::nullopt}},
        {"rewritten under the same version",
         1,
         "DELETE FROM schedule_runtime",
         {1, second, second.addingSeconds(15 * 60), std::nullopt}},
        {"rewritten with its state",
         1,
         "UPDATE schedule_runtime SET state_json = '" + dueState + "'",
         {8, first, second.addingSeconds(15 * 60), std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Uuid id = scheduledMonitor(ScheduleRule::every({60, allDays, std::nullopt}));
        // Two passes, so the rule and the state are both decoded and kept before the change.
        refresh(first);
        ASSERT_EQ(refresh(first.addingSeconds(1)).states.at(id).nextDue, at("2026-03-02T11:00:00Z"));

        setSchedule(id, ScheduleRule::every({15, allDays, std::nullopt}), true, row.version);
        if (!row.runtimeEdit.empty()) {
            execute(row.runtimeEdit);
        }
        EXPECT_EQ(refresh(second).states.at(id), row.expected);
        // The runtime edits have no WHERE clause, so each case must begin with its own monitor as
        // the only one.
        execute("DELETE FROM monitors");
    }
}

TEST_F(SQLiteScheduleRepositoryTest, StepsAndModelsChangedBetweenPassesAreWhatTheNextPassJudges)
{
    const Uuid model = insertModel();
    const Uuid otherModel = insertModel("gpt-4.1");
    const Uuid unknownModel = Uuid::random();
    // OR IGNORE puts back whichever model a case removed and leaves the one still present as it
    // is.
    const std::string restoreModels = "INSERT OR IGNORE INTO configured_models (id, provider, model_identifier) "
                                      "VALUES ('" +
                                      model.lowercaseString() + "', 'openAI', 'gpt-4o'), ('" +
                                      otherModel.lowercaseString() + "', 'openAI', 'gpt-4.1')";

    struct Row
    {
        const char* name;
        std::optional<Uuid> before; // the model the first steps name
        std::string change;         // done between the passes; $MONITOR and $STEPS: the monitor's id, new steps
        std::optional<Uuid> after;  // the model the new steps name
        bool available;             // at the second pass
    };

    // Steps that name no model count as unavailable, while a monitor with no steps at all does
    // not. The cases that keep version 1 catch a repository that trusts the version alone to tell
    // whether the steps changed.
    const std::vector<Row> rows{
        {"the model removed",
         model,
         "DELETE FROM configured_models WHERE id = '" + model.lowercaseString() + "'",
         model,
         false},
        {"steps saved without a model",
         model,
         "UPDATE monitor_steps SET version = 2, workflow_json = '$STEPS' WHERE monitor_id = '$MONITOR'",
         std::nullopt,
         false},
        {"steps rewritten under the same version naming a removed model",
         model,
         "DELETE FROM configured_models WHERE id = '" + otherModel.lowercaseString() +
             "'; UPDATE monitor_steps SET workflow_json = '$STEPS' WHERE monitor_id = '$MONITOR'",
         otherModel,
         false},
        {"steps rewritten under the same version naming a configured model",
         unknownModel,
         "UPDATE monitor_steps SET workflow_json = '$STEPS' WHERE monitor_id = '$MONITOR'",
         otherModel,
         true},
        {"the missing model configured",
         unknownModel,
         "INSERT INTO configured_models (id, provider, model_identifier) VALUES ('" + unknownModel.lowercaseString() +
             "', 'openAI', 'o3')",
         unknownModel,
         true},
        {"the steps removed", unknownModel, "DELETE FROM monitor_steps WHERE monitor_id = '$MONITOR'", {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Uuid id = scheduledMonitor(ScheduleRule::every({60, allDays, std::nullopt}));
        execute("INSERT INTO monitor_steps (monitor_id, version, format_version, workflow_json) VALUES ('" +
                id.lowercaseString() + "', 1, 1, '" +
                sampleDocument(row.before, {{numberField("Price")}}).encodeStored() + "')");
        // Only the unknown model is missing at the start; the other cases begin with a configured
        // one.
        const std::set<Uuid> unavailableBefore = row.before == unknownModel ? std::set<Uuid>{id} : std::set<Uuid>{};
        // Two passes, so the steps are decoded and kept before the change.
        refresh(at("2026-03-02T10:00:00Z"));
        ASSERT_EQ(refresh(at("2026-03-02T10:00:01Z")).modelsUnavailable, unavailableBefore);

        std::string change = row.change;
        const std::string steps = sampleDocument(row.after, {{numberField("Price")}}).encodeStored();
        // Fills in the id and steps made for this case. Only the first match of each placeholder
        // is replaced, so a change may use each one once; a change without them runs as written.
        for (const auto& [name, value] : {std::pair{"$MONITOR", id.lowercaseString()}, std::pair{"$STEPS", steps}}) {
            if (const auto found = change.find(name); found != std::string::npos) {
                change.replace(found, std::string_view(name).size(), value);
            }
        }
        execute(change);
        EXPECT_EQ(refresh(at("2026-03-02T10:00:02Z")).modelsUnavailable,
                  row.available ? std::set<Uuid>{} : std::set<Uuid>{id});
        // One case configures the unknown model. Unless it is removed again, the next case would
        // start with that model available and fail its first check.
        execute("DELETE FROM monitors; DELETE FROM configured_models WHERE id = '" + unknownModel.lowercaseString() +
                "'");
        execute(restoreModels);
    }
}

TEST_F(SQLiteScheduleRepositoryTest, InvalidStoredStateFailsTheWholeRefresh)
{
    const ScheduleRule rule = ScheduleRule::every({60, allDays, std::nullopt});
    // An object without its keys, one with all three keys but zeros in them, and valid JSON that
    // is not an object: being parseable is not enough for a state to be accepted.
    for (const std::string stored : {R"({})", R"({"token":0,"enabledAt":0,"nextDue":0})", R"("state")"}) {
        SCOPED_TRACE(stored);
        const Uuid fresh = scheduledMonitor(rule);
        const Uuid broken = scheduledMonitor(rule);
        // The row carries the monitor's own version, 1, so it cannot pass as an outdated row to be
        // replaced by a fresh state; its content has to be read.
        execute("INSERT INTO schedule_runtime (monitor_id, schedule_version, state_json) VALUES ('" +
                broken.lowercaseString() + "', 1, '" + stored + "')");
        EXPECT_EQ(storeErrorOf(m_repository.refresh(at("2026-03-02T10:00:00Z"), "Etc/UTC")),
                  MonitorStoreError::invalidStoredData());
        // Nothing of the failed refresh stays: the other monitor got no runtime row.
        EXPECT_EQ(stateJson(fresh), "NULL");
        execute("DELETE FROM monitors");
    }
}

} // namespace
} // namespace tavlen::test
