/*
 * Tests the SQLite storage of monitors: listing order, creation, combined saves, deletion and
 * sidebar summaries, with a last test on the selected browser profile. A test acts through the
 * repository, then checks what comes back or the raw rows, and it edits rows with SQL to reach
 * states that calls would hardly produce. Timestamps come from a clock set by hand, so it must be
 * set before the call it matters to. Saves carry the versions the caller last saw, and a mismatch
 * has to fail as a stale edit with nothing written.
 */
#include "SQLiteMonitorRepository.h"

#include "SQLiteBrowserProfileRepository.h"
#include "ScheduleState.h"
#include "StorageMessages.h"
#include "WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace tavlen {
namespace {

using test::numberField;
using test::sampleDocument;
using test::textField;

std::vector<std::string> namesOf(const std::vector<Monitor>& monitors)
{
    std::vector<std::string> names;
    for (const Monitor& monitor : monitors) {
        names.push_back(monitor.name);
    }
    return names;
}

// The repository works on the fixture's own database and clock, so SQL run by a test and calls on
// the repository see the same rows.
class SQLiteMonitorRepositoryTest : public test::WorkspaceFixture
{
protected:
    std::vector<std::string> listedNames() { return namesOf(finish(m_repository.monitors())); }

    // The repository takes the creation time from the shared clock, so the clock is moved first.
    // It stays there afterwards, and a later call that needs another time must set it again.
    Monitor create(const std::string& name, std::int64_t atMilliseconds, Uuid id = Uuid::random())
    {
        m_clock.setDate(Date::fromMilliseconds(atMilliseconds));
        return finish(m_repository.create(id, name));
    }

    // Everything a save may touch, as one text, to show that a failed save changed nothing.
    std::string savedState()
    {
        // group_concat gives NULL for a table without rows, and NULL joined with || would turn the
        // whole text into NULL, hence the coalesce around steps and runtime. The monitors part has
        // none, so at least one monitor must be stored. The queue adds just its row count; a
        // changed queue row would not show.
        return queryText("SELECT (SELECT group_concat(id || name || version || schedule_version || schedule_enabled || "
                         "schedule_json, '|') FROM monitors) || '/' || "
                         "coalesce((SELECT group_concat(version || workflow_json) FROM monitor_steps), '') || '/' || "
                         "coalesce((SELECT group_concat(schedule_version || state_json) FROM schedule_runtime), '') || "
                         "'/' || (SELECT count(*) FROM scheduled_checks_queue)");
    }

    SQLiteMonitorRepository m_repository{m_database, m_clock};
};

TEST_F(SQLiteMonitorRepositoryTest, listingFollowsTheStoredOrderThenCreationTimeAndId)
{
    // These ids settle the tie at 2000 ms: the one starting with 0 sorts before the one starting
    // with F. The monitors are created in the reverse of the expected order, so insertion order
    // cannot pass the test.
    const Uuid lowID = *Uuid::parse("00000000-0000-4000-8000-000000000001");
    const Uuid highID = *Uuid::parse("FFFFFFFF-0000-4000-8000-000000000001");
    const Monitor c = create("C", 3000);
    const Monitor tieHigh = create("B-high", 2000, highID);
    const Monitor tieLow = create("B-low", 2000, lowID);
    const Monitor a = create("A", 1000);
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"A", "B-low", "B-high", "C"}));

    // A partial order is accepted: the given ids lead, and the remaining monitors follow by
    // creation time, A (1000) before B-low (2000).
    finish(m_repository.reorder({c.id, tieHigh.id}));
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"C", "B-high", "A", "B-low"}));
    // A new monitor joins the time-sorted rest, so 500 puts it ahead of A but still behind the two
    // that were ordered by hand.
    const Monitor later = create("Later", 500);
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"C", "B-high", "Later", "A", "B-low"}));

    struct Row
    {
        const char* name;
        std::string order;
    };

    const std::string cID = c.id.lowercaseString();
    const std::string highText = tieHigh.id.uppercaseString();
    // Among unusable entries, the rows still name C and then B-high, so the listing must skip what
    // it cannot use and keep the rest of the order. For the repeated id the first place counts; if
    // the last one did, B-high would lead. B-high's id is in upper case, which must match too.
    const Row rows[] = {
        {"ids of no monitor", "[\"" + Uuid::random().lowercaseString() + "\",\"" + cID + "\",\"" + highText + "\"]"},
        {"a number and a malformed id", "[7,\"" + cID + "\",\"not-a-uuid\",\"" + highText + "\"]"},
        {"the same id twice", "[\"" + cID + "\",\"" + highText + "\",\"" + cID + "\"]"},
        {"null and an object", "[null,\"" + cID + "\",{},\"" + highText + "\"]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        execute("UPDATE app_settings SET monitor_order_json = '" + row.order + "'");
        EXPECT_EQ(listedNames(), (std::vector<std::string>{"C", "B-high", "Later", "A", "B-low"}));
    }
    EXPECT_EQ(a.name, "A");
    EXPECT_EQ(tieLow.name, "B-low");
    EXPECT_EQ(later.version, 1);
}

// No monitors exist in this test, so it also shows that reorder stores ids without asking for a
// matching monitor.
TEST_F(SQLiteMonitorRepositoryTest, reorderStoresCompactLowerCaseIdsAndRefusesAnIdTwice)
{
    const Uuid first = *Uuid::parse("ABCDEF00-0000-4000-8000-000000000001");
    const Uuid second = Uuid::random();
    finish(m_repository.reorder({first, second}));
    EXPECT_EQ(queryText("SELECT monitor_order_json FROM app_settings"),
              "[\"abcdef00-0000-4000-8000-000000000001\",\"" + second.lowercaseString() + "\"]");

    EXPECT_EQ(storeErrorOf(m_repository.reorder({second, first, second})),
              MonitorStoreError::validation(storage_messages::monitorListedTwice));
    EXPECT_EQ(queryText("SELECT monitor_order_json FROM app_settings"),
              "[\"abcdef00-0000-4000-8000-000000000001\",\"" + second.lowercaseString() + "\"]");
}

TEST_F(SQLiteMonitorRepositoryTest, createStoresATrimmedNameWithTheDefaultScheduleAndIsIdempotent)
{
    const Uuid id = Uuid::random();
    // The fraction shows how time is converted: 1700000000.9876 s is 1700000000987.6 ms, and the
    // expected value ends in 987, so the remainder is cut off and not rounded up to 988.
    m_clock.setDate(Date::fromSecondsSince1970(1'700'000'000.9876));
    const Monitor created = finish(m_repository.create(id, "  Prices\n"));
    EXPECT_EQ(created.id, id);
    EXPECT_EQ(created.name, "Prices");
    EXPECT_EQ(created.version, 1);
    EXPECT_EQ(created.schedule, MonitorSchedule{});
    EXPECT_EQ(created.createdAtMilliseconds, 1'700'000'000'987);

    // The repeat runs at a much later time but must equal the first result, creation time
    // included, so it returns the stored monitor and writes nothing new.
    m_clock.setDate(Date::fromMilliseconds(1'800'000'000'000));
    EXPECT_EQ(finish(m_repository.create(id, "Prices")), created);
    EXPECT_EQ(count("monitors"), 1);

    EXPECT_EQ(storeErrorOf(m_repository.create(Uuid::random(), " \t\n")),
              MonitorStoreError::validation(storage_messages::enterName));
    EXPECT_EQ(count("monitors"), 1);
}

// Marks the limit of the repeatable create: once the stored name, version, schedule version or
// enabled flag is no longer that of the monitor first created, the same id is refused.
TEST_F(SQLiteMonitorRepositoryTest, createOverADifferentExistingMonitorIsAStaleEdit)
{
    struct Row
    {
        const char* name;
        const char* change;    // applied to the stored monitor first
        std::string createdAs; // the name the repeated create uses
    };

    // The two accented names look alike but differ in bytes: the stored one has an e followed by
    // the combining accent CC 81, the new one the single character C3 A9. Names are compared
    // without Unicode normalization, so they count as different.
    const Row rows[] = {
        {"another name", "", "Other"},
        {"the same name, composed where the stored one is decomposed",
         "UPDATE monitors SET name = 'Cafe\xCC\x81'",
         "Caf\xC3\xA9"},
        {"a renamed monitor", "UPDATE monitors SET version = 2", "Prices"},
        {"a monitor whose schedule changed", "UPDATE monitors SET schedule_version = 2", "Prices"},
        {"a monitor with scheduling on", "UPDATE monitors SET schedule_enabled = 1", "Prices"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Uuid id = Uuid::random();
        finish(m_repository.create(id, "Prices"));
        // The WHERE clause limits the change to this row's monitor, because those of earlier rows
        // stay in the table.
        if (*row.change != '\0') {
            execute(std::string(row.change) + " WHERE id = '" + id.lowercaseString() + "'");
        }
        const std::string before = savedState();
        EXPECT_EQ(storeErrorOf(m_repository.create(id, row.createdAs)), MonitorStoreError::staleEdit());
        EXPECT_EQ(savedState(), before);
    }
}

TEST_F(SQLiteMonitorRepositoryTest, everyVersionConflictOrFailedPartOfASaveLeavesEverythingAsItWas)
{
    const Uuid model = insertModel();
    const Monitor monitor = create("Prices", 1000);
    const StepsDocument document = sampleDocument(model, {{numberField("Price")}});
    // This save takes the monitor and its schedule from version 1 to 2 and stores the first steps
    // as version 1. The rows below are built on these three numbers.
    MonitorChanges first;
    first.name = "Prices 2";
    first.steps = MonitorStepsSave{std::nullopt, StepsWorkflow{document}};
    first.schedule = MonitorScheduleChange{1, {ScheduleRule::defaultRule(), true}};
    const SavedMonitorChanges saved = finish(m_repository.saveChanges(monitor.id, first));
    ASSERT_EQ(saved.monitor.version, 2);
    ASSERT_EQ(saved.monitor.schedule.version, 2);
    ASSERT_EQ(saved.steps->version, 1);

    StepsDocument changed = document;
    std::get<StepsDocument::OpenPage>(changed.steps[0].content).delay = 5;
    StepsDocument ftp = document;
    std::get<StepsDocument::OpenPage>(ftp.steps[0].content).url = "ftp://example.com";
    // A valid change over the current schedule version. Paired with steps that are refused, it
    // shows that the new name and schedule are not kept when another part of the save fails.
    const MonitorScheduleChange offNow{2, {ScheduleRule::defaultRule(), false}};

    struct Row
    {
        const char* name;
        Uuid monitorID;
        MonitorChanges changes;
        MonitorStoreError error;
    };

    const auto changes = [](std::int64_t version,
                            std::optional<std::string> name,
                            std::optional<MonitorScheduleChange> schedule,
                            std::optional<MonitorStepsSave> steps) {
        return MonitorChanges{version, std::move(name), std::move(schedule), std::move(steps)};
    };
    // The steps rows give the right monitor and schedule versions, both 2, so the error can come
    // from the steps alone. The stored steps are at version 1: expecting 0 is out of date, and
    // expecting nothing claims a first save that has already happened.
    const Row rows[] = {
        {"a name over an older version", monitor.id, changes(1, "New", {}, {}), MonitorStoreError::staleEdit()},
        {"a schedule over an older schedule version",
         monitor.id,
         changes(2, "New", MonitorScheduleChange{1, {ScheduleRule::defaultRule(), false}}, {}),
         MonitorStoreError::staleEdit()},
        {"steps over an older workflow version",
         monitor.id,
         changes(2, "New", offNow, MonitorStepsSave{0, StepsWorkflow{changed}}),
         MonitorStoreError::staleEdit()},
        {"steps as if none were saved",
         monitor.id,
         changes(2, "New", offNow, MonitorStepsSave{std::nullopt, StepsWorkflow{changed}}),
         MonitorStoreError::staleEdit()},
        {"steps that fail the document check",
         monitor.id,
         changes(2, "New", offNow, MonitorStepsSave{1, StepsWorkflow{ftp}}),
         MonitorStoreError::validation("Enter a complete HTTP(S) URL.")},
        {"a monitor that is gone", Uuid::random(), changes(1, "New", {}, {}), MonitorStoreError::missingMonitor()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string before = savedState();
        EXPECT_EQ(storeErrorOf(m_repository.saveChanges(row.monitorID, row.changes)), row.error);
        EXPECT_EQ(savedState(), before);
    }

    execute("UPDATE monitors SET version = 9223372036854775807");
    const std::string before = savedState();
    // The expected version matches the stored one, so the stale check passes. The new name would
    // then need a version above the largest 64-bit integer, and the save fails instead of wrapping
    // round.
    EXPECT_EQ(storeErrorOf(m_repository.saveChanges(monitor.id,
                                                    changes(std::numeric_limits<std::int64_t>::max(), "New", {}, {}))),
              MonitorStoreError::invalidStoredData());
    // Version 1 is out of date by now, yet the blank name is what gets reported: the name is
    // checked before the version.
    EXPECT_EQ(storeErrorOf(m_repository.saveChanges(monitor.id, changes(1, " ", {}, {}))),
              MonitorStoreError::validation(storage_messages::enterName));
    EXPECT_EQ(savedState(), before);
}

TEST_F(SQLiteMonitorRepositoryTest, unchangedPartsKeepTheirVersionsAndAChangedScheduleRestartsItsRuntime)
{
    const Monitor monitor = create("Prices", 1000);
    m_clock.setDate(Date::fromMilliseconds(1'700'000'000'000));
    const auto save = [&](MonitorChanges changes) { return finish(m_repository.saveChanges(monitor.id, changes)); };

    EXPECT_EQ(save(MonitorChanges{1, "Prices", {}, {}}).monitor, monitor);
    // The times are given out of order, 1050 (17:30) before 540 (9:00), to show that they are
    // sorted before they are stored and returned.
    const ClockSchedule clock{{1050, 540}, {2, 4, 6}};
    const SavedMonitorChanges enabled =
        save(MonitorChanges{1, std::nullopt, MonitorScheduleChange{1, {ScheduleRule::at(clock), true}}, {}});
    EXPECT_EQ(enabled.monitor.version, 1);
    EXPECT_EQ(enabled.monitor.schedule.version, 2);
    EXPECT_EQ(enabled.monitor.schedule.preferences.rule.clock()->minutesOfDay, (std::vector<int>{540, 1050}));
    // The version inside this JSON is 1 although the schedule is now at version 2; that number is
    // kept in the schedule_version column.
    EXPECT_EQ(queryText("SELECT schedule_json FROM monitors"),
              R"({"rule":{"at":{"_0":{"times":[540,1050],"weekdays":[2,4,6]}}},"version":1})");
    // Switching the schedule on writes a runtime row whose enabledAt is the clock at this save,
    // not the monitor's creation time of 1000.
    const ScheduleState state = ScheduleState::decodeStored(queryText("SELECT state_json FROM schedule_runtime"));
    EXPECT_EQ(state.token, 1);
    EXPECT_EQ(state.enabledAt, Date::fromMilliseconds(1'700'000'000'000));
    EXPECT_EQ(queryText("SELECT schedule_version FROM schedule_runtime"), "2");

    // The same preferences (times in another order) write nothing and leave the runtime alone.
    execute("UPDATE schedule_runtime SET state_json = '{\"token\":7,\"enabledAt\":0,\"nextDue\":0}'");
    // The queued row and the token of 7 set above act as marks: a restarted runtime would be back
    // at token 1.
    execute("INSERT INTO scheduled_checks_queue VALUES ('" + monitor.id.lowercaseString() + "', 'q', 2, 5)");
    const ClockSchedule reordered{{540, 1050}, {6, 4, 2}};
    const SavedMonitorChanges same =
        save(MonitorChanges{1, std::nullopt, MonitorScheduleChange{2, {ScheduleRule::at(reordered), true}}, {}});
    EXPECT_EQ(same.monitor, enabled.monitor);
    EXPECT_EQ(queryText("SELECT json_extract(state_json, '$.token') FROM schedule_runtime"), "7");
    EXPECT_EQ(count("scheduled_checks_queue"), 1);

    const SavedMonitorChanges renamed = save(MonitorChanges{1, "Renamed", {}, {}});
    EXPECT_EQ(renamed.monitor.version, 2);
    EXPECT_EQ(renamed.monitor.schedule.version, 2);
    EXPECT_EQ(count("scheduled_checks_queue"), 1);

    // The rule is the same and just the switch changes, which is enough to raise the schedule
    // version to 3 and to drop the runtime and queue rows.
    const SavedMonitorChanges disabled =
        save(MonitorChanges{2, std::nullopt, MonitorScheduleChange{2, {ScheduleRule::at(clock), false}}, {}});
    EXPECT_EQ(disabled.monitor.schedule.version, 3);
    EXPECT_EQ(count("schedule_runtime"), 0);
    EXPECT_EQ(count("scheduled_checks_queue"), 0);

    EXPECT_EQ(storeErrorOf(m_repository.saveChanges(
                  monitor.id,
                  MonitorChanges{2, std::nullopt, MonitorScheduleChange{3, {ScheduleRule::at({{}, {2}}), true}}, {}})),
              MonitorStoreError::validation(storage_messages::clockTimes));
}

TEST_F(SQLiteMonitorRepositoryTest, deleteRemovesEveryRowOfTheMonitorAndASecondDeleteFindsNone)
{
    const Uuid model = insertModel();
    const Monitor kept = create("Kept", 1000);
    const Monitor monitor = create("Gone", 2000);
    // This one save fills monitor_steps and, because the schedule is switched on,
    // schedule_runtime. The other tables checked below are filled with SQL.
    finish(m_repository.saveChanges(
        monitor.id,
        MonitorChanges{
            1,
            std::nullopt,
            MonitorScheduleChange{1, {ScheduleRule::defaultRule(), true}},
            MonitorStepsSave{std::nullopt, StepsWorkflow{sampleDocument(model, {{numberField("Price")}})}}}));
    const std::string id = monitor.id.lowercaseString();
    // The reading refers to check 'c' and not to the monitor, so the delete has to reach it
    // through its check.
    execute("INSERT INTO monitor_checks (id, monitor_id, started_at_ms, completed_at_ms) VALUES ('c', '" + id +
            "', 1, 2); INSERT INTO check_readings VALUES ('c', 0, 'f', 'Price', 'number', 1.5, NULL);"
            "INSERT INTO scheduled_checks_queue VALUES ('" +
            id + "', 'q', 2, 5)");
    finish(m_repository.reorder({monitor.id, kept.id}));

    finish(m_repository.deleteMonitor(monitor.id));
    for (const char* table :
         {"monitor_steps", "monitor_checks", "check_readings", "schedule_runtime", "scheduled_checks_queue"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(count(table), 0);
    }
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"Kept"}));
    EXPECT_EQ(storeErrorOf(m_repository.deleteMonitor(monitor.id)), MonitorStoreError::missingMonitor());
}

TEST_F(SQLiteMonitorRepositoryTest, sidebarSummariesShowDomainLatestOutcomeAndModels)
{
    const Uuid model = insertModel();
    const Monitor bare = create("Bare", 1000);
    const Monitor watched = create("Watched", 2000);
    const Monitor orphaned = create("Orphaned", 3000);
    for (const Monitor* monitor : {&watched, &orphaned}) {
        const Uuid readModel = monitor == &watched ? model : insertModel("gpt-4o-mini");
        finish(m_repository.saveChanges(
            monitor->id,
            MonitorChanges{
                1,
                std::nullopt,
                std::nullopt,
                MonitorStepsSave{std::nullopt, StepsWorkflow{sampleDocument(readModel, {{numberField("Price")}})}}}));
    }
    // The model is removed after the save because steps naming an unconfigured model are refused.
    // The stored steps still point to it, which makes this monitor's models unavailable.
    execute("DELETE FROM configured_models WHERE model_identifier = 'gpt-4o-mini'");
    const std::string w = watched.id.lowercaseString();
    const std::string o = orphaned.id.lowercaseString();
    // Checks 'b' and 'c' both start at 20, and 'c' must count as the latest. It ends later (25
    // against 23) and has the greater id, but goes in before 'b', so insertion order does not
    // decide. The code 'cancelled' has an outcome of its own, while 'provider_http_500' counts as
    // failed.
    execute("INSERT INTO monitor_checks (id, monitor_id, started_at_ms, completed_at_ms, error_code, error_message) "
            "VALUES ('a', '" +
            w + "', 10, 11, NULL, NULL), ('c', '" + w +
            "', 20, 25, 'cancelled', 'Stopped.'), "
            "('b', '" +
            w + "', 20, 23, NULL, NULL), ('z', '" + o + "', 5, 9, 'provider_http_500', 'Failed.')");

    const auto summaries = finish(m_repository.sidebarSummaries());
    ASSERT_EQ(summaries.size(), 3u);
    EXPECT_EQ(summaries.at(bare.id), (MonitorSidebarSummary{std::nullopt, std::nullopt, true, std::nullopt}));
    EXPECT_EQ(summaries.at(watched.id),
              (MonitorSidebarSummary{"example.com", MonitorCheckOutcome::cancelled, true, 25}));
    EXPECT_EQ(summaries.at(orphaned.id), (MonitorSidebarSummary{"example.com", MonitorCheckOutcome::failed, false, 9}));

    // A refresh shows what is stored now: a workflow changed in place (its version kept), the models configured
    // since, a monitor gone, whatever the last refresh read.
    execute("UPDATE monitor_steps SET workflow_json = json_set(workflow_json, '$.steps[0].content.openPage.url', "
            "'https://Shop.Example.ORG/item') WHERE monitor_id = '" +
            o + "'");
    execute("DELETE FROM configured_models");
    finish(m_repository.deleteMonitor(bare.id));
    const auto refreshed = finish(m_repository.sidebarSummaries());
    ASSERT_EQ(refreshed.size(), 2u);
    // The domain is the host in lower case without the path: Shop.Example.ORG/item gives
    // shop.example.org.
    EXPECT_EQ(refreshed.at(orphaned.id),
              (MonitorSidebarSummary{"shop.example.org", MonitorCheckOutcome::failed, false, 9}));
    EXPECT_EQ(refreshed.at(watched.id),
              (MonitorSidebarSummary{"example.com", MonitorCheckOutcome::cancelled, false, 25}));
    const Uuid again = insertModel("gpt-4o-mini");
    // Both expected versions are still 1: saving the first steps did not raise the monitor's
    // version, and these steps have not been saved again since.
    finish(m_repository.saveChanges(
        watched.id,
        MonitorChanges{1,
                       std::nullopt,
                       std::nullopt,
                       MonitorStepsSave{1, StepsWorkflow{sampleDocument(again, {{numberField("Price")}})}}}));
    EXPECT_TRUE(finish(m_repository.sidebarSummaries()).at(watched.id).modelsAvailable) << "a saved workflow";

    // An address without a host yields no domain. One such workflow fails the whole call instead
    // of dropping that monitor from the result.
    execute("UPDATE monitor_steps SET workflow_json = json_set(workflow_json, '$.steps[0].content.openPage.url', "
            "'https://') WHERE monitor_id = '" +
            w + "'");
    EXPECT_EQ(storeErrorOf(m_repository.sidebarSummaries()), MonitorStoreError::invalidStoredData());
}

TEST_F(SQLiteMonitorRepositoryTest, theSelectedChromeProfileIsReadBackAndCannotBeEmpty)
{
    SQLiteBrowserProfileRepository profiles(m_database);
    EXPECT_EQ(finish(profiles.selectedProfileID()), std::nullopt);
    finish(profiles.setSelectedProfileID("Profile 1"));
    EXPECT_EQ(finish(profiles.selectedProfileID()), "Profile 1");
    EXPECT_EQ(storeErrorOf(profiles.setSelectedProfileID("")), MonitorStoreError::storage());
    EXPECT_EQ(finish(profiles.selectedProfileID()), "Profile 1");
    // The selection lives in an app_settings row that must exist. Without it, reading does not
    // fall back to "nothing selected", as it does for an unset profile, and writing does not
    // create the row again.
    execute("DELETE FROM app_settings");
    EXPECT_EQ(storeErrorOf(profiles.selectedProfileID()), MonitorStoreError::invalidStoredData());
    EXPECT_EQ(storeErrorOf(profiles.setSelectedProfileID("Profile 2")), MonitorStoreError::invalidStoredData());
}

} // namespace
} // namespace tavlen
