/*
 * Works out when a schedule rule is next due and the state that follows from it. nextOccurrence()
 * splits by the kind of rule: an interval rule moves its stored due time into the allowed weekdays
 * and window, while a clock rule walks through local days and picks a time beyond the cursor.
 * startedState() and advancedState() store the outcome as nextDue, and for a clock rule the cursor
 * makes the next search skip what was already handled. Inside, instants are seconds since 1970
 * held as double, and a calendar failure during the search ends as the distant future or as no
 * occurrence.
 */
#include "ScheduleCalculator.h"

#include "MonitorStoreError.h"
#include "ScheduleDescription.h"
#include "ZonedCalendar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace tavlen {

namespace {

const double distantFuture = ScheduleState::distantFuture().secondsSince1970();
const double distantPast = ScheduleState::distantPast().secondsSince1970();

// Keeps every instant handed to the calendar inside its range; a not-a-number counts as never.
double clampedInstant(Date date)
{
    const double seconds = date.secondsSince1970();
    if (std::isnan(seconds) || seconds > distantFuture) {
        return distantFuture;
    }
    return std::max(seconds, distantPast);
}

Date fromSeconds(double seconds)
{
    return Date::fromSecondsSince1970(seconds);
}

// `now` plus the interval, clamped to the distant future so that the sum never leaves the calendar's range or
// the range of 64-bit milliseconds.
Date addingInterval(Date now, std::int64_t minutes)
{
    // The product is made in double, so a huge minute count cannot overflow a 64-bit integer
    // before the clamp.
    const double due = now.secondsSince1970() + static_cast<double>(minutes) * 60.0;
    if (std::isnan(due) || due > distantFuture) {
        return ScheduleState::distantFuture();
    }
    return fromSeconds(due);
}

// An every-rule's next due time is set at most one interval ahead of the moment it is set; one lying further ahead
// of `now` was set before the wall clock went back. The interval is real time, so the wait then counts from `now`.
Date boundedNextDue(Date nextDue, std::int64_t minutes, Date now)
{
    // With a 10 minute interval and a next due time of 12:10, a clock set back to 11:00 gives
    // 11:10 instead of a wait of 70 minutes.
    const Date latest = addingInterval(now, minutes);
    return nextDue <= latest ? nextDue : latest;
}

unsigned weekdayMask(const WeekdaySet& weekdays)
{
    // Weekday d sets bit d, so days 2 and 6 give 4 + 64 = 68. Numbers outside 1 to 7 are ignored,
    // and an empty set gives 0, which allows no day.
    unsigned mask = 0;
    for (int day : weekdays) {
        if (day >= 1 && day <= 7) {
            mask |= 1u << day;
        }
    }
    return mask;
}

// Tests and moves instants for an interval rule. It keeps references to the calendar and the rule,
// so both must outlive it.
class EveryRule
{
public:
    EveryRule(const ZonedCalendar& calendar, const IntervalSchedule& rule)
        : m_calendar(calendar)
        , m_rule(rule)
        , m_days(weekdayMask(rule.weekdays))
    {}

    bool isAllowed(double t) { return isAllowed(t, m_calendar.dayFields(t)); }

    // The earliest allowed instant at or after t within eight days, else the distant future.
    double aligned(double t)
    {
        auto day = m_calendar.dayFields(t);
        if (isAllowed(t, day)) {
            return t;
        }
        // Eight passes, not seven, because the first is the day of t itself: with only Mondays
        // from 09:00 to 17:00 and t at Monday 18:00, the first pass rejects 09:00 as past and the
        // eighth finds the next Monday.
        for (int i = 0; i < 8; ++i) {
            if (hasDay(day.weekday)) {
                const double candidate = m_rule.window ? m_calendar.timeOnDay(day, m_rule.window->startMinuteOfDay)
                                                       : m_calendar.startOfDay(day);
                // The candidate is tested again because a daylight-saving gap can move both ends
                // of the window onto one instant, which leaves no allowed time on that day.
                if (candidate >= t && isAllowed(candidate)) {
                    return candidate;
                }
            }
            // The day plus one may run past the end of the month; this relies on startOfDay to
            // carry it over, and dayFields then gives the real date and weekday.
            day = m_calendar.dayFields(m_calendar.startOfDay(day.year, day.month, day.day + 1));
        }
        return distantFuture;
    }

private:
    bool hasDay(int weekday) const { return (m_days >> weekday) & 1u; }

    // t with the fields of its local day.
    bool isAllowed(double t, const ZonedCalendar::DayFields& day)
    {
        if (!hasDay(day.weekday)) {
            return false;
        }
        if (!m_rule.window) {
            return true;
        }
        return t >= m_calendar.timeOnDay(day, m_rule.window->startMinuteOfDay) &&
               t < m_calendar.timeOnDay(day, m_rule.window->endMinuteOfDay);
    }

    const ZonedCalendar& m_calendar;
    const IntervalSchedule& m_rule;
    unsigned m_days;
};

Date nextEveryDue(const ZonedCalendar& calendar, const IntervalSchedule& rule, const ScheduleState& state, Date now)
{
    try {
        EveryRule every(calendar, rule);
        const Date bounded = boundedNextDue(state.nextDue, rule.minutes, now);
        const double nextDue = clampedInstant(bounded);
        const double present = clampedInstant(now);
        const double overdue = every.aligned(nextDue);
        // An overdue time is returned as it is, in the past, but only when the present is allowed
        // too. With a window from 09:00 to 17:00 on every day, a time due at 16:50 yesterday and
        // now at 08:00, the present fails the test and the code below gives 09:00 today.
        if (overdue <= present && every.isAllowed(present)) {
            // An aligned instant equal to the state's own keeps its exact value.
            return overdue == nextDue ? bounded : fromSeconds(overdue);
        }
        const double due = every.aligned(std::max(present, nextDue));
        return fromSeconds(std::min(due, distantFuture));
    } catch (const ZonedCalendar::Failure&) {
        return ScheduleState::distantFuture();
    }
}

// The occurrence key "%04d%02d%02d%02d%02d" of a scheduled time on a day, without the cost of a formatted print:
// the calculator builds one for every candidate.
class OccurrenceKey
{
public:
    // Fixed widths make string order equal to local time order, which the cursor comparison in
    // dayOccurrence needs: 30 March 2025 at minute 150 becomes 202503300230. The formatted branch
    // fits the buffer too, as five ints take at most 55 characters.
    OccurrenceKey(const ZonedCalendar::DayFields& day, int minuteOfDay)
    {
        if (day.year < 0 || day.year > 9999) {
            // Outside the calendar's four-digit years, as the formatted print would write it.
            m_size = static_cast<std::size_t>(std::snprintf(m_text,
                                                            sizeof m_text,
                                                            "%04d%02d%02d%02d%02d",
                                                            day.year,
                                                            day.month,
                                                            day.day,
                                                            minuteOfDay / 60,
                                                            minuteOfDay % 60));
            return;
        }
        put(0, 4, day.year);
        put(4, 2, day.month);
        put(6, 2, day.day);
        put(8, 2, minuteOfDay / 60);
        put(10, 2, minuteOfDay % 60);
        m_size = 12;
    }

    std::string_view text() const { return {m_text, m_size}; }

private:
    void put(std::size_t at, std::size_t width, int value)
    {
        for (std::size_t i = at + width; i > at; --i) {
            m_text[i - 1] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    }

    char m_text[64];
    std::size_t m_size = 0;
};

// The day a cursor names: twelve characters whose first eight are the digits of year, month and day.
std::optional<ZonedCalendar::DayFields> cursorDay(const std::optional<std::string>& cursor)
{
    if (!cursor || cursor->size() != 12) {
        return std::nullopt;
    }
    const auto number = [&](std::size_t from, std::size_t count) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            const char c = (*cursor)[i];
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const auto year = number(0, 4);
    const auto month = number(4, 2);
    const auto day = number(6, 2);
    if (!year || !month || !day) {
        return std::nullopt;
    }
    return ZonedCalendar::DayFields{*year, *month, *day};
}

struct Candidate
{
    double due;
    int minuteOfDay;
};

// The occurrence of one allowed day, with the times of the rule in ascending order; none when no time is left.
std::optional<Candidate> dayOccurrence(const ZonedCalendar& calendar,
                                       const ZonedCalendar::DayFields& day,
                                       const std::vector<int>& times,
                                       const ScheduleState& state,
                                       double enabledAt,
                                       double present)
{
    std::optional<Candidate> lastMissed;
    std::optional<Candidate> first;
    std::optional<Candidate> lastAtFirstTime;
    for (int minute : times) {
        const double due = calendar.timeOnDay(day, minute);
        // Times up to and including the moment of enabling do not count, and neither do keys at or
        // below the cursor.
        if (due <= enabledAt || (state.cursor && !(*state.cursor < OccurrenceKey(day, minute).text()))) {
            continue;
        }
        // The times ascend, so the last one written is the latest: with 08:00, 12:00 and 18:00 all
        // open at 13:00, the result is 12:00, and once that is the cursor, 08:00 is skipped as
        // well.
        if (due <= present) {
            lastMissed = Candidate{due, minute};
        } else if (!first) {
            first = lastAtFirstTime = Candidate{due, minute};
        } else if (due == first->due) {
            // The larger key lets the cursor cover both times; with the smaller one, the other
            // time would fall due again at the same instant.
            lastAtFirstTime = Candidate{due, minute};
        }
    }
    // The latest missed time of the day stands for all of that day's missed times. Otherwise times that a
    // daylight-saving gap moves onto the same instant fall due once, with the larger key.
    return lastMissed ? lastMissed : lastAtFirstTime;
}

std::optional<ScheduleOccurrence>
nextClockOccurrence(const ZonedCalendar& calendar, const ClockSchedule& rule, const ScheduleState& state, Date now)
{
    try {
        const double enabledAt = clampedInstant(state.enabledAt);
        const double present = clampedInstant(now);
        // The search starts no earlier than today, so times missed on earlier days are dropped.
        double day = std::max(calendar.startOfDay(enabledAt), calendar.startOfDay(present));
        if (const auto cursor = cursorDay(state.cursor)) {
            // After the clock went back, the cursor can name a later day than today. Starting
            // there keeps the eight passes from being spent on days it rules out.
            day = std::max(day, calendar.startOfDay(cursor->year, cursor->month, cursor->day));
        }
        std::vector<int> sorted;
        const std::vector<int>* times = &rule.minutesOfDay;
        if (!std::is_sorted(times->begin(), times->end())) {
            sorted = rule.minutesOfDay;
            std::sort(sorted.begin(), sorted.end());
            times = &sorted;
        }
        const unsigned days = weekdayMask(rule.weekdays);
        for (int i = 0; i < 8 && day <= distantFuture; ++i, day = calendar.startOfNextDay(day)) {
            const auto fields = calendar.dayFields(day);
            if (!((days >> fields.weekday) & 1u)) {
                continue;
            }
            if (const auto chosen = dayOccurrence(calendar, fields, *times, state, enabledAt, present)) {
                return ScheduleOccurrence{fromSeconds(chosen->due),
                                          std::string(OccurrenceKey(fields, chosen->minuteOfDay).text())};
            }
        }
    } catch (const ZonedCalendar::Failure&) {
    }
    // Reached when none of the visited days had a time left, which includes a rule without
    // weekdays or times, and after a calendar failure.
    return std::nullopt;
}

} // namespace

ScheduleCalculator::ScheduleCalculator(std::shared_ptr<const ZonedCalendar> calendar)
    : m_calendar(std::move(calendar))
{}

ScheduleCalculator ScheduleCalculator::inZone(std::string_view zoneID)
{
    return ScheduleCalculator(std::make_shared<const ZonedCalendar>(zoneID));
}

ScheduleCalculator ScheduleCalculator::inCurrentZone()
{
    return ScheduleCalculator(std::make_shared<const ZonedCalendar>(ZonedCalendar::hostZone()));
}

std::string ScheduleCalculator::timeZoneID() const
{
    return m_calendar->zoneID();
}

std::optional<ScheduleOccurrence>
ScheduleCalculator::nextOccurrence(const ScheduleRule& rule, const ScheduleState& state, Date now) const
{
    if (const auto* every = rule.interval()) {
        return ScheduleOccurrence{nextEveryDue(*m_calendar, *every, state, now), std::nullopt};
    }
    // A rule that is not an interval must hold a clock schedule, as the pointer is not checked.
    return nextClockOccurrence(*m_calendar, *rule.clock(), state, now);
}

ScheduleState ScheduleCalculator::startedState(const ScheduleRule& rule, Date now) const
{
    ScheduleState state{1, now, now, std::nullopt};
    if (const auto* every = rule.interval()) {
        // Not aligned to the weekdays or the window here; nextOccurrence does that when it reads
        // the state.
        state.nextDue = addingInterval(now, every->minutes);
        return state;
    }
    // The state was enabled at now, so a time equal to now is skipped and a later one chosen.
    const auto occurrence = nextOccurrence(rule, state, now);
    state.nextDue = occurrence ? occurrence->due : ScheduleState::distantFuture();
    return state;
}

ScheduleState ScheduleCalculator::advancedState(const ScheduleRule& rule,
                                                const ScheduleState& state,
                                                const ScheduleOccurrence& occurrence,
                                                Date now) const
{
    // Adding one to the largest token would be a signed overflow, so such a state is refused.
    if (state.token == std::numeric_limits<std::int64_t>::max()) {
        throw MonitorStoreError::invalidStoredData();
    }
    ScheduleState next = state;
    next.token = state.token + 1;
    if (const auto* every = rule.interval()) {
        // Counts from now and not from the time that was due: due at 10:00 and advanced at 10:07,
        // a 30 minute rule gives 10:37.
        next.nextDue = addingInterval(now, every->minutes);
        return next;
    }
    // The cursor must be set before the search, or nextOccurrence could find the same occurrence
    // again.
    next.cursor = occurrence.cursor;
    const auto following = nextOccurrence(rule, next, now);
    next.nextDue = following ? following->due : ScheduleState::distantFuture();
    return next;
}

std::optional<ScheduleState>
ScheduleCalculator::rebasedAfterClockSetBack(const ScheduleRule& rule, const ScheduleState& state, Date now) const
{
    const auto* every = rule.interval();
    if (!every) {
        return std::nullopt;
    }
    const Date bounded = boundedNextDue(state.nextDue, every->minutes, now);
    // No value tells the caller that the stored state still holds. A rebased state differs only in
    // nextDue and keeps its token.
    if (bounded == state.nextDue) {
        return std::nullopt;
    }
    ScheduleState rebased = state;
    rebased.nextDue = bounded;
    return rebased;
}

std::string ScheduleCalculator::timeOfDayLabel(int minuteOfDay, std::string_view localeID) const
{
    return schedule_description::timeOfDayLabel(*m_calendar, minuteOfDay, localeID);
}

std::string ScheduleCalculator::describe(const ScheduleRule& rule, std::string_view localeID) const
{
    return schedule_description::describe(*m_calendar, rule, localeID);
}

SchedulePreview
ScheduleCalculator::preview(const ScheduleRule& rule, const std::optional<ScheduleState>& state, Date now) const
{
    return schedule_description::preview(*this, *m_calendar, rule, state, now);
}

} // namespace tavlen
