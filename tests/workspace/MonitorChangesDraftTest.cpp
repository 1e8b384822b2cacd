/*
 * Drives a MonitorChangesDraft through typing, failed saves, accepted saves and reloads, with
 * stored monitors built in memory in place of a database. The draft tracks the name and the
 * schedule separately, each with a current value, a baseline, an expected version and a record of
 * the attempted save; a part counts as edited while its value differs from its baseline. Accepting
 * a save moves the baseline of one part. Calling `update` with true is a reload, which also
 * settles attempted saves and the save error; with false both stay as they were. Signal counts are
 * checked beside the values, so an extra or a missing notification fails too.
 */
#include "MonitorChangesDraft.h"

#include "Monitor.h"
#include "StoreErrorPrinter.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tavlen {
namespace {

// The same visible word in two Unicode forms: here the last letter is the single code point
// U+00E9, below it is a plain e followed by the combining accent U+0301. They are canonically
// equal, but in UTF-8 they take 5 and 6 bytes, so comparing bytes tells them apart.
const std::string composedName = "Caf\u00e9";
const std::string decomposedName = "Cafe\u0301";

// Runs on all seven weekdays, so two rules made here differ in their times alone. The order of the
// minutes is passed on as given.
ScheduleRule atRule(std::vector<int> minutes)
{
    return ScheduleRule::at(ClockSchedule{std::move(minutes), {1, 2, 3, 4, 5, 6, 7}});
}

// Also on all seven weekdays. The interval is in minutes: 30 appears in the form as the
// thirty-minute preset, and 360 is what the six-hour preset stores.
ScheduleRule everyRule(std::int64_t minutes)
{
    return ScheduleRule::every(IntervalSchedule{minutes, {1, 2, 3, 4, 5, 6, 7}, std::nullopt});
}

// A monitor as storage would hand it back. The id is fixed, so each call yields another state of
// the same monitor, and a call without arguments repeats the state most drafts here start from.
// The name and the schedule have versions of their own, which lets a test move one on and leave
// the other.
Monitor storedMonitor(std::string name = "Prices",
                      std::int64_t version = 1,
                      ScheduleRule rule = everyRule(60),
                      std::int64_t scheduleVersion = 1)
{
    Monitor monitor;
    monitor.id = *Uuid::parse("6f1c1a4e-0000-4000-8000-000000000001");
    monitor.name = std::move(name);
    monitor.version = version;
    monitor.schedule = MonitorSchedule{scheduleVersion, MonitorSchedulePreferences{std::move(rule), true}};
    monitor.createdAtMilliseconds = 1000;
    return monitor;
}

// A form edited to another interval.
ScheduleDraft editedSchedule(const MonitorChangesDraft& draft, IntervalPreset preset = IntervalPreset::sixHours)
{
    // Starts from the draft's own form, so everything but the preset stays equal to it. The draft
    // is untouched until the caller passes the result to `setSchedule`.
    ScheduleDraft schedule = draft.schedule();
    schedule.intervalPreset = preset;
    return schedule;
}

TEST(MonitorChangesDraftTest, aNewDraftIsCleanAndShowsErrorsOnTheDetailsTab)
{
    // Versions 4 and 7 differ from each other and from the default 1, so a draft that swapped the
    // two or ignored them would be caught.
    const MonitorChangesDraft draft(storedMonitor("Prices", 4, everyRule(60), 7));
    EXPECT_FALSE(draft.hasUnsavedChanges());
    EXPECT_EQ(draft.name(), "Prices");
    EXPECT_EQ(draft.baseline(), "Prices");
    EXPECT_EQ(draft.expectedVersion(), 4);
    EXPECT_EQ(draft.expectedScheduleVersion(), 7);
    EXPECT_TRUE(draft.schedule().isEqual(draft.baselineSchedule()));
    EXPECT_EQ(draft.errorTab(), MonitorDetailTab::details);
    EXPECT_EQ(draft.saveError(), std::nullopt);
    EXPECT_FALSE(draft.showsScheduleValidation());
    EXPECT_EQ(draft.attemptedName(), std::nullopt);
    EXPECT_EQ(draft.attemptedSchedule(), std::nullopt);
}

TEST(MonitorChangesDraftTest, aNameTypedBackIsCleanButAnotherNormalisationIsAChangeObserversHearOf)
{
    MonitorChangesDraft draft(storedMonitor(composedName));
    QSignalSpy nameSpy(&draft, &MonitorChangesDraft::nameChanged);
    QSignalSpy unsavedSpy(&draft, &MonitorChangesDraft::hasUnsavedChangesChanged);

    draft.setName("Cafe");
    EXPECT_TRUE(draft.hasUnsavedChanges());
    draft.setName(composedName);
    EXPECT_FALSE(draft.hasUnsavedChanges());
    EXPECT_EQ(nameSpy.count(), 2);
    EXPECT_EQ(unsavedSpy.count(), 2);

    // Canonically equal, so the name itself reports nothing; the gate bound to unsaved changes still turns.
    draft.setName(decomposedName);
    // The new spelling is kept even though `nameChanged` stays silent, so a listener to that
    // signal alone would miss this edit. Unsaved changes are judged by the exact bytes, which is
    // why that count goes from 2 to 3.
    EXPECT_EQ(draft.name(), decomposedName);
    EXPECT_TRUE(draft.hasUnsavedChanges());
    EXPECT_EQ(nameSpy.count(), 2);
    EXPECT_EQ(unsavedSpy.count(), 3);

    // Typed back in the stored bytes: clean again, and said so.
    draft.setName(composedName);
    EXPECT_FALSE(draft.hasUnsavedChanges());
    EXPECT_EQ(nameSpy.count(), 2);
    EXPECT_EQ(unsavedSpy.count(), 4);
}

TEST(MonitorChangesDraftTest, aCleanDraftFollowingStorageNeverPassesThroughAnEditedState)
{
    MonitorChangesDraft draft(storedMonitor());
    QSignalSpy unsavedSpy(&draft, &MonitorChangesDraft::hasUnsavedChangesChanged);
    QSignalSpy nameSpy(&draft, &MonitorChangesDraft::nameChanged);
    draft.update(storedMonitor("Renamed elsewhere", 2, everyRule(30), 2), true);
    // The submitted text equals what the draft now shows, so the stored name replaces it. This
    // monitor carries the default 60-minute rule, yet the form stays at thirty minutes below:
    // accepting a name leaves the schedule alone.
    draft.acceptSavedName(storedMonitor("Renamed again", 3), std::string("Renamed elsewhere"));
    EXPECT_EQ(draft.name(), "Renamed again");
    EXPECT_EQ(draft.schedule().intervalPreset, IntervalPreset::thirtyMinutes);
    EXPECT_FALSE(draft.hasUnsavedChanges());
    EXPECT_EQ(nameSpy.count(), 2);
    // Value and baseline must move together. Were one moved and announced before the other, the
    // draft would look edited for a moment and this count would be 2 instead of 0.
    EXPECT_EQ(unsavedSpy.count(), 0);
}

TEST(MonitorChangesDraftTest, settersReportOnlyChangesByTheirFieldsOwnEquality)
{
    MonitorChangesDraft draft(storedMonitor());

    // The rows share one draft and run in order, so a row's result can rest on those before it:
    // "storage again" is silent because the row above has already set that error. Moving or
    // inserting a row can change what its neighbours should report.
    const struct
    {
        const char* name;
        void (*write)(MonitorChangesDraft&);
        // The signal the row watches, as a member pointer, so that one loop can serve signals of
        // different properties.
        void (MonitorChangesDraft::*signal)();
        bool reported;
    } rows[] = {
        {"the same name",
         [](MonitorChangesDraft& d) { d.setName("Prices"); },
         &MonitorChangesDraft::nameChanged,
         false},
        {"the same expected version",
         [](MonitorChangesDraft& d) { d.setExpectedVersion(1); },
         &MonitorChangesDraft::expectedVersionChanged,
         false},
        {"the schedule rebuilt with new time ids",
         [](MonitorChangesDraft& d) { d.setSchedule(ScheduleDraft::fromMonitor(storedMonitor())); },
         &MonitorChangesDraft::scheduleChanged,
         false},
        {"another schedule",
         [](MonitorChangesDraft& d) { d.setSchedule(editedSchedule(d)); },
         &MonitorChangesDraft::scheduleChanged,
         true},
        {"a first error",
         [](MonitorChangesDraft& d) { d.setSaveError(MonitorStoreError::validation("One.")); },
         &MonitorChangesDraft::saveErrorChanged,
         true},
        {"a validation error with another sentence",
         [](MonitorChangesDraft& d) { d.setSaveError(MonitorStoreError::validation("Two.")); },
         &MonitorChangesDraft::saveErrorChanged,
         true},
        {"storage",
         [](MonitorChangesDraft& d) { d.setSaveError(MonitorStoreError::storage()); },
         &MonitorChangesDraft::saveErrorChanged,
         true},
        {"storage again",
         [](MonitorChangesDraft& d) { d.setSaveError(MonitorStoreError::storage()); },
         &MonitorChangesDraft::saveErrorChanged,
         false},
        {"the same tab",
         [](MonitorChangesDraft& d) { d.setErrorTab(MonitorDetailTab::details); },
         &MonitorChangesDraft::errorTabChanged,
         false},
        {"no attempted name again",
         [](MonitorChangesDraft& d) { d.setAttemptedName(std::nullopt); },
         &MonitorChangesDraft::attemptedNameChanged,
         false},
        {"an empty attempted name",
         [](MonitorChangesDraft& d) { d.setAttemptedName(""); },
         &MonitorChangesDraft::attemptedNameChanged,
         true},
        {"an attempted schedule input",
         [](MonitorChangesDraft& d) { d.setAttemptedScheduleInput(d.baselineSchedule()); },
         &MonitorChangesDraft::attemptedScheduleInputChanged,
         true},
        {"an equal attempted schedule input",
         [](MonitorChangesDraft& d) { d.setAttemptedScheduleInput(ScheduleDraft::fromMonitor(storedMonitor())); },
         &MonitorChangesDraft::attemptedScheduleInputChanged,
         false},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new spy for each row starts at zero, so signals from earlier rows are not counted.
        QSignalSpy spy(&draft, row.signal);
        row.write(draft);
        EXPECT_EQ(spy.count(), row.reported ? 1 : 0);
    }
}

TEST(MonitorChangesDraftTest, acceptingASavedNameTakesTheTrimmedStoredNameOnlyWhenTheTextIsAsSubmitted)
{
    MonitorChangesDraft unchanged(storedMonitor());
    unchanged.setName("  New name ");
    // The second argument is the text as it was submitted, spaces included. It matches the field,
    // so the trimmed name from storage takes its place.
    unchanged.acceptSavedName(storedMonitor("New name", 2), std::string("  New name "));
    EXPECT_EQ(unchanged.name(), "New name");
    EXPECT_EQ(unchanged.baseline(), "New name");
    EXPECT_EQ(unchanged.expectedVersion(), 2);
    EXPECT_FALSE(unchanged.hasUnsavedChanges());

    MonitorChangesDraft retyped(storedMonitor());
    retyped.setName("  New name ");
    // A save attempt is recorded twice: the trimmed name as sent to storage, and the raw text as
    // typed. Accepting the save must clear both.
    retyped.setAttemptedName("New name");
    retyped.setAttemptedInput("  New name ");
    // Typing goes on while the save is under way. The field no longer matches the submitted text,
    // so it is kept; only the baseline and the version move, and the draft stays unsaved.
    retyped.setName("Newer name");
    retyped.acceptSavedName(storedMonitor("New name", 2), std::string("  New name "));
    EXPECT_EQ(retyped.name(), "Newer name");
    EXPECT_EQ(retyped.baseline(), "New name");
    EXPECT_TRUE(retyped.hasUnsavedChanges());
    EXPECT_EQ(retyped.attemptedName(), std::nullopt);
    EXPECT_EQ(retyped.attemptedInput(), std::nullopt);
}

TEST(MonitorChangesDraftTest, aSavedScheduleKeepsTheSubmittedFormWhenItIsWhatWasStored)
{
    MonitorChangesDraft draft(storedMonitor());
    ScheduleDraft typed = draft.schedule();
    typed.scheduleMode = ScheduleMode::at;
    // Entered with the later time first, whereas storage returns 540 before 1020. The acceptance
    // has to see both as the same schedule in spite of the order.
    typed.atTimes = {{Uuid::random(), 1020}, {Uuid::random(), 540}};
    draft.setSchedule(typed);
    draft.setAttemptedSchedule(typed.preferences());
    draft.setAttemptedScheduleInput(typed);

    draft.acceptSavedSchedule(storedMonitor("Prices", 1, atRule({540, 1020}), 2), typed);
    EXPECT_FALSE(draft.hasUnsavedChanges());
    ASSERT_EQ(draft.baselineSchedule().atTimes.size(), 2U);
    EXPECT_EQ(draft.baselineSchedule().atTimes[0].minute, 1020); // the order as entered
    // The ids are random, so this match shows that the baseline is the submitted form itself and
    // not one rebuilt from the stored rule.
    EXPECT_EQ(draft.baselineSchedule().atTimes[0].id, typed.atTimes[0].id);
    EXPECT_EQ(draft.expectedScheduleVersion(), 2);
    EXPECT_EQ(draft.attemptedSchedule(), std::nullopt);
    EXPECT_EQ(draft.attemptedScheduleInput(), std::nullopt);
}

TEST(MonitorChangesDraftTest, aScheduleEditedAfterSubmissionSurvivesTheAcceptance)
{
    MonitorChangesDraft draft(storedMonitor());
    // The submitted form is held apart from the draft, which has moved on to one day by the time
    // the save of six hours, stored as 360 minutes, is accepted.
    const ScheduleDraft submitted = editedSchedule(draft, IntervalPreset::sixHours);
    draft.setSchedule(editedSchedule(draft, IntervalPreset::oneDay));
    draft.acceptSavedSchedule(storedMonitor("Prices", 1, everyRule(360), 2), submitted);
    EXPECT_EQ(draft.schedule().intervalPreset, IntervalPreset::oneDay);
    EXPECT_EQ(draft.baselineSchedule().intervalPreset, IntervalPreset::sixHours);
    EXPECT_TRUE(draft.hasUnsavedChanges());
}

TEST(MonitorChangesDraftTest, mendingTheScheduleClearsTheErrorOfTheRefusedSaveOnly)
{
    // The error goes away when three things hold: the schedule really changes, the error is shown
    // on the schedule tab, and it is a validation or busy error. Each row that keeps its error
    // breaks one of these.
    const struct
    {
        const char* name;
        MonitorStoreError error;
        MonitorDetailTab tab;
        bool mended;
        bool cleared;
    } rows[] = {
        {"a refused schedule, a day turned on",
         MonitorStoreError::validation("Select at least one day."),
         MonitorDetailTab::schedule,
         true,
         true},
        {"a busy write of the schedule, edited again",
         MonitorStoreError::busy(),
         MonitorDetailTab::schedule,
         true,
         true},
        {"a refused schedule, the same form set again",
         MonitorStoreError::validation("Select at least one day."),
         MonitorDetailTab::schedule,
         false,
         false},
        {"a refused name", MonitorStoreError::validation("Enter a name."), MonitorDetailTab::details, true, false},
        {"a stale schedule edit", MonitorStoreError::staleEdit(), MonitorDetailTab::schedule, true, false},
        {"a storage failure", MonitorStoreError::storage(), MonitorDetailTab::schedule, true, false},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MonitorChangesDraft draft(storedMonitor());
        ScheduleDraft noDays = draft.schedule();
        noDays.everyWeekdays = {};
        // The form without days is set before the error, since changing the schedule afterwards
        // could itself clear the error and leave nothing to test.
        draft.setSchedule(noDays);
        draft.setShowsScheduleValidation(true);
        draft.setSaveError(row.error);
        draft.setErrorTab(row.tab);
        // Created after the error is set, so it counts the clearing alone.
        QSignalSpy errorSpy(&draft, &MonitorChangesDraft::saveErrorChanged);

        // Left equal to the current form in the row that is not mended, so setting it changes
        // nothing and the error must stay.
        ScheduleDraft next = noDays;
        if (row.mended) {
            next.everyWeekdays = {2};
        }
        draft.setSchedule(next);

        EXPECT_EQ(draft.saveError().has_value(), !row.cleared);
        EXPECT_EQ(errorSpy.count(), row.cleared ? 1 : 0);
        // The form's own messages keep following it until a save succeeds or the edits are discarded.
        EXPECT_TRUE(draft.showsScheduleValidation());
    }
}

TEST(MonitorChangesDraftTest, aReloadAcceptsASubmissionFoundInStorage)
{
    MonitorChangesDraft draft(storedMonitor());
    draft.setName(" Renamed");
    const ScheduleDraft schedule = editedSchedule(draft);
    draft.setSchedule(schedule);
    draft.setAttemptedName("Renamed");
    draft.setAttemptedInput(" Renamed");
    draft.setAttemptedSchedule(schedule.preferences());
    draft.setAttemptedScheduleInput(schedule);
    draft.setSaveError(MonitorStoreError::interrupted());
    draft.setErrorTab(MonitorDetailTab::schedule);

    // Both versions moved from 1 to 2 while both parts were edited, which would otherwise be a
    // conflict. Storage holds just what was attempted, "Renamed" and 360 minutes, so the reload
    // treats both saves as done and takes the trimmed name.
    draft.update(storedMonitor("Renamed", 2, everyRule(360), 2), true);
    EXPECT_FALSE(draft.hasUnsavedChanges());
    EXPECT_EQ(draft.name(), "Renamed");
    EXPECT_EQ(draft.expectedVersion(), 2);
    EXPECT_EQ(draft.expectedScheduleVersion(), 2);
    EXPECT_EQ(draft.saveError(), std::nullopt);
    EXPECT_EQ(draft.attemptedName(), std::nullopt);
    EXPECT_EQ(draft.attemptedSchedule(), std::nullopt);
}

TEST(MonitorChangesDraftTest, aReloadThatFindsNeitherPartStoredKeepsTheEditsAndClearsTheError)
{
    MonitorChangesDraft draft(storedMonitor());
    draft.setName("Renamed");
    draft.setSchedule(editedSchedule(draft));
    draft.setAttemptedName("Renamed");
    draft.setAttemptedSchedule(draft.schedule().preferences());
    draft.setSaveError(MonitorStoreError::storage());

    // Storage is still at version 1 with the old values: the attempts were not stored, but nobody
    // else wrote either. The edits therefore stay without a conflict, and the error and the
    // attempts are dropped.
    draft.update(storedMonitor(), true);
    EXPECT_EQ(draft.name(), "Renamed");
    EXPECT_EQ(draft.schedule().intervalPreset, IntervalPreset::sixHours);
    EXPECT_TRUE(draft.hasUnsavedChanges());
    EXPECT_EQ(draft.saveError(), std::nullopt);
    EXPECT_EQ(draft.attemptedName(), std::nullopt);
    EXPECT_EQ(draft.attemptedSchedule(), std::nullopt);
}

TEST(MonitorChangesDraftTest, aReloadReportsAnEditedPartWhoseStoredVersionMovedOn)
{
    const struct
    {
        const char* name;
        bool editName;
        bool editSchedule;
        Monitor stored;
        // The tab the conflict is reported on, or empty when none is expected. When both parts
        // conflict, the schedule tab wins.
        std::optional<MonitorDetailTab> conflictTab;
    } rows[] = {
        {"a renamed monitor while the name is edited",
         true,
         false,
         storedMonitor("Other", 2),
         MonitorDetailTab::details},
        {"a new schedule while the schedule is edited",
         false,
         true,
         storedMonitor("Prices", 1, everyRule(30), 2),
         MonitorDetailTab::schedule},
        {"both moved while both are edited",
         true,
         true,
         storedMonitor("Other", 2, everyRule(30), 2),
         MonitorDetailTab::schedule},
        {"a renamed monitor while only the schedule is edited", false, true, storedMonitor("Other", 2), std::nullopt},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MonitorChangesDraft draft(storedMonitor());
        if (row.editName) {
            draft.setName("Typed");
            draft.setAttemptedName("Typed"); // a failed save of it, still pending
        }
        if (row.editSchedule) {
            draft.setSchedule(editedSchedule(draft));
        }
        // The attempted "Typed" is not what storage holds, so it cannot pass for a save that went
        // through; a moved version of an edited part then becomes a stale edit.
        draft.update(row.stored, true);
        EXPECT_EQ(draft.saveError(),
                  row.conflictTab ? std::optional(MonitorStoreError::staleEdit()) : std::optional<MonitorStoreError>());
        if (row.conflictTab) {
            EXPECT_EQ(draft.errorTab(), *row.conflictTab);
        }
        // An edited part keeps what was typed even in conflict, while an unedited one follows
        // storage. In the last row the name becomes "Other" and no error is raised.
        EXPECT_EQ(draft.name(), row.editName ? "Typed" : row.stored.name);
        EXPECT_EQ(draft.schedule().intervalPreset,
                  row.editSchedule ? IntervalPreset::sixHours : draft.baselineSchedule().intervalPreset);
        EXPECT_EQ(draft.attemptedName(), std::nullopt);
    }
}

TEST(MonitorChangesDraftTest, anUpdateAfterAnotherSaveFollowsStorageOnlyWhereNothingIsEdited)
{
    MonitorChangesDraft draft(storedMonitor());
    draft.setSchedule(editedSchedule(draft));
    draft.setSaveError(MonitorStoreError::busy());
    draft.setAttemptedSchedule(draft.schedule().preferences());

    // With false the name, which is unedited, moves to version 2. The edited schedule keeps
    // expecting version 1 although storage is at 2, so it still records the version the edit was
    // based on. The busy error and the attempt belong to the schedule's own save and remain.
    draft.update(storedMonitor("Renamed elsewhere", 2, everyRule(30), 2), false);
    EXPECT_EQ(draft.name(), "Renamed elsewhere");
    EXPECT_EQ(draft.expectedVersion(), 2);
    EXPECT_EQ(draft.schedule().intervalPreset, IntervalPreset::sixHours);
    EXPECT_EQ(draft.expectedScheduleVersion(), 1);
    EXPECT_EQ(draft.saveError(), MonitorStoreError::busy());
    EXPECT_TRUE(draft.attemptedSchedule().has_value());
}

TEST(MonitorChangesDraftTest, anUneditedScheduleKeepsItsFormUntilTheStoredScheduleChanges)
{
    MonitorChangesDraft draft(storedMonitor("Prices", 1, everyRule(120)));
    ScheduleDraft hours = draft.schedule();
    hours.intervalPreset = IntervalPreset::custom;
    hours.customInterval = "2";
    hours.customUnit = IntervalUnit::hours;
    // Baseline and form are both set to "2 hours", so the draft counts as unedited although the
    // form is worded differently from the one built from 120 minutes.
    draft.setBaselineSchedule(hours);
    draft.setSchedule(hours);

    draft.update(storedMonitor("Prices", 1, everyRule(120)), true);
    EXPECT_EQ(draft.schedule().customInterval, "2");
    EXPECT_EQ(draft.schedule().customUnit, IntervalUnit::hours);

    // The rule is still 120 minutes, and only its version went from 1 to 2. That is enough for the
    // form to be rebuilt from storage, so "2 hours" turns into "120 minutes".
    draft.update(storedMonitor("Prices", 1, everyRule(120), 2), true);
    EXPECT_EQ(draft.schedule().customInterval, "120");
    EXPECT_EQ(draft.schedule().customUnit, IntervalUnit::minutes);
    EXPECT_EQ(draft.expectedScheduleVersion(), 2);
    EXPECT_FALSE(draft.hasUnsavedChanges());
}

} // namespace
} // namespace tavlen
