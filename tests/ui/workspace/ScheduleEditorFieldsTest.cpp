/*
 * Drives the schedule editor with mouse and key events and direct changes to its time boxes, and
 * checks the drafts it reports. Each edit makes a round trip: the editor emits draftEdited, the
 * fixture keeps the draft in m_edited and hands it back through setDraft. Widgets are found by
 * object name, and those of a time row end in the row's id in upper case. Rows can be replaced by
 * an edit, so posted events and deferred deletions must run before the next lookup. The last test
 * connects the editor to a workspace and follows an edited schedule into the database.
 */
#include "ScheduleEditorFields.h"

#include "BoundedWait.h"
#include "MonitorChangesDraft.h"
#include "MonitorWorkspace.h"
#include "QtText.h"
#include "SQLiteMonitorRepository.h"
#include "ScheduleCalculator.h"
#include "ScheduleInputs.h"
#include "WorkspaceFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <functional>

namespace tavlen::ui {
namespace {

// The editor on screen, its edits kept as its owner keeps them.
class ScheduleEditorFieldsTest : public tavlen::test::WorkspaceFixture
{
protected:
    void open(ScheduleDraft draft)
    {
        // Opening leaves m_edited untouched. It starts without times, so a size of 0 later on
        // means that no edit has arrived. A second call in the same test replaces the earlier
        // editor.
        m_editor = std::make_unique<ScheduleEditorFields>(std::move(draft));
        QObject::connect(m_editor.get(), &ScheduleEditorFields::draftEdited, [this](const ScheduleDraft& edited) {
            m_edited = edited;
            // Handing the draft back must not count as an edit, or this handler would call itself
            // without end.
            m_editor->setDraft(edited);
        });
        m_editor->show();
        // A failed ASSERT here ends only this function; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_editor.get()));
        settle();
    }

    // Lets pending layouts run, so widgets shown by an edit have their places before they are clicked.
    static void settle() { QCoreApplication::sendPostedEvents(); }

    // Gives null when no widget of that type has the name. Look a widget up again after an edit
    // that may have replaced its row.
    template <class T> T* find(const QString& name) const { return m_editor->findChild<T*>(name); }

    // Opens an at-rule with one time, 9:00, and returns its time box.
    QTimeEdit* openOneTimeAtNine(bool windowEnabled = false)
    {
        ScheduleDraft draft;
        draft.scheduleMode = ScheduleMode::at;
        // The id is made here and not by the editor, so the name of the time box is known in
        // advance.
        draft.atTimes = {{Uuid::random(), 540}};
        draft.windowEnabled = windowEnabled;
        open(draft);
        return find<QTimeEdit>(QStringLiteral("schedule-time-") +
                               QString::fromStdString(draft.atTimes[0].id.uppercaseString()));
    }

    // A check box takes clicks on its box and label, at its leading end; rows replaced by a click are deleted
    // once the click is over.
    void click(const QString& name)
    {
        QWidget* widget = find<QWidget>(name);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
        // Removes the replaced rows for good, so the next lookup by name cannot find a widget that
        // is about to go.
        tavlen::test::flushDeferredDeletes();
        settle();
    }

    // Steps a pop-up picker with the keyboard, as a user without a mouse would.
    void step(QComboBox* box, int steps)
    {
        box->setFocus();
        // One key press moves the picker by one entry: down for a positive count, up for a
        // negative one.
        for (int i = 0; i < std::abs(steps); ++i) {
            QTest::keyClick(box, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
        }
    }

    std::unique_ptr<ScheduleEditorFields> m_editor;
    ScheduleDraft m_edited;
};

TEST_F(ScheduleEditorFieldsTest, everyControlWritesTheDraftAtOnceAndKeepsTheOtherKind)
{
    open(ScheduleDraft{});
    EXPECT_FALSE(m_editor->limitsExpanded()) << "all days and no window: collapsed";

    click(QStringLiteral("schedule-enabled"));
    EXPECT_TRUE(m_edited.scheduleEnabled);

    step(find<QComboBox>(QStringLiteral("intervalPreset")), 3); // one hour → custom
    EXPECT_EQ(m_edited.intervalPreset, IntervalPreset::custom);
    auto* amount = find<QLineEdit>(QStringLiteral("schedule-custom-amount"));
    ASSERT_TRUE(amount->isVisible());
    amount->clear();
    QTest::keyClicks(amount, QStringLiteral(" 45 "));
    // The draft keeps the text just as it was typed, spaces included, while rule() reads it as 45.
    // Trimming the draft instead would change the field under the user's cursor.
    EXPECT_EQ(m_edited.customInterval, " 45 ");
    EXPECT_EQ(m_edited.rule(), ScheduleRule::every(IntervalSchedule{45, {1, 2, 3, 4, 5, 6, 7}, std::nullopt}));

    click(QStringLiteral("schedule-limits"));
    ASSERT_TRUE(m_editor->limitsExpanded());
    click(QStringLiteral("schedule-limit-hours"));
    EXPECT_TRUE(m_edited.windowEnabled);
    auto* until = find<QTimeEdit>(QStringLiteral("schedule-window-until"));
    // Setting the time in code still makes the box report a change, so it reaches the draft like a
    // typed one. The same 0:00 becomes 1440 in this box and 0 in the start box below.
    until->setTime(QTime(0, 0));
    EXPECT_EQ(m_edited.windowEndMinuteOfDay, 1440) << "an end at midnight is the end of the day";
    find<QTimeEdit>(QStringLiteral("schedule-window-from"))->setTime(QTime(0, 0));
    EXPECT_EQ(m_edited.windowStartMinuteOfDay, 0);

    click(QStringLiteral("schedule-mode-at"));
    EXPECT_EQ(m_edited.scheduleMode, ScheduleMode::at);
    // An empty list gets 9:00 first and then an hour later, so two clicks give 540 and 600.
    click(QStringLiteral("schedule-add-time"));
    click(QStringLiteral("schedule-add-time"));
    ASSERT_EQ(m_edited.atTimes.size(), 2u);
    EXPECT_EQ(m_edited.atTimes[0].minute, 540);
    EXPECT_EQ(m_edited.atTimes[1].minute, 600);

    // The editor made this id when the time was added, so the button's name has to be built from
    // the edited draft.
    const QString firstRemove =
        QStringLiteral("schedule-remove-time-") + QString::fromStdString(m_edited.atTimes[0].id.uppercaseString());
    click(firstRemove);
    ASSERT_EQ(m_edited.atTimes.size(), 1u);
    EXPECT_EQ(m_edited.atTimes[0].minute, 600);
    const QString lastRemove =
        QStringLiteral("schedule-remove-time-") + QString::fromStdString(m_edited.atTimes[0].id.uppercaseString());
    // The button stays in place but disabled, so clicks cannot bring the list back to empty.
    EXPECT_FALSE(find<QWidget>(lastRemove)->isEnabled()) << "the only time cannot be removed";

    // The amount and the hours were set before the switch to fixed times, and both must still be
    // there after switching back.
    click(QStringLiteral("schedule-mode-every"));
    EXPECT_EQ(m_edited.customInterval, " 45 ") << "switching the kind clears nothing";
    EXPECT_TRUE(m_edited.windowEnabled);
}

TEST_F(ScheduleEditorFieldsTest, aTimesRemoveButtonIsNamedForTheTimeAsItIsNow)
{
    ScheduleDraft draft;
    draft.scheduleMode = ScheduleMode::at;
    draft.atTimes = {{Uuid::random(), 540}, {Uuid::random(), 1020}};
    open(draft);
    const QString id = QString::fromStdString(draft.atTimes[0].id.uppercaseString());
    // The pointer is used again after the edit, which works because a draft handed back with the
    // same ids keeps its rows.
    auto* remove = find<QWidget>(QStringLiteral("schedule-remove-time-") + id);
    const auto calculator = ScheduleCalculator::inCurrentZone();
    // Builds the expected name from the calculator's own label, so the test does not depend on how
    // a time is written.
    const auto named = [&](int minute) {
        return QStringLiteral("Remove ") + toQString(calculator.timeOfDayLabel(minute));
    };
    EXPECT_EQ(remove->accessibleName(), named(540));

    find<QTimeEdit>(QStringLiteral("schedule-time-") + id)->setTime(QTime(14, 30));
    ASSERT_EQ(m_edited.atTimes[0].minute, 870);
    EXPECT_EQ(remove->accessibleName(), named(870));
}

// A draft handed back with the same times at other minutes (Discard changes) shows in the rows it keeps: a kept row
// went on showing the time typed into it, while the monitor kept the other.
TEST_F(ScheduleEditorFieldsTest, aTimeDiscardedShowsAgainInItsKeptRow)
{
    ScheduleDraft draft;
    draft.scheduleMode = ScheduleMode::at;
    draft.atTimes = {{Uuid::random(), 540}, {Uuid::random(), 1020}};
    open(draft);
    const QString id = QString::fromStdString(draft.atTimes[0].id.uppercaseString());
    QTimeEdit* time = find<QTimeEdit>(QStringLiteral("schedule-time-") + id);
    time->setTime(QTime(14, 30));
    ASSERT_EQ(m_edited.atTimes[0].minute, 870);

    // Plays the owner discarding the change: the ids are the same, but the first minute goes from
    // 870 back to 540.
    m_editor->setDraft(draft);
    settle();
    ASSERT_EQ(find<QTimeEdit>(QStringLiteral("schedule-time-") + id), time) << "the row is kept, with its focus";
    EXPECT_EQ(time->time(), QTime(9, 0));
    EXPECT_EQ(find<QWidget>(QStringLiteral("schedule-remove-time-") + id)->accessibleName(),
              QStringLiteral("Remove ") + toQString(ScheduleCalculator::inCurrentZone().timeOfDayLabel(540)));
    // setDraft sent no draftEdited, so m_edited still holds the value from the typed edit.
    EXPECT_EQ(m_edited.atTimes[0].minute, 870) << "showing the draft is no edit";
}

TEST_F(ScheduleEditorFieldsTest, digitsTypedAfterAClickInATimeReplaceTheClickedPart)
{
    auto* time = openOneTimeAtNine();
    // The click position below is worked out for a text that begins with the single digit 9.
    ASSERT_TRUE(time->text().startsWith(QStringLiteral("9:00"))) << time->text().toStdString();
    auto* text = time->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    // A click on the hour's digit, towards its end; the typed hour then replaces it.
    const QPoint onTheHour(1 + text->fontMetrics().horizontalAdvance(QLatin1Char('9')), text->height() / 2);
    QTest::mouseClick(text, Qt::LeftButton, {}, onTheHour);
    // Work posted by the click must run before the digits arrive, since it may still change what
    // is selected.
    QCoreApplication::processEvents();
    QTest::keyClicks(time, QStringLiteral("11"));
    ASSERT_EQ(m_edited.atTimes.size(), 1u) << "the typed hour was refused";
    EXPECT_EQ(m_edited.atTimes[0].minute, 660);
}

TEST_F(ScheduleEditorFieldsTest, aWholeTimeTypedOverTheWholeSelectedTimeSetsTheWholeTime)
{
    struct Row
    {
        const char* name;
        const char* typed;
        int minute;
    };

    // 14:30 is 14 × 60 + 30 = 870, and 2:30 PM must give the same. In the last row the x is
    // dropped and the other keys still count, leaving 11:45, which is 705.
    const Row rows[] = {
        {"on the 24-hour clock", "14:30", 870},
        {"in the locale's 12-hour words", "2:30 PM", 870},
        {"the morning", "7:05", 425},
        {"a key no time goes on with is refused", "11:4x5", 705},
    };
    auto* time = openOneTimeAtNine();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        time->setFocus();
        // One time box serves all the rows, so each entry has to replace the whole text left by
        // the row before.
        QTest::keyClick(time, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(time, QString::fromUtf8(row.typed));
        // Leaving the field finishes the entry, so the draft is compared after the box has settled
        // on a time.
        QTest::keyClick(time, Qt::Key_Tab);
        ASSERT_EQ(m_edited.atTimes.size(), 1u);
        EXPECT_EQ(m_edited.atTimes[0].minute, row.minute) << time->text().toStdString();
    }
}

// A form closed while a field holds text it commits only as it loses its focus (a quit, or its monitor deleted while
// it is being edited): the field loses its focus as the form's fields go, after the form's own part, and must reach
// nothing of it.
TEST_F(ScheduleEditorFieldsTest, closedWhileATimeHoldsUncommittedTextItEndsWithoutAnEdit)
{
    auto* time = openOneTimeAtNine(true);
    // With keyboard tracking off, the box keeps typed text to itself until Enter or the loss of
    // focus. That creates the uncommitted state this test needs.
    time->setKeyboardTracking(false);
    time->setFocus();
    QCoreApplication::processEvents();
    // Without focus there would be no loss of focus while the editor is destroyed, and the test
    // would prove nothing.
    ASSERT_TRUE(time->hasFocus());
    QTest::keyClicks(time, QStringLiteral("1"));
    ASSERT_EQ(m_edited.atTimes.size(), 0u) << "the time was committed before the form closed";
    std::unique_ptr<ScheduleEditorFields> editor = std::move(m_editor);
    bool edited = false;
    // Connected just before the end, so the flag records only what is sent during destruction. It
    // is captured by reference, and the explicit reset ends the editor while the flag still
    // exists.
    QObject::connect(editor.get(), &ScheduleEditorFields::draftEdited, [&edited] { edited = true; });
    editor.reset();
    EXPECT_FALSE(edited);
}

TEST_F(ScheduleEditorFieldsTest, theDaysPickerShowsNamedSetsAndTogglesMondayFirst)
{
    ScheduleDraft draft;
    // Monday to Thursday is no named set, so the toggles are shown. Adding day 6 makes it {2, 3,
    // 4, 5, 6}, which has a name.
    draft.everyWeekdays = {2, 3, 4, 5};
    open(draft);
    EXPECT_TRUE(m_editor->limitsExpanded()) << "limited days open the group";
    auto* friday = find<QAbstractButton>(QStringLiteral("schedule-every-day-6"));
    ASSERT_TRUE(friday->isVisible());
    QTest::mouseClick(friday, Qt::LeftButton);
    EXPECT_EQ(m_edited.everyWeekdays, (WeekdaySet{2, 3, 4, 5, 6}));
    EXPECT_FALSE(friday->isVisible()) << "Monday to Friday reads as Weekdays and hides the toggles";
}

TEST_F(ScheduleEditorFieldsTest, theValidationLineSitsRightUnderTheInputItIsAbout)
{
    const Uuid first = Uuid::random();
    const Uuid second = Uuid::random();
    const auto idOf = [](const Uuid& id) { return QString::fromStdString(id.uppercaseString()); };
    // The row of a time picker: the picker's editor is named, the row holds the picker.
    const auto rowOf = [this](const QString& editor) { return find<QWidget>(editor)->parentWidget()->parentWidget(); };
    const auto daysPickerOf = [this](const QString& toggle) {
        QWidget* widget = find<QWidget>(toggle);
        // Climbs from a day toggle to the picker that holds it, because the line is placed under
        // the picker and not under the toggle. The result is null if there is no such parent,
        // which the loop below checks.
        while (widget && !qobject_cast<ScheduleDaysPicker*>(widget)) {
            widget = widget->parentWidget();
        }
        return widget;
    };

    const struct
    {
        const char* name;
        std::function<void(ScheduleDraft&)> setUp;
        bool collapseLimits;
        // A function and not a pointer, since the widget exists only once the loop has opened an
        // editor for the case.
        std::function<QWidget*()> subject;
    } cases[]{
        {"a custom amount that is no interval",
         [](ScheduleDraft& d) {
             d.intervalPreset = IntervalPreset::custom;
             d.customInterval = "1.5";
         },
         false,
         [&] { return find<QWidget>(QStringLiteral("customInterval")); }},
        {"no day to check on",
         [](ScheduleDraft& d) { d.everyWeekdays = {}; },
         false,
         [&] { return daysPickerOf(QStringLiteral("schedule-every-day-2")); }},
        {"no day, with the limits closed",
         [](ScheduleDraft& d) { d.everyWeekdays = {}; },
         true,
         [&] { return find<QWidget>(QStringLiteral("schedule-limits")); }},
        {"hours that end before they start",
         [](ScheduleDraft& d) {
             d.windowEnabled = true;
             d.windowStartMinuteOfDay = 600;
             d.windowEndMinuteOfDay = 540;
         },
         false,
         [&] { return rowOf(QStringLiteral("schedule-window-from")); }},
        {"no day for the times",
         [&](ScheduleDraft& d) {
             d.scheduleMode = ScheduleMode::at;
             d.atWeekdays = {};
             d.atTimes = {{first, 540}};
         },
         false,
         [&] { return daysPickerOf(QStringLiteral("schedule-at-day-2")); }},
        {"the same time twice",
         [&](ScheduleDraft& d) {
             d.scheduleMode = ScheduleMode::at;
             // Of two equal times the line belongs to the later row, so the subject is the one
             // with the second id.
             d.atTimes = {{first, 540}, {second, 540}};
         },
         false,
         [&] { return rowOf(QStringLiteral("schedule-time-") + idOf(second)); }},
    };

    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ScheduleDraft draft;
        row.setUp(draft);
        open(draft);
        // An invalid draft shows no line until errors are asked for.
        m_editor->setShowsErrors(true);
        if (row.collapseLimits) {
            // This hides the days picker that the line would otherwise sit under, so the line has
            // to move to the header of the closed group.
            m_editor->setLimitsExpanded(false);
        }
        settle();
        QWidget* line = find<QWidget>(QStringLiteral("scheduleRule"));
        QWidget* subject = row.subject();
        ASSERT_NE(subject, nullptr);
        ASSERT_TRUE(line->isVisible());
        ASSERT_TRUE(subject->isVisible());
        // Both positions are mapped into the editor because the line and its subject need not
        // share a parent. The line's top must then be exactly 3 pixels below the subject's bottom,
        // which also rules out a line placed above it or further down.
        const int subjectBottom = subject->mapTo(m_editor.get(), QPoint(0, subject->height())).y();
        EXPECT_EQ(line->mapTo(m_editor.get(), QPoint(0, 0)).y() - subjectBottom, 3)
            << m_editor->validationMessage()->toStdString();
    }
}

TEST_F(ScheduleEditorFieldsTest, errorsShowOnceAskedForAndTheEditedScheduleIsWhatASaveStores)
{
    // Stored before the workspace loads, so that there is a monitor to edit.
    const Monitor stored = finish(SQLiteMonitorRepository(m_database, m_clock).create(Uuid::random(), "Prices"));
    MonitorWorkspace workspace(std::make_shared<SQLiteMonitorRepository>(m_database, m_clock));
    workspace.load();
    // Loading finishes later than the call, and a draft is asked for only once the workspace is
    // ready and idle.
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return workspace.loadState().isReady() && !workspace.isBusy(); }));
    const auto draft = workspace.changeDraft(stored.id);
    ASSERT_TRUE(draft);

    open(draft->schedule());
    // A second listener beside the one from open(): that one keeps m_edited and this one writes
    // the workspace's draft, so both hold the same schedule when it is saved.
    QObject::connect(m_editor.get(), &ScheduleEditorFields::draftEdited, [&](const ScheduleDraft& edited) {
        draft->setSchedule(edited);
    });
    m_editor->setShowsErrors(true);
    step(find<QComboBox>(QStringLiteral("intervalPreset")), 3); // custom
    find<QLineEdit>(QStringLiteral("schedule-custom-amount"))->clear();
    // A lone space counts as an empty amount, which makes the draft invalid and brings up the
    // line.
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("schedule-custom-amount")), QStringLiteral(" "));
    settle();
    EXPECT_TRUE(find<QWidget>(QStringLiteral("scheduleRule"))->isVisible()) << "an empty amount";
    // The bad amount stays in the draft, but only the chosen kind is checked. With one time added,
    // the fixed times are valid and the line goes.
    click(QStringLiteral("schedule-mode-at"));
    click(QStringLiteral("schedule-add-time"));
    EXPECT_FALSE(find<QWidget>(QStringLiteral("scheduleRule"))->isVisible()) << "the other kind is valid";
    click(QStringLiteral("schedule-enabled"));

    ASSERT_TRUE(workspace.hasUnsavedChanges(stored.id));
    EXPECT_TRUE(finish(workspace.saveChanges(stored.id)));
    // A new repository on the same database reads what was really written, not what the workspace
    // holds in memory.
    const auto reread = finish(SQLiteMonitorRepository(m_database, m_clock).monitors());
    ASSERT_EQ(reread.size(), 1u);
    // Checked first because an invalid form has no preferences, and the next line dereferences
    // them.
    ASSERT_TRUE(m_edited.preferences());
    EXPECT_EQ(reread[0].schedule.preferences, *m_edited.preferences());
    EXPECT_TRUE(reread[0].schedule.preferences.scheduleEnabled);
    // The interval typed earlier must not reach the store: the saved rule is the kind that was
    // chosen at the end.
    EXPECT_TRUE(std::holds_alternative<ClockSchedule>(reread[0].schedule.preferences.rule.schedule));
}

} // namespace
} // namespace tavlen::ui
