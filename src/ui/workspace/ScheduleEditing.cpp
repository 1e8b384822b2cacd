/*
 * Decides what a schedule form shows and writes without holding any state: callers pass a draft, a
 * snapshot or a rule and get a value back. Minutes of the day run from 0 to 1439, with 1440
 * standing for an end at midnight. The validation functions ask the draft in one shared order,
 * custom amount before rule, so that a sentence and the input it is placed under agree. For the
 * preview, a valid draft yields a rule, the scheduler's state joins it while the form matches the
 * saved schedule, and the calculator turns both into text.
 */
#include "ScheduleEditing.h"

#include "Formatting.h"
#include "QtText.h"
#include "StorageMessages.h"
#include "Utf8.h"
#include "WorkspaceViewText.h"

#include <QTime>

#include <algorithm>
#include <set>

namespace tavlen::ui {

namespace {

constexpr int minutesPerDay = 1440;
const WeekdaySet allDays{1, 2, 3, 4, 5, 6, 7};
const WeekdaySet mondayToFriday{2, 3, 4, 5, 6};

} // namespace

std::optional<int> nextFreeCheckMinute(const std::vector<ScheduleTimeDraft>& times)
{
    std::set<int> taken;
    for (const ScheduleTimeDraft& time : times) {
        taken.insert(time.minute);
    }
    // The last row in list order counts, not the latest time. With rows 600 and 1380 the start is
    // 1440, which wraps to 0; if 0 is taken too, the search goes on to 1.
    const int start = times.empty() ? 540 : times.back().minute + 60;
    const int first = ((start % minutesPerDay) + minutesPerDay) % minutesPerDay;
    for (int offset = 0; offset < minutesPerDay; ++offset) {
        const int candidate = (first + offset) % minutesPerDay;
        if (!taken.contains(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

DaysMode daysModeOf(const WeekdaySet& days, bool custom)
{
    // The flag wins over the comparison, so a hand-picked set that happens to equal Monday to
    // Friday stays on selected days.
    if (custom) {
        return DaysMode::selectedDays;
    }
    if (days == allDays) {
        return DaysMode::everyDay;
    }
    return days == mondayToFriday ? DaysMode::weekdays : DaysMode::selectedDays;
}

DaysChoice chooseDaysMode(DaysMode mode, const WeekdaySet& days)
{
    switch (mode) {
    case DaysMode::everyDay:
        return {allDays, false};
    case DaysMode::weekdays:
        return {mondayToFriday, false};
    case DaysMode::selectedDays:
        break;
    }
    // Keeping {2, 3, 4, 5, 6} sets custom to true, since daysModeOf would otherwise read it as
    // weekdays; {2, 4} needs no flag, because it matches neither named set.
    return {days, days == allDays || days == mondayToFriday};
}

std::array<int, 7> daysPickerOrder()
{
    return {2, 3, 4, 5, 6, 7, 1};
}

QTime timeOfMinute(int minute)
{
    // The added day and second modulo bring a negative minute into range: -30 % 1440 is -30, which
    // becomes 1410, or 23:30. 1440 becomes 0, as QTime has no 24:00 and would be invalid.
    const int wrapped = ((minute % minutesPerDay) + minutesPerDay) % minutesPerDay;
    return QTime(wrapped / 60, wrapped % 60);
}

int minuteOfTime(const QTime& time, bool isEnd)
{
    const int minute = time.hour() * 60 + time.minute();
    return minute == 0 && isEnd ? minutesPerDay : minute;
}

bool limitsInitiallyExpanded(const ScheduleDraft& draft)
{
    return draft.windowEnabled || draft.everyWeekdays != allDays;
}

std::optional<QString> scheduleValidationLine(const ScheduleDraft& draft)
{
    for (const auto field : {ScheduleDraft::Field::customInterval, ScheduleDraft::Field::scheduleRule}) {
        if (const auto message = draft.validationMessage(field)) {
            return toQString(*message);
        }
    }
    return std::nullopt;
}

std::optional<QString> scheduleValidationLine(const ScheduleDraft& draft, bool showsErrors)
{
    if (showsErrors) {
        return scheduleValidationLine(draft);
    }
    // A typed amount that is no interval empties the preview: the line says why at once. An empty amount waits
    // for a save, so choosing "Custom interval" is not answered with an error.
    if (trimWhitespaceAndNewlines(draft.customInterval).empty()) {
        return std::nullopt;
    }
    const auto message = draft.validationMessage(ScheduleDraft::Field::customInterval);
    return message ? std::optional(toQString(*message)) : std::nullopt;
}

ScheduleIssueSubject scheduleIssueSubject(const ScheduleDraft& draft)
{
    // Asked first, as in scheduleValidationLine; in the other order the interval's sentence could
    // end up under another input.
    if (draft.validationMessage(ScheduleDraft::Field::customInterval)) {
        return ScheduleIssueSubject::interval;
    }
    // The rule's first failed check names its subject by its sentence.
    const std::optional<std::string> rule = draft.validationMessage(ScheduleDraft::Field::scheduleRule);
    if (rule == storage_messages::selectDay) {
        // Both modes share this sentence, so the mode tells which days picker is meant.
        return draft.scheduleMode == ScheduleMode::every ? ScheduleIssueSubject::everyDays
                                                         : ScheduleIssueSubject::atDays;
    }
    if (rule == storage_messages::windowOrder) {
        return ScheduleIssueSubject::window;
    }
    if (rule == storage_messages::clockTimes) {
        return ScheduleIssueSubject::atTimes;
    }
    // A valid draft gets here as well: an empty optional equals none of the sentences above.
    return ScheduleIssueSubject::interval;
}

std::optional<ScheduleRule> previewRule(const ScheduleDraft& draft)
{
    if (const auto preferences = draft.preferences()) {
        return preferences->rule;
    }
    return std::nullopt;
}

std::optional<ScheduleState>
scheduleRuntimeState(const ScheduleDraft& draft, const Monitor& monitor, const ScheduleSnapshot* snapshot)
{
    const auto preferences = draft.preferences();
    // An unsaved edit makes the two preferences differ, and the saved schedule's state would then
    // give due times for a rule the form no longer shows.
    if (!preferences || !snapshot || !(*preferences == monitor.schedule.preferences)) {
        return std::nullopt;
    }
    if (const auto state = snapshot->states.find(monitor.id); state != snapshot->states.end()) {
        return state->second;
    }
    return std::nullopt;
}

std::optional<ScheduleStatusNote> scheduleStatusNote(const ScheduleSnapshot* snapshot, const Uuid& monitorID)
{
    if (!snapshot) {
        return std::nullopt;
    }
    // Tested before the queue, so a monitor that is both queued and short of its models is
    // reported as paused.
    if (snapshot->modelsUnavailable.contains(monitorID)) {
        return ScheduleStatusNote{text::schedulePaused, QStringLiteral("pause.circle")};
    }
    const bool queued = std::any_of(snapshot->queue.begin(), snapshot->queue.end(), [&](const QueuedCheck& check) {
        return check.monitorID == monitorID;
    });
    if (queued) {
        return ScheduleStatusNote{text::scheduledCheckQueued, QStringLiteral("clock")};
    }
    return std::nullopt;
}

SaveErrorAction saveErrorAction(const MonitorStoreError& error)
{
    switch (error.kind()) {
    case MonitorStoreError::Kind::validation:
    case MonitorStoreError::Kind::busy:
        return SaveErrorAction::none;
    case MonitorStoreError::Kind::missingMonitor:
    case MonitorStoreError::Kind::staleEdit:
        return SaveErrorAction::reloadSavedMonitor;
    // Any kind not named above, including one added later, lands here and offers a retry.
    default:
        return SaveErrorAction::retryStorage;
    }
}

ScheduleDraft::Field scheduleFocusTarget(const ScheduleDraft& draft)
{
    return draft.firstInvalidField().value_or(ScheduleDraft::Field::intervalPreset);
}

SchedulePreviewContent schedulePreviewContent(const ScheduleRule& rule,
                                              bool enabled,
                                              Date now,
                                              const std::optional<ScheduleState>& state,
                                              const ScheduleCalculator& calculator)
{
    // A disabled schedule previews as if switched on now, whatever the scheduler holds.
    const std::optional<ScheduleState> used = enabled ? state : std::nullopt;
    const SchedulePreview preview = calculator.preview(rule, used, now);
    SchedulePreviewContent content;
    content.summary = toQString(calculator.describe(rule));
    content.enabledText = enabled ? text::enabled : text::disabled;
    // An enabled schedule without a known state also gets the example heading, because its dates
    // then come from the rule and the current time alone.
    content.heading = used ? text::nextChecks : text::exampleCheckTimes;
    for (const Date& due : preview.dates) {
        content.times.push_back(QLatin1Char('\t') + formatDateTime(due.milliseconds(),
                                                                   DateStyle::abbreviated,
                                                                   TimeStyle::shortened,
                                                                   {{}, calculator.timeZoneID()}));
    }
    const QString count = QString::number(preview.runs);
    content.weeklyCount = enabled ? text::aboutPrefix + count + text::checksPerWeek
                                  : text::wouldCheckAboutPrefix + count + text::timesPerWeek;
    // Zone identifiers use underscores for spaces: America/New_York is shown as America/New York.
    content.timeZone =
        text::timeZonePrefix + toQString(calculator.timeZoneID()).replace(QLatin1Char('_'), QLatin1Char(' '));
    return content;
}

} // namespace tavlen::ui
