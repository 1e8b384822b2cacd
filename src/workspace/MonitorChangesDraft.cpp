/*
 * Holds one monitor's edited name and schedule beside the stored values they started from, and
 * reconciles the two when storage reports back. Edits arrive through the setters; a finished save
 * comes in through acceptSavedName and acceptSavedSchedule, and a changed or reloaded monitor
 * through update. The attempted values tie these together: while a submission is pending they keep
 * update from treating that part as unedited, and on a reload they show whether the submission was
 * stored. Methods that move several fields open an UnsavedChangesReport first, so observers hear
 * of the net change.
 */
#include "MonitorChangesDraft.h"

#include "BlockingSaveError.h"
#include "MainThread.h"
#include "Monitor.h"
#include "StepsChangeRule.h"
#include "Utf8.h"

#include <utility>

namespace tavlen {

namespace {

// Two absent texts are equal, and an absent one never equals a present one. The has_value
// comparison comes first, so *b is read only when both hold a text.
bool optionalTextEqual(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    return a.has_value() == b.has_value() && (!a || textEqual(*a, *b));
}

// The name and baseline signals follow this comparison, while hasUnsavedChanges compares bytes
// with utf8Equal. That is why a setter can stay silent about the name and still report a turn of
// the unsaved state.
bool sameText(const std::string& a, const std::string& b)
{
    return textEqual(a, b);
}

} // namespace

// The edited form is copied from the baseline form, so a new draft starts without unsaved changes.
// This relies on m_baselineSchedule being declared before m_schedule, because members are
// initialised in declaration order.
MonitorChangesDraft::MonitorChangesDraft(const Monitor& monitor)
    : m_expectedVersion(monitor.version)
    , m_baseline(monitor.name)
    , m_name(monitor.name)
    , m_expectedScheduleVersion(monitor.schedule.version)
    , m_baselineSchedule(ScheduleDraft::fromMonitor(monitor))
    , m_schedule(m_baselineSchedule)
{
    TAVLEN_ASSERT_MAIN_THREAD();
}

bool MonitorChangesDraft::hasUnsavedChanges() const
{
    return !utf8Equal(m_name, m_baseline) || !m_schedule.isEqual(m_baselineSchedule);
}

// Takes the state before the group's first write. Reports may nest: update opens one and
// acceptSavedName a second, so the count reaches 2; the inner one ends at 1 and says nothing, and
// the outer one ends at 0 and compares with the state at the start of update.
MonitorChangesDraft::UnsavedChangesReport::UnsavedChangesReport(MonitorChangesDraft& draft)
    : m_draft(draft)
    , m_before(draft.hasUnsavedChanges())
{
    ++m_draft.m_openReports;
}

MonitorChangesDraft::UnsavedChangesReport::~UnsavedChangesReport()
{
    // The count must drop before the report, which stays silent while any report is open.
    --m_draft.m_openReports;
    m_draft.reportUnsavedChanges(m_before);
}

// Compares only the two ends of a group: a state that goes from true to false and back to true
// sends no signal.
void MonitorChangesDraft::reportUnsavedChanges(bool before)
{
    if (m_openReports == 0 && hasUnsavedChanges() != before) {
        Q_EMIT hasUnsavedChangesChanged();
    }
}

void MonitorChangesDraft::setExpectedVersion(std::int64_t version)
{
    if (storeObserved(m_expectedVersion, version)) {
        Q_EMIT expectedVersionChanged();
    }
}

void MonitorChangesDraft::setBaseline(std::string baseline)
{
    // Read before the write, because the write changes one side of the comparison in
    // hasUnsavedChanges.
    const bool before = hasUnsavedChanges();
    if (storeObserved(m_baseline, std::move(baseline), sameText)) {
        Q_EMIT baselineChanged();
    }
    reportUnsavedChanges(before);
}

void MonitorChangesDraft::setName(std::string name)
{
    const bool before = hasUnsavedChanges();
    if (storeObserved(m_name, std::move(name), sameText)) {
        Q_EMIT nameChanged();
    }
    // Runs even when nameChanged was not sent, since a change of bytes alone can turn the unsaved
    // state.
    reportUnsavedChanges(before);
}

void MonitorChangesDraft::setExpectedScheduleVersion(std::int64_t version)
{
    if (storeObserved(m_expectedScheduleVersion, version)) {
        Q_EMIT expectedScheduleVersionChanged();
    }
}

void MonitorChangesDraft::setBaselineSchedule(ScheduleDraft schedule)
{
    const bool before = hasUnsavedChanges();
    if (storeObserved(m_baselineSchedule, std::move(schedule))) {
        Q_EMIT baselineScheduleChanged();
    }
    reportUnsavedChanges(before);
}

void MonitorChangesDraft::setSchedule(ScheduleDraft schedule)
{
    const bool before = hasUnsavedChanges();
    if (storeObserved(m_schedule, std::move(schedule))) {
        // A refused or busy save spoke of the form as it was; once mended it would only mislead. An error that
        // blocks editing, or one that belongs to the name, stays.
        if (m_errorTab == MonitorDetailTab::schedule && !isBlockingSaveError(m_saveError)) {
            setSaveError(std::nullopt);
        }
        // Sent after the outdated error is cleared, so a handler of scheduleChanged no longer
        // reads that error.
        Q_EMIT scheduleChanged();
    }
    reportUnsavedChanges(before);
}

void MonitorChangesDraft::setSaveError(std::optional<MonitorStoreError> error)
{
    if (storeObserved(m_saveError, std::move(error))) {
        Q_EMIT saveErrorChanged();
    }
}

void MonitorChangesDraft::setErrorTab(MonitorDetailTab tab)
{
    if (storeObserved(m_errorTab, tab)) {
        Q_EMIT errorTabChanged();
    }
}

void MonitorChangesDraft::setShowsScheduleValidation(bool shows)
{
    if (storeObserved(m_showsScheduleValidation, shows)) {
        Q_EMIT showsScheduleValidationChanged();
    }
}

void MonitorChangesDraft::setAttemptedName(std::optional<std::string> name)
{
    if (storeObserved(m_attemptedName, std::move(name), optionalTextEqual)) {
        Q_EMIT attemptedNameChanged();
    }
}

void MonitorChangesDraft::setAttemptedInput(std::optional<std::string> input)
{
    if (storeObserved(m_attemptedInput, std::move(input), optionalTextEqual)) {
        Q_EMIT attemptedInputChanged();
    }
}

void MonitorChangesDraft::setAttemptedSchedule(std::optional<MonitorSchedulePreferences> preferences)
{
    if (storeObserved(m_attemptedSchedule, std::move(preferences))) {
        Q_EMIT attemptedScheduleChanged();
    }
}

void MonitorChangesDraft::setAttemptedScheduleInput(std::optional<ScheduleDraft> schedule)
{
    if (storeObserved(m_attemptedScheduleInput, std::move(schedule))) {
        Q_EMIT attemptedScheduleInputChanged();
    }
}

// With " Web " submitted and "Web" stored, a field still holding " Web " becomes "Web" and the
// draft's name is clean. If the user has typed "Web 2" meanwhile, the field keeps it and counts as
// unsaved against the new baseline "Web".
void MonitorChangesDraft::acceptSavedName(const Monitor& stored, const std::optional<std::string>& submittedName)
{
    const UnsavedChangesReport report(*this);
    if (submittedName && utf8Equal(m_name, *submittedName)) {
        setName(stored.name);
    }
    setBaseline(stored.name);
    setExpectedVersion(stored.version);
    setAttemptedName(std::nullopt);
    setAttemptedInput(std::nullopt);
}

void MonitorChangesDraft::acceptSavedSchedule(const Monitor& stored,
                                              const std::optional<ScheduleDraft>& submittedSchedule)
{
    const UnsavedChangesReport report(*this);
    const MonitorSchedulePreferences& storedPreferences = stored.schedule.preferences;
    // A form without valid preferences yields an empty optional here, which equals no stored
    // value, so such a form is never taken for the stored one.
    const bool submittedWasStored = submittedSchedule && submittedSchedule->preferences() == storedPreferences;
    ScheduleDraft accepted = submittedWasStored ? *submittedSchedule : ScheduleDraft::fromMonitor(stored);
    // Must be worked out before setBaselineSchedule below: without a submission, "unchanged" means
    // equal to the old baseline.
    const bool unchangedSinceSubmission =
        submittedSchedule ? m_schedule.isEqual(*submittedSchedule) : m_schedule.isEqual(m_baselineSchedule);
    if (unchangedSinceSubmission) {
        // Passes a copy, because accepted is still needed for the baseline, where it is moved
        // from.
        setSchedule(accepted);
    }
    setBaselineSchedule(std::move(accepted));
    setExpectedScheduleVersion(stored.schedule.version);
    setAttemptedSchedule(std::nullopt);
    setAttemptedScheduleInput(std::nullopt);
}

// Settles the name first and the schedule second, each by the same three cases: pending submission
// found in storage, unedited, or edited. Outside a reload the saved error is left alone and edited
// or pending parts stay as they are.
void MonitorChangesDraft::update(const Monitor& stored, bool isReload)
{
    const UnsavedChangesReport report(*this);
    // Remembered rather than reported at once, because a schedule conflict found further down
    // takes precedence.
    bool nameConflict = false;
    if (isReload && m_attemptedName && utf8Equal(*m_attemptedName, stored.name)) {
        // The submitted save did store the name.
        const std::optional<std::string> submitted = m_attemptedInput;
        // Hands over a copy, since acceptSavedName empties m_attemptedInput while it holds its
        // argument by reference.
        acceptSavedName(stored, submitted);
    } else if (utf8Equal(m_name, m_baseline) && !m_attemptedName) {
        // Nothing is edited or pending, so the name simply follows storage.
        setName(stored.name);
        setBaseline(stored.name);
        setExpectedVersion(stored.version);
        setAttemptedName(std::nullopt);
        setAttemptedInput(std::nullopt);
    } else if (isReload) {
        // An edit based on version 3 conflicts when storage now holds version 4; if it still holds
        // 3, the edit stays and can be saved again.
        nameConflict = stored.version != m_expectedVersion;
    }

    const MonitorSchedulePreferences& storedPreferences = stored.schedule.preferences;
    if (isReload && m_attemptedSchedule && *m_attemptedSchedule == storedPreferences) {
        // The submitted save did store the schedule.
        const std::optional<ScheduleDraft> submitted = m_attemptedScheduleInput;
        acceptSavedSchedule(stored, submitted);
    } else if (m_schedule.isEqual(m_baselineSchedule) && !m_attemptedSchedule) {
        // Unedited: keep the user's way of writing it while storage still holds the same schedule.
        const bool storedUnchanged = stored.schedule.version == m_expectedScheduleVersion &&
                                     m_baselineSchedule.preferences() == storedPreferences;
        if (!storedUnchanged) {
            // No submission is passed, so the form is built from the stored monitor; the edited
            // form equals the old baseline here and therefore follows it.
            acceptSavedSchedule(stored, std::nullopt);
        }
        if (!isReload) {
            return;
        }
    } else {
        if (!isReload) {
            return;
        }
        if (stored.schedule.version != m_expectedScheduleVersion) {
            // Returns with the schedule's error, even if the name conflicts too. The edited form
            // and its expected version stay as they were.
            setSaveError(MonitorStoreError::staleEdit());
            setErrorTab(MonitorDetailTab::schedule);
            clearAttempts();
            return;
        }
    }

    if (!isReload) {
        return;
    }
    // A reload without a conflict also removes an older error, blocking or not.
    setSaveError(nameConflict ? std::optional(MonitorStoreError::staleEdit()) : std::nullopt);
    if (nameConflict) {
        setErrorTab(MonitorDetailTab::details);
    }
    clearAttempts();
}

void MonitorChangesDraft::clearAttempts()
{
    setAttemptedName(std::nullopt);
    setAttemptedInput(std::nullopt);
    setAttemptedSchedule(std::nullopt);
    setAttemptedScheduleInput(std::nullopt);
}

} // namespace tavlen
