/*
 * Checks the calculator that turns a schedule rule, a time zone and a stored state into the next
 * due time. A state carries a token, the time of enabling, the next due time and, for at-rules, a
 * cursor naming the local time last taken. startedState() builds the first state, nextOccurrence()
 * reads a state to tell what falls due as of a given now, and advancedState() uses that occurrence
 * to make the following state. rebasedAfterClockSetBack() corrects the due time alone. The last
 * tests change TZ, which belongs to the whole process, so nothing else in the process may depend
 * on it meanwhile.
 */
#include "ScheduleCalculator.h"

#include "Iso8601.h"
#include "MonitorStoreError.h"
#include "ScheduleTestSupport.h"
#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tavlen {
namespace {

using namespace test;

constexpr const char* berlin = "Europe/Berlin";
constexpr const char* newYork = "America/New_York";
// Clocks go from 00:00 straight to 01:00 on 2026-09-06.
constexpr const char* santiago = "America/Santiago";
// Weekdays count from Sunday as 1, so 2 to 6 is Monday to Friday. The row with {4} lands on
// Wednesday 2026-03-04.
const WeekdaySet mondayToFriday{2, 3, 4, 5, 6};

// One question to nextOccurrence(): the rule, the stored state and the current time, followed by
// the expected answer. Times are written with their UTC offset, so both passes of a repeated hour
// can be told apart.
struct Row
{
    const char* name;
    const char* zone;
    // Either every(minutes, days, window), which measures an interval, or clock(times, days),
    // which names local times. Both windows and times are minutes after local midnight, so 540 is
    // 09:00 and 1020 is 17:00.
    ScheduleRule rule;
    const char* enabledAt;
    const char* nextDue; // ignored for at-rules when null
    // Local date and time of the last at-time taken, written as year, month, day, hour and minute:
    // 202603021700 is 17:00 on 2 March 2026. Having no offset, it is the same for both passes of a
    // repeated hour.
    std::optional<std::string> cursor;
    // May lie before the stored due time or even before enabledAt, which is how the rows imitate a
    // wall clock that was set back.
    const char* now;
    const char* due; // nullptr: no occurrence
    // Stays empty for every-rules, which keep their place through nextDue alone.
    std::optional<std::string> expectedCursor;
};

// For every-rules the stored due time is the starting point. Inside the window it is returned even
// when overdue: 16:45 asked at 16:50 is still 16:45. Outside the window it moves to the next
// opening, so Friday 17:10 becomes Monday 09:00. A stored time more than one interval ahead of now
// is replaced by now plus the interval: 08:50 plus 30 minutes gives 09:20, not the opening at
// 09:00.
TEST(ScheduleCalculatorTest, nextOccurrence_followsLocalWallClock)
{
    const auto officeHours = every(30, mondayToFriday, ScheduleWindow{540, 1020});
    // 1320 is 22:00 and 1440 is the midnight that ends the day. The end is exclusive: 23:59:30
    // still counts, while 00:00 waits for 22:00 of the new day.
    const auto lateEvening = every(60, allDays, ScheduleWindow{1320, 1440});
    // At-rules compare cursor keys as well as instants. In Berlin 02:30 does not exist on
    // 2026-03-29, so it falls due at 03:00+02:00 but keeps the key 202603290230. With 02:15 and
    // 02:45 both skipped, one occurrence carries the larger key 202603290245, which stops the
    // smaller one from falling due later. In New York 01:30 comes twice on 2026-11-01: the first
    // instance, at -04:00, is taken, and its key rules out the second.
    const Row rows[] = {
        // Every-rules.
        {"hourly, asked before it is due",
         berlin,
         every(60, allDays),
         "2026-03-02T10:00:00+01:00",
         "2026-03-02T11:00:00+01:00",
         {},
         "2026-03-02T10:30:00+01:00",
         "2026-03-02T11:00:00+01:00",
         {}},
        {"hourly, asked exactly at the due time",
         berlin,
         every(60, allDays),
         "2026-03-02T10:00:00+01:00",
         "2026-03-02T11:00:00+01:00",
         {},
         "2026-03-02T11:00:00+01:00",
         "2026-03-02T11:00:00+01:00",
         {}},
        {"overdue inside the window falls due at once",
         berlin,
         officeHours,
         "2026-03-02T09:00:00+01:00",
         "2026-03-06T16:45:00+01:00",
         {},
         "2026-03-06T16:50:00+01:00",
         "2026-03-06T16:45:00+01:00",
         {}},
        {"due after Friday's window moves to Monday's start",
         berlin,
         officeHours,
         "2026-03-02T09:00:00+01:00",
         "2026-03-06T17:10:00+01:00",
         {},
         "2026-03-06T17:20:00+01:00",
         "2026-03-09T09:00:00+01:00",
         {}},
        {"missed over the weekend, asked before the window",
         berlin,
         officeHours,
         "2026-03-02T09:00:00+01:00",
         "2026-03-07T03:00:00+01:00",
         {},
         "2026-03-09T08:00:00+01:00",
         "2026-03-09T09:00:00+01:00",
         {}},
        {"missed over the weekend, asked inside the window",
         berlin,
         officeHours,
         "2026-03-02T09:00:00+01:00",
         "2026-03-07T03:00:00+01:00",
         {},
         "2026-03-09T10:00:00+01:00",
         "2026-03-09T09:00:00+01:00",
         {}},
        {"window ending at 1440 allows the last second",
         berlin,
         lateEvening,
         "2026-03-02T09:00:00+01:00",
         "2026-03-02T23:59:30+01:00",
         {},
         "2026-03-02T23:59:45+01:00",
         "2026-03-02T23:59:30+01:00",
         {}},
        {"window ending at 1440 excludes the following midnight",
         berlin,
         lateEvening,
         "2026-03-02T09:00:00+01:00",
         "2026-03-03T00:00:00+01:00",
         {},
         "2026-03-02T23:00:00+01:00",
         "2026-03-03T22:00:00+01:00",
         {}},
        {"window starting in the skipped hour opens when clocks reach 03:00",
         berlin,
         every(60, {1}, ScheduleWindow{150, 240}),
         "2026-03-28T09:00:00+01:00",
         "2026-03-29T00:00:00+01:00",
         {},
         "2026-03-29T00:00:00+01:00",
         "2026-03-29T03:00:00+02:00",
         {}},
        {"window on the repeated hour's day ends at its local end",
         newYork,
         every(60, {1}, ScheduleWindow{0, 90}),
         "2026-10-31T09:00:00-04:00",
         "2026-11-01T01:45:00-05:00",
         {},
         "2026-11-01T01:45:00-05:00",
         "2026-11-08T00:00:00-05:00",
         {}},
        {"weekday filter skips to the next allowed day",
         newYork,
         every(15, {4}),
         "2026-03-02T09:00:00-05:00",
         "2026-03-02T10:00:00-05:00",
         {},
         "2026-03-02T10:00:00-05:00",
         "2026-03-04T00:00:00-05:00",
         {}},
        {"a day without midnight starts at its first instant",
         santiago,
         every(60, {1}),
         "2026-09-05T09:00:00-04:00",
         "2026-09-05T12:00:00-04:00",
         {},
         "2026-09-05T12:00:00-04:00",
         "2026-09-06T01:00:00-03:00",
         {}},
        // The wall clock set back by eight hours after the state was last advanced.
        {"clock set back: an every-minute rule waits one minute from now, not until its stored time",
         berlin,
         every(1, allDays),
         "2026-03-02T20:00:00+01:00",
         "2026-03-02T20:52:00+01:00",
         {},
         "2026-03-02T12:55:00+01:00",
         "2026-03-02T12:56:00+01:00",
         {}},
        {"clock set back before the window: one interval from now, inside the window",
         berlin,
         officeHours,
         "2026-03-02T09:00:00+01:00",
         "2026-03-04T20:00:00+01:00",
         {},
         "2026-03-04T08:50:00+01:00",
         "2026-03-04T09:20:00+01:00",
         {}},
        {"a stored time exactly one interval ahead is kept",
         berlin,
         every(60, allDays),
         "2026-03-02T10:00:00+01:00",
         "2026-03-02T11:00:00+01:00",
         {},
         "2026-03-02T10:00:00+01:00",
         "2026-03-02T11:00:00+01:00",
         {}},
        // At-rules.
        {"fresh at-rule passes over the morning time",
         berlin,
         clock({540, 1020}, allDays),
         "2026-03-02T12:00:00+01:00",
         nullptr,
         {},
         "2026-03-02T12:00:00+01:00",
         "2026-03-02T17:00:00+01:00",
         "202603021700"},
        {"missed times of one day coalesce into the latest",
         berlin,
         clock({540, 720, 1020}, allDays),
         "2026-03-01T12:00:00+01:00",
         nullptr,
         "202603020900",
         "2026-03-02T18:00:00+01:00",
         "2026-03-02T17:00:00+01:00",
         "202603021700"},
        {"days away are not made up",
         berlin,
         clock({540}, allDays),
         "2026-03-01T12:00:00+01:00",
         nullptr,
         "202603020900",
         "2026-03-05T08:00:00+01:00",
         "2026-03-05T09:00:00+01:00",
         "202603050900"},
        {"clock set back does not repeat a taken time",
         berlin,
         clock({540}, allDays),
         "2026-03-01T12:00:00+01:00",
         nullptr,
         "202603020900",
         "2026-03-02T08:00:00+01:00",
         "2026-03-03T09:00:00+01:00",
         "202603030900"},
        {"weekday filter picks Wednesday",
         berlin,
         clock({540}, {2, 4, 6}),
         "2026-03-03T08:00:00+01:00",
         nullptr,
         {},
         "2026-03-03T10:00:00+01:00",
         "2026-03-04T09:00:00+01:00",
         "202603040900"},
        {"time in the skipped hour falls due at 03:00 with its own key",
         berlin,
         clock({150}, allDays),
         "2026-03-28T12:00:00+01:00",
         nullptr,
         {},
         "2026-03-29T00:30:00+01:00",
         "2026-03-29T03:00:00+02:00",
         "202603290230"},
        {"two times in the gap fall due once with the larger key",
         berlin,
         clock({135, 165}, allDays),
         "2026-03-28T12:00:00+01:00",
         nullptr,
         {},
         "2026-03-29T00:30:00+01:00",
         "2026-03-29T03:00:00+02:00",
         "202603290245"},
        {"the smaller gap key never falls due afterwards",
         berlin,
         clock({135, 165}, allDays),
         "2026-03-28T12:00:00+01:00",
         nullptr,
         "202603290245",
         "2026-03-29T03:00:00+02:00",
         "2026-03-30T02:15:00+02:00",
         "202603300215"},
        {"repeated time falls due at its first instance",
         newYork,
         clock({90}, allDays),
         "2026-10-31T12:00:00-04:00",
         nullptr,
         {},
         "2026-11-01T00:30:00-04:00",
         "2026-11-01T01:30:00-04:00",
         "202611010130"},
        {"repeated time falls due only once",
         newYork,
         clock({90}, allDays),
         "2026-10-31T12:00:00-04:00",
         nullptr,
         "202611010130",
         "2026-11-01T01:40:00-05:00",
         "2026-11-02T01:30:00-05:00",
         "202611020130"},
        {"repeated hour in Berlin",
         berlin,
         clock({150}, {1}),
         "2026-10-24T12:00:00+02:00",
         nullptr,
         {},
         "2026-10-25T02:10:00+02:00",
         "2026-10-25T02:30:00+02:00",
         "202610250230"},
        {"spring-forward day in New York",
         newYork,
         clock({150, 600}, {1}),
         "2026-03-07T12:00:00-05:00",
         nullptr,
         {},
         "2026-03-08T01:00:00-05:00",
         "2026-03-08T03:00:00-04:00",
         "202603080230"},
        {"00:00 on a day without midnight falls due at its first instant",
         santiago,
         clock({0}, {1}),
         "2026-09-05T12:00:00-04:00",
         nullptr,
         {},
         "2026-09-05T23:00:00-04:00",
         "2026-09-06T01:00:00-03:00",
         "202609060000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto calculator = ScheduleCalculator::inZone(row.zone);
        // The leading 2 is the state's token, which plays no part in these answers. At-rules get
        // the distant future as nextDue, so a right answer shows that they work from enabledAt,
        // the cursor and now instead.
        const ScheduleState state{
            2, at(row.enabledAt), row.nextDue ? at(row.nextDue) : ScheduleState::distantFuture(), row.cursor};
        const auto occurrence = calculator.nextOccurrence(row.rule, state, at(row.now));
        // A fatal check, so a mismatch ends the test at this row and the value is not read when
        // one was expected but is absent.
        ASSERT_EQ(occurrence.has_value(), row.due != nullptr);
        if (occurrence) {
            // Instants are compared, so the offset used to write a time does not matter. On
            // failure the signed difference is printed: 3600 means an hour too late, which often
            // points to a mistake around a clock change.
            EXPECT_EQ(occurrence->due, at(row.due))
                << occurrence->due.secondsSince1970() - at(row.due).secondsSince1970() << " s off";
            EXPECT_EQ(occurrence->cursor, row.expectedCursor);
        }
    }
}

// Follows states through starting, falling due and advancing, and checks the whole state so that a
// field changed by accident is noticed.
TEST(ScheduleCalculatorTest, startAndAdvance_countFromTheCheckTime)
{
    const auto calculator = ScheduleCalculator::inZone(berlin);
    const auto officeHours = every(30, mondayToFriday, ScheduleWindow{540, 1020});
    const ScheduleState state{4, at("2026-03-02T09:00:00+01:00"), at("2026-03-02T09:30:00+01:00"), std::nullopt};
    // The occurrence was due at 09:30 but is handled at 10:00. The next interval runs from the
    // handling time, giving 10:30; counting from the due time would give 10:00, which is already
    // now.
    const auto advanced = calculator.advancedState(
        officeHours, state, {at("2026-03-02T09:30:00+01:00"), {}}, at("2026-03-02T10:00:00+01:00"));
    // The token goes from 4 to 5 and enabledAt is carried over. The extra parentheses keep the
    // macro from splitting the braced value at its commas.
    EXPECT_EQ(advanced, (ScheduleState{5, state.enabledAt, at("2026-03-02T10:30:00+01:00"), std::nullopt}));

    // Intervals are real durations: sixty minutes across the skipped hour.
    const auto started =
        ScheduleCalculator::inZone(newYork).startedState(every(60, allDays), at("2026-03-08T01:30:00-05:00"));
    // 01:30-05:00 is 06:30 UTC; sixty minutes later it is 07:30 UTC, which reads 03:30-04:00 after
    // the change. A first state has token 1.
    EXPECT_EQ(started,
              (ScheduleState{1, at("2026-03-08T01:30:00-05:00"), at("2026-03-08T03:30:00-04:00"), std::nullopt}));

    // A fresh at-rule waits for its next time; taking it moves the cursor and the next due time.
    const auto twice = clock({1020, 540}, allDays);
    // At 12:00 the 09:00 time has already passed, so 17:00 comes next, although the rule was given
    // its later time first. The cursor remains empty because passing over a time does not take it.
    const auto fresh = calculator.startedState(twice, at("2026-03-02T12:00:00+01:00"));
    EXPECT_EQ(fresh.nextDue, at("2026-03-02T17:00:00+01:00"));
    EXPECT_EQ(fresh.cursor, std::nullopt);
    // Asked five seconds late, as a real check would be. The occurrence still carries the cursor
    // for 17:00, not for the moment of asking.
    const auto occurrence = calculator.nextOccurrence(twice, fresh, at("2026-03-02T17:00:05+01:00"));
    ASSERT_TRUE(occurrence);
    // Taking 17:00 writes its key to the cursor, and the next due time is then 09:00 on the
    // following day.
    const auto taken = calculator.advancedState(twice, fresh, *occurrence, at("2026-03-02T17:00:05+01:00"));
    EXPECT_EQ(taken, (ScheduleState{2, fresh.enabledAt, at("2026-03-03T09:00:00+01:00"), "202603021700"}));

    // The token sits at the largest 64-bit value, so adding one would overflow, which is undefined
    // for signed integers. Advancing must refuse with invalidStoredData instead.
    const ScheduleState exhausted{std::numeric_limits<std::int64_t>::max(), fresh.enabledAt, fresh.nextDue, {}};
    try {
        calculator.advancedState(twice, exhausted, *occurrence, at("2026-03-02T17:00:05+01:00"));
        // Reached only when the call above did not throw, so a silent success is reported as a
        // failure.
        ADD_FAILURE() << "advanced beyond the largest token";
    } catch (const MonitorStoreError& error) {
        EXPECT_EQ(error.kind(), MonitorStoreError::Kind::invalidStoredData);
    }
}

// An empty result means that the stored state can stay. A value comes back when an every-rule
// would wait longer than one interval from now, a wait that normal running does not produce.
TEST(ScheduleCalculatorTest, rebasedAfterClockSetBack_movesOnlyAnEveryRuleWaitingPastItsInterval)
{
    const auto calculator = ScheduleCalculator::inZone(berlin);
    // Lies seven hours and five minutes before enabledAt, so the rules appear to have been enabled
    // in the future.
    const Date now = at("2026-03-02T12:55:00+01:00");
    const Date enabledAt = at("2026-03-02T20:00:00+01:00");

    struct Case
    {
        const char* name;
        ScheduleRule rule;
        ScheduleState state;
        std::optional<Date> nextDue; // none: the state stays as it is
    };

    // The windowed case moves to 12:55 plus 30 minutes, 13:25, which is inside Monday's window.
    // Thirty seconds ahead is within the one-minute interval and an overdue time is not ahead at
    // all, so both stay. The at-rule stays too: waiting until 09:00 tomorrow is ordinary for it,
    // and its cursor keeps taken times from repeating.
    const Case cases[] = {
        {"every minute, stored eight hours ahead",
         every(1, allDays),
         {7, enabledAt, at("2026-03-02T20:52:00+01:00"), std::nullopt},
         at("2026-03-02T12:56:00+01:00")},
        {"every minute, due within the minute", every(1, allDays), {7, enabledAt, now.addingSeconds(30), {}}, {}},
        {"every minute, overdue", every(1, allDays), {7, enabledAt, now.addingSeconds(-600), {}}, {}},
        {"windowed, stored past the window of a later day",
         every(30, mondayToFriday, ScheduleWindow{540, 1020}),
         {7, enabledAt, at("2026-03-04T20:00:00+01:00"), std::nullopt},
         at("2026-03-02T13:25:00+01:00")},
        {"at-rule whose next time is a day ahead",
         clock({540}, allDays),
         {7, enabledAt, at("2026-03-03T09:00:00+01:00"), "202603022100"},
         {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto rebased = calculator.rebasedAfterClockSetBack(test.rule, test.state, now);
        ASSERT_EQ(rebased.has_value(), test.nextDue.has_value());
        if (rebased) {
            // Starting from a copy means the token 7, enabledAt and the cursor must all come back
            // untouched, with only nextDue replaced.
            ScheduleState expected = test.state;
            expected.nextDue = *test.nextDue;
            EXPECT_EQ(*rebased, expected) << "only the due time moves: no occurrence fell due";
        }
    }
}

// The zone must be looked up again for each calculator. A zone remembered from the first call
// would still answer New York in the second half.
TEST(ScheduleCalculatorTest, currentZone_isDetectedAfreshForEveryCalculator)
{
    {
        // The inner block ends this object's life before the Berlin one is made, so the two never
        // hold TZ at the same time.
        const test::ScopedEnvironment inNewYork("TZ", newYork);
        EXPECT_EQ(ScheduleCalculator::inCurrentZone().timeZoneID(), newYork);
    }
    const test::ScopedEnvironment inBerlin("TZ", berlin);
    const auto calculator = ScheduleCalculator::inCurrentZone();
    EXPECT_EQ(calculator.timeZoneID(), berlin);
    // Checks the zone's rules and not just its name: 540 has to mean 09:00 at Berlin's winter
    // offset.
    EXPECT_EQ(calculator.startedState(clock({540}, allDays), at("2026-03-02T08:00:00+01:00")).nextDue,
              at("2026-03-02T09:00:00+01:00"));

    // The scheduler's database thread and the views ask for the zone at the same time.
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes to its own element of seen, so the threads share no string. The captured
    // references stay valid because seen is not resized after this point.
    for (auto& zone : seen) {
        threads.emplace_back([&zone] {
            // Eight threads with fifty rounds each make 400 lookups, which gives them a good
            // chance of overlapping.
            for (int i = 0; i < 50; ++i) {
                zone = ScheduleCalculator::inCurrentZone().timeZoneID();
            }
        });
    }
    // Joining has to come before seen is read, or the reads would race with the writes. Destroying
    // a thread that is still joinable would also end the program.
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& zone : seen) {
        EXPECT_EQ(zone, berlin);
    }
}

// Due times that cannot be represented must stop at distantFuture(). A sum that wrapped round
// would land in the past and make the monitor fall due at once.
TEST(ScheduleCalculatorTest, largestIntervalAndFarDates_clampToDistantFuture)
{
    const auto calculator = ScheduleCalculator::inZone(newYork);
    const auto longest = every(maximumIntervalMinutes, allDays);
    const Date now = at("2026-03-02T10:00:00-05:00");
    const auto started = calculator.startedState(longest, now);
    EXPECT_EQ(started.nextDue, ScheduleState::distantFuture());
    // Guards against a clamp value that has itself wrapped to a negative or early number of
    // milliseconds.
    EXPECT_GT(started.nextDue.milliseconds(), now.milliseconds());
    // The stored time is already the clamped one. Now plus the interval clamps to the same value,
    // so this must not be taken for a clock that was set back.
    const auto occurrence = calculator.nextOccurrence(longest, started, now);
    ASSERT_TRUE(occurrence);
    EXPECT_EQ(occurrence->due, ScheduleState::distantFuture());
    // Advancing adds the interval to now again and has to clamp in the same way as starting did.
    EXPECT_EQ(calculator.advancedState(longest, started, *occurrence, now).nextDue, ScheduleState::distantFuture());

    // A stored date beyond the calendar's range is treated as the distant future, not as an error or a wrap.
    const ScheduleState far{1, now, Date::fromSecondsSince1970(1e300), {}};
    // A weekday and a window force a calendar search, here for a Monday between 00:00 and 01:00,
    // from a date that no calendar day can hold.
    const auto windowed = every(maximumIntervalMinutes, {2}, ScheduleWindow{0, 60});
    EXPECT_EQ(calculator.nextOccurrence(windowed, far, now)->due, ScheduleState::distantFuture());
    // The opposite end: a rule enabled unimaginably long ago. Now is Monday 10:00 and no cursor is
    // set, so today's 09:00 counts as missed and falls due, without a walk through all the earlier
    // Mondays showing in the answer.
    const ScheduleState farPast{1, Date::fromSecondsSince1970(-1e300), Date::fromSecondsSince1970(-1e300), {}};
    EXPECT_EQ(calculator.nextOccurrence(clock({540}, {2}), farPast, now)->due, at("2026-03-02T09:00:00-05:00"));
}

// Zones whose rules ICU's compiled-in data may not know, and rules past the last transition a zone file lists.
// Each row names the tz database release that first carries the rules it relies on; rows the installed database
// is too old for are skipped with that reason.
TEST(ScheduleCalculatorTest, nextOccurrence_followsTheSystemTzDatabase)
{
    // Has the same layout as Row, plus the release the row depends on. Here due is always set, so
    // each row that runs must give an occurrence.
    struct ZoneRow
    {
        const char* name;
        // Releases are named by year and letter, such as 2022f. An empty string marks a row that
        // runs with any database.
        const char* needsRelease;
        const char* zone;
        ScheduleRule rule;
        const char* enabledAt;
        const char* nextDue; // ignored for at-rules when null
        std::optional<std::string> cursor;
        const char* now;
        const char* due;
        std::optional<std::string> expectedCursor;
    };

    // Some expected times are in UTC, which exposes a wrong offset: 09:00 in Mexico City at -06:00
    // is 15:00Z. Cairo's skipped 00:30 falls due when clocks reach 01:00+03:00, which is 22:00Z
    // the day before, yet its key keeps the local date, 202604240030. Lord Howe shifts by 30
    // minutes, so 02:15 moves to 02:30 and not to 03:00. Apia had no 30 December 2011, so a daily
    // time goes from the 29th to the 31st.
    const ZoneRow rows[] = {
        {"Mexico City keeps standard time since 2022",
         "2022f",
         "America/Mexico_City",
         clock({540}, allDays),
         "2026-06-01T12:00:00-06:00",
         nullptr,
         {},
         "2026-06-02T08:00:00-06:00",
         "2026-06-02T15:00:00Z",
         "202606020900"},
        {"Cairo's 00:30 falls in the 00:00 to 01:00 gap of its daylight time since 2023",
         "2023a",
         "Africa/Cairo",
         clock({30}, allDays),
         "2026-04-23T12:00:00+02:00",
         nullptr,
         {},
         "2026-04-23T20:00:00+02:00",
         "2026-04-23T22:00:00Z",
         "202604240030"},
        {"Lord Howe skips half an hour: 02:15 falls due at 02:30",
         "2008a",
         "Australia/Lord_Howe",
         clock({135}, {1}),
         "2026-10-01T12:00:00+10:30",
         nullptr,
         {},
         "2026-10-04T00:00:00+10:30",
         "2026-10-04T02:30:00+11:00",
         "202610040215"},
        {"Lord Howe repeats half an hour: 01:45 falls due at its first instance",
         "2008a",
         "Australia/Lord_Howe",
         clock({105}, {1}),
         "2026-04-01T12:00:00+11:00",
         nullptr,
         {},
         "2026-04-05T00:00:00+11:00",
         "2026-04-05T01:45:00+11:00",
         "202604050145"},
        {"Apia skipped Friday 30 December 2011: a daily time goes from the 29th to the 31st",
         "2012a",
         "Pacific/Apia",
         clock({540}, allDays),
         "2011-12-28T12:00:00-10:00",
         nullptr,
         "201112290900",
         "2011-12-29T12:00:00-10:00",
         "2011-12-31T09:00:00+14:00",
         "201112310900"},
        {"Apia's Friday-only rule waits for the next Friday that exists",
         "2012a",
         "Pacific/Apia",
         every(60, {6}),
         "2011-12-28T12:00:00-10:00",
         "2011-12-29T12:00:00-10:00",
         {},
         "2011-12-29T12:00:00-10:00",
         "2012-01-06T00:00:00+14:00",
         {}},
        {"an unknown zone is GMT",
         "",
         "Nowhere/Atlantis",
         clock({540}, allDays),
         "2026-06-01T12:00:00Z",
         nullptr,
         {},
         "2026-06-02T08:00:00Z",
         "2026-06-02T09:00:00Z",
         "202606020900"},
        // Zone files list transitions up to 2037; later ones follow the rule at the file's end.
        {"New York's daylight time after 2037",
         "2007a",
         newYork,
         clock({540}, allDays),
         "2040-07-01T12:00:00-04:00",
         nullptr,
         {},
         "2040-07-02T08:00:00-04:00",
         "2040-07-02T09:00:00-04:00",
         "204007020900"},
        {"Lord Howe's winter after 2037",
         "2008a",
         "Australia/Lord_Howe",
         clock({540}, allDays),
         "2040-06-30T12:00:00+10:30",
         nullptr,
         {},
         "2040-07-01T08:00:00+10:30",
         "2040-07-01T09:00:00+10:30",
         "204007010900"},
        {"Berlin's skipped hour after 2037",
         "2007a",
         berlin,
         clock({150}, allDays),
         "2040-03-24T12:00:00+01:00",
         nullptr,
         {},
         "2040-03-25T00:30:00+01:00",
         "2040-03-25T03:00:00+02:00",
         "204003250230"},
        {"Berlin's summer five centuries on",
         "2007a",
         berlin,
         every(60, {5}, ScheduleWindow{540, 600}),
         "2500-06-30T12:00:00+02:00",
         "2500-06-30T12:00:00+02:00",
         {},
         "2500-06-30T12:00:00+02:00",
         "2500-07-01T09:00:00+02:00",
         {}},
    };
    // Gathers one line per row left out, so that a single skip message can name them all at the
    // end.
    std::string skipped;
    for (const ZoneRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The empty string is tested first, so rows without a requirement never ask for the
        // database release.
        if (*row.needsRelease != '\0' && !tzDatabaseIsAtLeast(row.needsRelease)) {
            skipped += std::string("\n") + row.name + ": needs tz database " + row.needsRelease + " or later, found " +
                       (tzDatabaseVersion().empty() ? "an unknown release" : tzDatabaseVersion());
            // Leaves out this row alone; the rows after it are still checked.
            continue;
        }
        const auto calculator = ScheduleCalculator::inZone(row.zone);
        const ScheduleState state{
            2, at(row.enabledAt), row.nextDue ? at(row.nextDue) : ScheduleState::distantFuture(), row.cursor};
        const auto occurrence = calculator.nextOccurrence(row.rule, state, at(row.now));
        // Fatal, because the next lines read the optional, which must not be done when it is
        // empty.
        ASSERT_TRUE(occurrence.has_value());
        EXPECT_EQ(occurrence->due, at(row.due))
            << occurrence->due.secondsSince1970() - at(row.due).secondsSince1970() << " s off";
        EXPECT_EQ(occurrence->cursor, row.expectedCursor);
    }
    // An unknown zone counts time as GMT, as its row shows, but its ID stays distinct from real
    // UTC, so callers can tell the two apart.
    EXPECT_EQ(ScheduleCalculator::inZone("Nowhere/Atlantis").timeZoneID(), "Etc/Unknown");
    if (!skipped.empty()) {
        // GTEST_SKIP returns from the test, so it has to come after the last check. Failures
        // recorded earlier still count.
        GTEST_SKIP() << "skipped rows:" << skipped;
    }
}

// Runs through the forms a TZ value can take and checks which zone ID each one gives. It changes
// the variable directly, so it saves the old value first and puts it back at the end.
TEST(ScheduleCalculatorTest, currentZone_readsTzAsTheCLibraryDoes)
{
    const char* old = std::getenv("TZ");
    // The text is copied because the pointer from getenv may no longer be valid once the variable
    // changes. The optional keeps an unset TZ apart from an empty one, which mean different
    // things.
    const std::optional<std::string> savedZone = old ? std::optional<std::string>(old) : std::nullopt;
    unsetenv("TZ");
    // With TZ unset the answer depends on the machine, so the test asks only that some known zone
    // is found.
    EXPECT_NE(ScheduleCalculator::inCurrentZone().timeZoneID(), "Etc/Unknown");
    const char* const posixRule = "EST5EDT,M3.2.0,M11.1.0";
    // Pairs a TZ value with the expected ID. A leading colon, the zoneinfo folder and the posix/
    // prefix are dropped, a POSIX rule serves as its own ID, an empty value means UTC and an
    // unknown name is reported as such.
    const std::pair<const char*, const char*> forms[] = {
        {":Asia/Tokyo", "Asia/Tokyo"},
        {"/usr/share/zoneinfo/America/Mexico_City", "America/Mexico_City"},
        {"posix/Africa/Cairo", "Africa/Cairo"},
        {posixRule, posixRule},
        {"", "Etc/UTC"},
        {"Nowhere/Atlantis", "Etc/Unknown"},
    };
    for (const auto& [value, zone] : forms) {
        SCOPED_TRACE(value);
        // The final 1 allows overwriting; with 0 the first form would stay in place for every
        // later pass.
        setenv("TZ", value, 1);
        EXPECT_EQ(ScheduleCalculator::inCurrentZone().timeZoneID(), zone);
    }
    // A POSIX rule in TZ gives its daylight time.
    setenv("TZ", posixRule, 1);
    // 08:00Z is 04:00 in daylight time, so 09:00 is still to come that day, at 13:00Z. Using the
    // standard offset of five hours all year would give 14:00Z.
    EXPECT_EQ(
        ScheduleCalculator::inCurrentZone().startedState(clock({540}, allDays), at("2026-07-01T08:00:00Z")).nextDue,
        at("2026-07-01T09:00:00-04:00"));
    // Unsets TZ when it was unset before, since an empty value would select UTC. The checks above
    // are EXPECTs, so a failed one does not leave the test before this line.
    savedZone ? setenv("TZ", savedZone->c_str(), 1) : unsetenv("TZ");
}

} // namespace
} // namespace tavlen
