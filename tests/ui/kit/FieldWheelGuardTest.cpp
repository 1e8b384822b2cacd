#include "FieldWheelGuard.h"

#include "SpontaneousWheel.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tavlen::ui {
namespace {

struct FieldCase
{
    std::string name;
    std::function<QWidget*()> make;
    // The field's value as text, to compare before and after the wheel.
    std::function<QString(QWidget*)> value;
};

void PrintTo(const FieldCase& row, std::ostream* out)
{
    *out << row.name;
}

const FieldCase fieldCases[] = {
    {"comboBox",
     [] {
         auto* box = new QComboBox;
         box->addItems({u"Every 1 minute"_qs, u"Every 5 minutes"_qs, u"Every hour"_qs, u"Every 24 hours"_qs});
         return box;
     },
     [](QWidget* field) { return static_cast<QComboBox*>(field)->currentText(); }},
    {"spinBox",
     [] {
         auto* box = new QSpinBox;
         box->setRange(0, 60);
         box->setValue(30);
         return box;
     },
     [](QWidget* field) { return static_cast<QSpinBox*>(field)->text(); }},
    {"timeField",
     [] { return new QTimeEdit(QTime(9, 30)); },
     [](QWidget* field) { return static_cast<QTimeEdit*>(field)->time().toString(); }},
    {"dateField",
     [] { return new QDateEdit(QDate(2026, 3, 14)); },
     [](QWidget* field) { return static_cast<QDateEdit*>(field)->date().toString(Qt::ISODate); }},
    {"slider",
     [] {
         auto* slider = new QSlider(Qt::Horizontal);
         slider->setRange(0, 100);
         slider->setValue(50);
         return slider;
     },
     [](QWidget* field) { return QString::number(static_cast<QSlider*>(field)->value()); }},
};

// A pane that scrolls, as the Schedule and Settings panes do: a text field that holds the keyboard, a long stretch,
// the field under test and another long stretch, the field shown in the middle of the viewport.
class FieldWheelGuardTest : public testing::TestWithParam<FieldCase>
{
protected:
    void SetUp() override
    {
        guardFieldsFromWheel();
        pane = std::make_unique<QScrollArea>();
        pane->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        text = new QLineEdit(content);
        layout->addWidget(text);
        layout->addSpacing(600);
        field = GetParam().make();
        layout->addWidget(field);
        layout->addSpacing(600);
        pane->setWidget(content);
        pane->resize(320, 240);
        pane->show();
        pane->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(pane.get()));
        text->setFocus();
        pane->ensureWidgetVisible(field, 0, (pane->viewport()->height() - field->height()) / 2);
        ASSERT_TRUE(pane->viewport()->rect().contains(field->mapTo(pane->viewport(), field->rect().center())));
    }

    int paneScroll() const { return pane->verticalScrollBar()->value(); }

    // As a save does: the focus set aside from the field while the field is disabled, then given back.
    void setAsideAndGiveBack()
    {
        field->setFocus();
        const bool chosen = isChosenForWheel(field);
        text->setFocus(Qt::OtherFocusReason);
        giveFocusBack(field, chosen);
    }

    std::unique_ptr<QScrollArea> pane;
    QLineEdit* text = nullptr;
    QWidget* field = nullptr;
};

TEST_P(FieldWheelGuardTest, theWheelOverAFieldWithoutFocus_scrollsThePaneAndLeavesTheValue)
{
    const QString before = GetParam().value(field);
    const int scrolled = paneScroll();

    tavlen::test::turnWheelOver(field, 2);

    EXPECT_EQ(GetParam().value(field).toStdString(), before.toStdString());
    EXPECT_GT(paneScroll(), scrolled) << "the pane moved";
    EXPECT_FALSE(field->hasFocus()) << "the wheel gave the field no focus";
    EXPECT_TRUE(text->hasFocus());
}

TEST_P(FieldWheelGuardTest, theWheelOverAFieldTheUserFocused_changesItsValueAndLeavesThePane)
{
    QTest::keyClick(text, Qt::Key_Tab);
    ASSERT_TRUE(field->hasFocus());
    const QString before = GetParam().value(field);
    const int scrolled = paneScroll();

    tavlen::test::turnWheelOver(field, 1);

    EXPECT_NE(GetParam().value(field).toStdString(), before.toStdString());
    EXPECT_EQ(paneScroll(), scrolled);
}

// The focus that comes to a field without the user leaves the wheel to the pane: a user who turns it over a field
// they never chose, as one a tab change focused, means to scroll.
TEST_P(FieldWheelGuardTest, theWheelOverAFieldTheFocusCameToOnItsOwn_scrollsThePaneAndLeavesTheValue)
{
    const std::pair<const char*, std::function<void()>> moves[] = {
        {"put there by the program", [this] { field->setFocus(); }},
        {"on from a field hidden", [this] { text->hide(); }},
        {"on from a field disabled", [this] { text->setEnabled(false); }},
        {"given back where the program had put it", [this] { setAsideAndGiveBack(); }},
        {"put there by the program, a modifier pressed",
         [this] {
             field->setFocus();
             QTest::keyClick(field, Qt::Key_Shift);
         }},
    };
    for (const auto& [move, focusField] : moves) {
        SCOPED_TRACE(move);
        text->show();
        text->setEnabled(true);
        text->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(text->hasFocus());
        focusField();
        ASSERT_TRUE(field->hasFocus());
        const QString before = GetParam().value(field);
        const int scrolled = paneScroll();

        tavlen::test::turnWheelOver(field, 1);

        EXPECT_EQ(GetParam().value(field).toStdString(), before.toStdString());
        EXPECT_GT(paneScroll(), scrolled) << "the pane moved";
        pane->ensureWidgetVisible(field, 0, (pane->viewport()->height() - field->height()) / 2);
    }
}

// A click is the user's choice of the field whether or not the focus was there before it: showing a tab may have put
// it there, and the list a click opens on a combo box takes the focus and gives it back as it closes, whether the
// user dismisses it or picks from it.
TEST_P(FieldWheelGuardTest, theWheelOverAFieldTheUserClicked_changesItsValueAndLeavesThePane)
{
    struct Click
    {
        const char* name;
        bool focusedByTheProgram;
        // What closes a combo box's list.
        std::vector<Qt::Key> closing;
        // Down or up, in turns, so that no value meets the end of its range.
        int notches;
    };

    const Click clicks[] = {
        {"the focus elsewhere", false, {Qt::Key_Escape}, 1},
        {"focused by the program first", true, {Qt::Key_Escape}, -1},
        {"focused by the program first, an item picked from the list", true, {Qt::Key_Down, Qt::Key_Return}, 1},
    };
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.name);
        text->setFocus(Qt::MouseFocusReason);
        if (click.focusedByTheProgram) {
            field->setFocus();
        }
        pane->ensureWidgetVisible(field, 0, (pane->viewport()->height() - field->height()) / 2);

        QTest::mouseClick(field, Qt::LeftButton);
        QWidget* list = QApplication::activePopupWidget();
        ASSERT_EQ(list != nullptr, qobject_cast<QComboBox*>(field) != nullptr) << "a combo box's list opened";
        if (list) {
            for (const Qt::Key key : click.closing) {
                QTest::keyClick(QApplication::focusWidget(), key);
            }
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
        }
        ASSERT_TRUE(field->hasFocus());
        const QString value = GetParam().value(field);
        const int scrolled = paneScroll();

        tavlen::test::turnWheelOver(field, click.notches);

        EXPECT_NE(GetParam().value(field).toStdString(), value.toStdString());
        EXPECT_EQ(paneScroll(), scrolled);
    }
}

// The user's choice of a field outlasts the focus the program sets aside while it saves and then gives back, and a key
// the field takes is a choice as a click is, also where the focus came to the field on its own.
TEST_P(FieldWheelGuardTest, theWheelOverAFieldTheUserChose_changesItsValueAfterwardsAndLeavesThePane)
{
    const std::pair<const char*, std::function<void()>> choices[] = {
        {"reached with Tab, then set aside by a save and given back",
         [this] {
             QTest::keyClick(text, Qt::Key_Tab);
             ASSERT_TRUE(field->hasFocus());
             const bool chosen = isChosenForWheel(field);
             text->setFocus(Qt::OtherFocusReason);
             giveFocusBack(field, chosen);
         }},
        {"put there by the program, then typed into",
         [this] {
             field->setFocus();
             const QString before = GetParam().value(field);
             QTest::keyClick(field, Qt::Key_Up);
             ASSERT_NE(GetParam().value(field).toStdString(), before.toStdString()) << "the key changed the value";
         }},
    };
    for (const auto& [choice, choose] : choices) {
        SCOPED_TRACE(choice);
        text->setFocus(Qt::MouseFocusReason);
        ASSERT_NO_FATAL_FAILURE(choose());
        ASSERT_TRUE(field->hasFocus());
        const QString before = GetParam().value(field);
        const int scrolled = paneScroll();

        tavlen::test::turnWheelOver(field, 1);

        EXPECT_NE(GetParam().value(field).toStdString(), before.toStdString());
        EXPECT_EQ(paneScroll(), scrolled);
        pane->ensureWidgetVisible(field, 0, (pane->viewport()->height() - field->height()) / 2);
    }
}

// A tab bar is picked with a click or the keyboard: the wheel over it, focused or not, scrolls what it lies in and
// leaves the tab.
TEST(TabBarWheelGuardTest, theWheelOverATabBarFocusedOrNot_scrollsThePaneAndKeepsTheTab)
{
    guardFieldsFromWheel();
    QScrollArea pane;
    pane.setWidgetResizable(true);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addSpacing(600);
    auto* tabs = new QTabBar(content);
    for (const QString& name : {u"Steps"_qs, u"Schedule"_qs, u"History"_qs}) {
        tabs->addTab(name);
    }
    tabs->setCurrentIndex(1);
    layout->addWidget(tabs);
    layout->addSpacing(600);
    pane.setWidget(content);
    pane.resize(320, 240);
    pane.show();
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    pane.ensureWidgetVisible(tabs, 0, (pane.viewport()->height() - tabs->height()) / 2);

    for (const bool focused : {false, true}) {
        SCOPED_TRACE(focused ? "focused" : "without focus");
        if (focused) {
            tabs->setFocus();
            ASSERT_TRUE(tabs->hasFocus());
        }
        const int scrolled = pane.verticalScrollBar()->value();
        tavlen::test::turnWheelOver(tabs, 1);
        EXPECT_EQ(tabs->currentIndex(), 1);
        EXPECT_GT(pane.verticalScrollBar()->value(), scrolled) << "the pane moved";
    }
}

INSTANTIATE_TEST_SUITE_P(Fields,
                         FieldWheelGuardTest,
                         testing::ValuesIn(fieldCases),
                         [](const testing::TestParamInfo<FieldCase>& row) { return row.param.name; });

} // namespace
} // namespace tavlen::ui
