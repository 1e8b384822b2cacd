#include "DetailInSight.h"
#include "FieldIdentity.h"
#include "InputsByTab.h"
#include "ScheduleRule.h"
#include "ScrollingPage.h"
#include "WorkspaceWindowFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tavlen::ui::test {
namespace {

enum class Ending
{
    discard,
    save,
};

// A monitor with every kind of step and of field: an Open page step; two Read steps, their fields with instructions,
// two of them named alike ("Price"), so that every Read field's inputs share their object names; a schedule every 45
// minutes within hours of the day, so that the Schedule tab shows its amount, unit and time fields (or, below, three
// times of day, each with its picker). For every input that Tab reaches on the tabs holding edits, the user types
// into it and discards (confirmed) or saves the change: the focus is on that very field again, which has not moved
// on the screen, and the next key lands in it.
class EditedFieldKeptAtFontDpiTest : public WorkspaceWindowFixture
{
protected:
    void SetUp() override
    {
        if (!isOffscreenScreenRun()) {
            return;
        }
        execute("UPDATE monitors SET name = 'Probe'");
        StepsDocument::Field price = numberField("Price");
        price.instruction = "The price of a 250 g bag, in euros";
        StepsDocument::Field second = textField("Second");
        second.instruction = "The roast, as the label says";
        StepsDocument::Field largePrice = numberField("Price");
        largePrice.instruction = "The price of the 1 kg bag";
        StepsDocument probe = document({{price, second}, {largePrice}});
        std::get<StepsDocument::OpenPage>(probe.steps.front().content).url = "https://shop.example/espresso";
        store(probe);
        execute("UPDATE monitors SET schedule_json = '" + schedule().encodeStored() + "'");
        ASSERT_NO_FATAL_FAILURE(loadWorkspace());
        ASSERT_NO_FATAL_FAILURE(showInMainWindow());
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }

    virtual ScheduleRule schedule() const
    {
        return ScheduleRule::every(IntervalSchedule{45, {1, 2, 3, 4, 5, 6, 7}, ScheduleWindow{540, 1020}});
    }

    QTabWidget& tabs() const { return *m_view->detailView()->tabWidget(); }

    QWidget* button(const char* name) const
    {
        return m_view->detailView()->findChild<QWidget*>(QString::fromUtf8(name));
    }

    void waitForSave() const
    {
        ASSERT_TRUE(waitUntil([this] { return button("monitor-save-button")->isVisible(); })) << "Save did not appear";
    }

    // Discard changes clicked and the question answered.
    void discardConfirmed(QWidget* discard) const
    {
        QTest::mouseClick(discard, Qt::LeftButton);
        QMessageBox* question = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (question = alert()) != nullptr; }));
        // Answered as on a desktop, which gives the question the keyboard: the window behind it is inactive until
        // the desktop activates it again, which may be only after the change has been applied.
        question->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == question; }));
        press(question, QStringLiteral("Discard changes"));
    }

    // Until the changes are saved or discarded and the window has laid out what that changed.
    void waitUntilApplied()
    {
        ASSERT_TRUE(waitUntil([this] { return !m_workspace.isBusy() && !m_workspace.hasUnsavedChanges(m_monitor); }));
        // A desktop activates the window again once its alert has gone; the offscreen platform does not.
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        settle();
    }

    // Every input Tab reaches on the tab, the last first: a save of one may hide those after it (another interval
    // than a custom one hides the amount and the unit).
    void expectEveryInputKept(MonitorDetailTab tab, Ending ending)
    {
        ASSERT_NO_FATAL_FAILURE(showTab(m_monitor, tab));
        const std::vector<QWidget*> stops = tabStopsOfPage(tabs());
        std::vector<int> inputs;
        for (std::size_t index = 0; index < stops.size(); ++index) {
            if (isInput(stops[index])) {
                inputs.insert(inputs.begin(), static_cast<int>(index));
            }
        }
        ASSERT_FALSE(inputs.empty()) << "Tab reached no input";
        for (const int stop : inputs) {
            ASSERT_NO_FATAL_FAILURE(expectInputKept(stop, stop, ending));
        }
    }

    // The input at the stop typed into and the change ended; `stopAfter` is where Tab reaches that field once it has.
    void expectInputKept(int stop, int stopAfter, Ending ending)
    {
        const std::vector<QWidget*> reached = tabStopsOfPage(tabs(), stop);
        ASSERT_EQ(static_cast<int>(reached.size()), stop + 1);
        QPointer<QWidget> field = reached.back();
        SCOPED_TRACE("stop " + std::to_string(stop) + ": " + describeInput(field));
        const QString saved = valueOf(field);
        typeChangeInto(field);
        ASSERT_NO_FATAL_FAILURE(waitForSave());
        settle();
        const QString typed = valueOf(field);
        ASSERT_NE(typed, saved);

        if (ending == Ending::discard) {
            QWidget* discard = scrollBackTo(button("monitor-discard-button"));
            const FieldPlace before = fieldPlace(field);
            const std::string scrollsBefore = describeScrolls(field);
            ASSERT_NO_FATAL_FAILURE(discardConfirmed(discard));
            ASSERT_NO_FATAL_FAILURE(expectFocusBack(before, scrollsBefore, saved, stopAfter));
        } else {
            const FieldPlace before = fieldPlace(field);
            const std::string scrollsBefore = describeScrolls(field);
            QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
            ASSERT_NO_FATAL_FAILURE(expectFocusBack(before, scrollsBefore, typed, stopAfter));
        }
        // Nothing left unsaved for the next input.
        finish(m_workspace.discardChanges(m_monitor));
        settle();
    }

    // Once the change is applied: the focus on the field Tab reaches at the stop, at its place and with the value,
    // and the next key typed changes it.
    void expectFocusBack(const FieldPlace& before, const std::string& scrollsBefore, const QString& value, int stop)
    {
        ASSERT_NO_FATAL_FAILURE(waitUntilApplied());
        QWidget* focused = QApplication::focusWidget();
        const FieldPlace after = focused ? fieldPlace(focused) : FieldPlace{};
        const QString shown = focused ? valueOf(focused) : QString();
        if (focused) {
            typeChangeInto(focused, true);
        }
        const std::vector<QWidget*> reached = tabStopsOfPage(tabs(), stop);
        QWidget* field = static_cast<int>(reached.size()) == stop + 1 ? reached.back() : nullptr;
        ASSERT_NE(field, nullptr) << "Tab no longer reaches the stop";
        EXPECT_EQ(focused, field) << "the focus on " << describeInput(focused) << "\n  the field "
                                  << describeInput(field);
        if (focused == field) {
            // Where the change showed or hid other fields (hours no longer limited), the panes may have grown
            // narrower or wider: the field keeps its place and the lines of it in sight.
            const auto lines = [](const FieldPlace& place) {
                return std::pair(place.global, std::pair(place.inSight.top(), place.inSight.height()));
            };
            EXPECT_EQ(lines(after), lines(before)) << "after: " << describe(after) << "," << describeScrolls(focused)
                                                   << "\n  before " << describe(before) << "," << scrollsBefore;
            EXPECT_EQ(shown, value);
        }
        EXPECT_NE(valueOf(field), value) << "the next key did not reach the field";
    }

    // The page scrolled back just far enough to show the button, as by a user who drags the page's scroll bar up to
    // it.
    QWidget* scrollBackTo(QWidget* target)
    {
        const ScrollingPage* page = m_view->detailView()->page();
        const int top = target->mapTo(page->widget(), QPoint(0, 0)).y();
        page->verticalScrollBar()->setValue(std::min(page->verticalScrollBar()->value(), top));
        settle();
        return target;
    }

    // The stop at which Tab reaches the widget of the name.
    int stopNamed(const QString& name)
    {
        const std::vector<QWidget*> stops = tabStopsOfPage(tabs());
        const auto found =
            std::find_if(stops.begin(), stops.end(), [&](const QWidget* stop) { return stop->objectName() == name; });
        EXPECT_NE(found, stops.end()) << "Tab does not reach " << name.toStdString();
        return static_cast<int>(found - stops.begin());
    }

    // The input at the stop typed into, and the change discarded: the input is gone or hidden then.
    void expectFocusLeftOnAField(int stop)
    {
        const std::vector<QWidget*> reached = tabStopsOfPage(tabs(), stop);
        ASSERT_EQ(static_cast<int>(reached.size()), stop + 1);
        SCOPED_TRACE("typed into " + describeInput(reached.back()));
        typeChangeInto(reached.back());
        ASSERT_NO_FATAL_FAILURE(discardConfirmed(scrollBackTo(button("monitor-discard-button"))));
        ASSERT_NO_FATAL_FAILURE(waitUntilApplied());

        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused && isInput(focused) && focused->isEnabled() &&
                    tabs().currentWidget()->isAncestorOf(focused))
            << "the focus on " << describeInput(focused);
        EXPECT_EQ(partInSight(focused).size(), focused->size())
            << describeInput(focused) << " in sight " << describe(fieldPlace(focused));
        const QString shown = valueOf(focused);
        typeChangeInto(focused, true);
        EXPECT_NE(valueOf(focused), shown) << "the next key did not reach " << describeInput(focused);
    }

    // The first shown widget of the name on the page: those of a Steps column being replaced wait hidden to be
    // deleted.
    QWidget* firstShown(const QString& name) const
    {
        for (QWidget* widget : tabs().currentWidget()->findChildren<QWidget*>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }

    // The stop at which Tab reaches the name field showing the text.
    int stopOfName(const QString& name)
    {
        const std::vector<QWidget*> stops = tabStopsOfPage(tabs());
        const auto found = std::find_if(stops.begin(), stops.end(), [&](const QWidget* stop) {
            const auto* line = qobject_cast<const QLineEdit*>(stop);
            return line && line->text() == name;
        });
        EXPECT_NE(found, stops.end()) << "no field named " << name.toStdString();
        return static_cast<int>(found - stops.begin());
    }

    // Removes the first Read field ("Price"), unsaved, then types into the name of the one after it and ends the
    // change.
    void expectNameKeptAfterAnEarlierFieldRemoved(Ending ending)
    {
        ASSERT_NO_FATAL_FAILURE(showTab(m_monitor, MonitorDetailTab::steps));
        const int savedStop = stopOfName(QStringLiteral("Second"));
        QWidget* remove = firstShown(QStringLiteral("removeReadField"));
        ASSERT_TRUE(remove && remove->isVisible());
        scrollBackTo(remove);
        QTest::mouseClick(remove, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(waitForSave());
        settle();
        const int stop = stopOfName(QStringLiteral("Second"));
        ASSERT_LT(stop, savedStop);
        ASSERT_NO_FATAL_FAILURE(expectInputKept(stop, ending == Ending::discard ? savedStop : stop, ending));
    }
};

TEST_P(EditedFieldKeptAtFontDpiTest, aDiscardGivesEveryStepsInputItsFocusInPlace)
{
    if (isOnScreen()) {
        expectEveryInputKept(MonitorDetailTab::steps, Ending::discard);
    }
}

TEST_P(EditedFieldKeptAtFontDpiTest, aSaveGivesEveryStepsInputItsFocusInPlace)
{
    if (isOnScreen()) {
        expectEveryInputKept(MonitorDetailTab::steps, Ending::save);
    }
}

TEST_P(EditedFieldKeptAtFontDpiTest, aDiscardGivesEveryScheduleAndDetailsInputItsFocusInPlace)
{
    if (isOnScreen()) {
        for (const MonitorDetailTab tab : {MonitorDetailTab::schedule, MonitorDetailTab::details}) {
            SCOPED_TRACE(tab == MonitorDetailTab::schedule ? "Schedule" : "Details");
            ASSERT_NO_FATAL_FAILURE(expectEveryInputKept(tab, Ending::discard));
        }
    }
}

TEST_P(EditedFieldKeptAtFontDpiTest, aSaveGivesEveryScheduleAndDetailsInputItsFocusInPlace)
{
    if (isOnScreen()) {
        for (const MonitorDetailTab tab : {MonitorDetailTab::schedule, MonitorDetailTab::details}) {
            SCOPED_TRACE(tab == MonitorDetailTab::schedule ? "Schedule" : "Details");
            ASSERT_NO_FATAL_FAILURE(expectEveryInputKept(tab, Ending::save));
        }
    }
}

TEST_P(EditedFieldKeptAtFontDpiTest, anEarlierFieldRemovedLeavesTheFocusOnTheFieldTypedIn)
{
    if (isOnScreen()) {
        for (const Ending ending : {Ending::discard, Ending::save}) {
            SCOPED_TRACE(ending == Ending::discard ? "discarded" : "saved");
            ASSERT_NO_FATAL_FAILURE(expectNameKeptAfterAnEarlierFieldRemoved(ending));
        }
    }
}

TEST_P(EditedFieldKeptAtFontDpiTest, aFieldGoneOrHiddenAfterADiscardLeavesTheFocusOnAFieldInSight)
{
    if (!isOnScreen()) {
        return;
    }
    {
        SCOPED_TRACE("the name of a Read field added, unsaved");
        ASSERT_NO_FATAL_FAILURE(showTab(m_monitor, MonitorDetailTab::steps));
        const std::vector<QWidget*> saved = tabStopsOfPage(tabs());
        QWidget* add = firstShown(QStringLiteral("addReadField"));
        ASSERT_NE(add, nullptr);
        QTest::mouseClick(scrollBackTo(add), Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(waitForSave());
        settle();
        const std::vector<QWidget*> added = tabStopsOfPage(tabs());
        const auto name = std::find_if(added.begin(), added.end(), [&](QWidget* stop) {
            return stop->objectName() == QStringLiteral("readFieldName") &&
                   std::find(saved.begin(), saved.end(), stop) == saved.end();
        });
        ASSERT_NE(name, added.end()) << "Tab does not reach the added field's name";
        ASSERT_NO_FATAL_FAILURE(expectFocusLeftOnAField(static_cast<int>(name - added.begin())));
    }
    {
        SCOPED_TRACE("the end of the hours, shown by limiting the hours, unsaved");
        ASSERT_NO_FATAL_FAILURE(showTab(m_monitor, MonitorDetailTab::schedule));
        // The hours saved unlimited first.
        const int limit = stopNamed(QStringLiteral("schedule-limit-hours"));
        QWidget* box = tabStopsOfPage(tabs(), limit).back();
        QTest::keyClick(box, Qt::Key_Space);
        ASSERT_NO_FATAL_FAILURE(waitForSave());
        QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
        ASSERT_NO_FATAL_FAILURE(waitUntilApplied());
        QTest::keyClick(tabStopsOfPage(tabs(), limit).back(), Qt::Key_Space);
        ASSERT_NO_FATAL_FAILURE(waitForSave());
        settle();
        ASSERT_NO_FATAL_FAILURE(expectFocusLeftOnAField(stopNamed(QStringLiteral("schedule-window-until"))));
    }
}

// The same monitor checked at three times of day: the Schedule tab shows a picker for each time instead.
class EditedClockTimeKeptAtFontDpiTest : public EditedFieldKeptAtFontDpiTest
{
protected:
    ScheduleRule schedule() const override
    {
        return ScheduleRule::at(ClockSchedule{{480, 750, 1260}, {1, 2, 3, 4, 5}});
    }
};

TEST_P(EditedClockTimeKeptAtFontDpiTest, aDiscardOrSaveGivesEveryScheduleInputItsFocusInPlace)
{
    if (isOnScreen()) {
        for (const Ending ending : {Ending::discard, Ending::save}) {
            SCOPED_TRACE(ending == Ending::discard ? "discarded" : "saved");
            ASSERT_NO_FATAL_FAILURE(expectEveryInputKept(MonitorDetailTab::schedule, ending));
        }
    }
}

// How the user leaves a field before Discard changes or Save: the caret or the selection somewhere in it, the text
// changed there. One key typed once the change is discarded or saved lands where the caret was.
struct CaretCase
{
    const char* name;
    MonitorDetailTab tab;
    // Whether the widget is the field: Tab reaches it first.
    std::function<bool(const QWidget*)> isField;
    // What the user types into the field once Tab has reached it.
    std::function<void(QWidget*)> leave;
    Qt::Key next;
    std::function<QString(const QWidget*)> value;
    // What the field shows once the next key is typed, after a discard and after a save.
    QString discarded;
    QString saved;
};

void typeKeys(QWidget* field, Qt::Key key, int times, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    for (int typed = 0; typed < times; ++typed) {
        QTest::keyClick(field, key, modifiers);
    }
}

const CaretCase caretCases[] = {
    {"an instruction, the caret in its middle",
     MonitorDetailTab::steps,
     [](const QWidget* widget) {
         const auto* text = qobject_cast<const QPlainTextEdit*>(widget);
         return text && text->toPlainText().startsWith(u"The price of a 250 g bag"_qs);
     },
     [](QWidget* field) {
         QTest::keyClick(field, Qt::Key_Home, Qt::ControlModifier);
         typeKeys(field, Qt::Key_Right, 24);
         QTest::keyClick(field, Qt::Key_1);
     },
     Qt::Key_2,
     valueOf,
     u"The price of a 250 g bag2, in euros"_qs,
     u"The price of a 250 g bag12, in euros"_qs},
    {"a name, part of it selected",
     MonitorDetailTab::steps,
     [](const QWidget* widget) {
         const auto* line = qobject_cast<const QLineEdit*>(widget);
         return line && line->text().startsWith(u"Second"_qs);
     },
     [](QWidget* field) {
         QTest::keyClick(field, Qt::Key_End);
         QTest::keyClick(field, Qt::Key_1);
         QTest::keyClick(field, Qt::Key_Home);
         QTest::keyClick(field, Qt::Key_Right);
         typeKeys(field, Qt::Key_Right, 3, Qt::ShiftModifier);
     },
     Qt::Key_2,
     valueOf,
     u"S2nd"_qs,
     u"S2nd1"_qs},
    {"a time of day, its minutes selected as the hour typed leaves them",
     MonitorDetailTab::schedule,
     [](const QWidget* widget) {
         return qobject_cast<const QTimeEdit*>(widget) && widget->objectName().startsWith(u"schedule-time-"_qs);
     },
     [](QWidget* field) { typeKeys(field, Qt::Key_1, 2); },
     Qt::Key_3,
     valueOf,
     u"8:3 AM"_qs,
     u"11:3 AM"_qs},
};

// The same monitor, its fields left with their carets somewhere in them.
class EditedCaretKeptAtFontDpiTest : public EditedClockTimeKeptAtFontDpiTest
{
protected:
    void expectCaretKept(const CaretCase& row, Ending ending)
    {
        ASSERT_NO_FATAL_FAILURE(showTab(m_monitor, row.tab));
        const std::vector<QWidget*> stops = tabStopsOfPage(tabs());
        const auto found = std::find_if(stops.begin(), stops.end(), row.isField);
        ASSERT_NE(found, stops.end()) << "Tab does not reach the field";
        QWidget* field = tabStopsOfPage(tabs(), static_cast<int>(found - stops.begin())).back();
        ASSERT_TRUE(field->hasFocus());
        row.leave(field);
        ASSERT_NO_FATAL_FAILURE(waitForSave());
        settle();

        if (ending == Ending::discard) {
            ASSERT_NO_FATAL_FAILURE(discardConfirmed(scrollBackTo(button("monitor-discard-button"))));
        } else {
            QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
        }
        ASSERT_NO_FATAL_FAILURE(waitUntilApplied());
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused && row.isField(focused)) << "the focus on " << describeInput(focused);
        QTest::keyClick(focused, row.next);
        EXPECT_EQ(row.value(focused).toStdString(),
                  (ending == Ending::discard ? row.discarded : row.saved).toStdString());
        // Nothing left unsaved for the next row.
        finish(m_workspace.discardChanges(m_monitor));
        settle();
    }
};

TEST_P(EditedCaretKeptAtFontDpiTest, aDiscardOrSaveLeavesTheCaretAndSelectionWhereTheyWere)
{
    if (isOnScreen()) {
        for (const Ending ending : {Ending::discard, Ending::save}) {
            SCOPED_TRACE(ending == Ending::discard ? "discarded" : "saved");
            for (const CaretCase& row : caretCases) {
                SCOPED_TRACE(row.name);
                ASSERT_NO_FATAL_FAILURE(expectCaretKept(row, ending));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LaptopWithTwoPanels,
                         EditedCaretKeptAtFontDpiTest,
                         ::testing::Values(WindowAtFontDpi{96, false}, WindowAtFontDpi{216, false}),
                         nameOfWindowAtFontDpi);

INSTANTIATE_TEST_SUITE_P(LaptopWithTwoPanels,
                         EditedClockTimeKeptAtFontDpiTest,
                         ::testing::Values(WindowAtFontDpi{96, false},
                                           WindowAtFontDpi{168, false},
                                           WindowAtFontDpi{216, false},
                                           WindowAtFontDpi{216, true}),
                         nameOfWindowAtFontDpi);

INSTANTIATE_TEST_SUITE_P(LaptopWithTwoPanels,
                         EditedFieldKeptAtFontDpiTest,
                         ::testing::Values(WindowAtFontDpi{96, false},
                                           WindowAtFontDpi{96, true},
                                           WindowAtFontDpi{168, false},
                                           WindowAtFontDpi{168, true},
                                           WindowAtFontDpi{216, false},
                                           WindowAtFontDpi{216, true}),
                         nameOfWindowAtFontDpi);

} // namespace
} // namespace tavlen::ui::test
