/*
 * Checks which focus changes are reported as the user's, which as the program's answer to the
 * user, and which not at all. One test runs a table of rows against a single live window: the loop
 * resets it, runs the row's action with simulated keys, clicks or direct focus calls, then
 * compares the list the callback filled with the row's expected one. The rows share that window
 * and list, so the reset before each one must undo whatever the last left behind.
 */
#include "UserFocusMoves.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavlen::ui {
namespace {

using Move = UserFocusMoves::Move;

// A window of three fields, "first" focused, and every move UserFocusMoves tells, as "<field> by user" or
// "<field> in answer".
class UserFocusMovesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(m_window.get());
        for (const char* name : {"first", "second", "third"}) {
            auto* field = new QLineEdit(m_window.get());
            field->setObjectName(QString::fromUtf8(name));
            column->addWidget(field);
        }
        m_window->show();
        // QWidget::hasFocus is true only in the active window, so the window must be active before
        // any field is focused; a failed assertion here skips the test body.
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        field("first")->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(field("first")->hasFocus());
        // Created only after "first" has the focus, so the set-up's own focus change comes before
        // there is anything to report it.
        m_moves = std::make_unique<UserFocusMoves>(
            [this](QWidget* widget, Move move) {
                m_told.push_back(widget->objectName().toStdString() +
                                 (move == Move::byUser ? " by user" : " in answer"));
            },
            nullptr);
    }

public:
    // For the rows, which act on the window.
    QWidget* field(const char* name) const { return m_window->findChild<QWidget*>(QString::fromUtf8(name)); }

    // Members are destroyed in reverse order, so m_moves goes before the window and its fields.
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<UserFocusMoves> m_moves;
    std::vector<std::string> m_told;
};

TEST_F(UserFocusMovesTest, theProgramsFocusIsToldOnlyAsItsAnswerUntilTheUserActsAgain)
{
    const struct
    {
        const char* name;
        // The rows reach the fixture through its base type, which gives the derived test class no
        // access to protected members, so field and the data are public.
        std::function<void(UserFocusMovesTest&)> act;
        std::vector<std::string> told;
    } rows[] = {
        {"the program moves the focus on its own",
         [](UserFocusMovesTest& test) { test.field("third")->setFocus(Qt::OtherFocusReason); },
         {}},
        {"the user presses Tab",
         [](UserFocusMovesTest& test) { QTest::keyClick(test.field("first"), Qt::Key_Tab); },
         {"second by user"}},
        {"an answer is expected where the focus already is",
         [](UserFocusMovesTest& test) { test.m_moves->expectAnswer(); },
         {"first in answer"}},
        {"the program answers by moving the focus, twice",
         [](UserFocusMovesTest& test) {
             // The call itself reports the field focused now, "first"; each later move by the
             // program adds one more entry, giving three.
             test.m_moves->expectAnswer();
             test.field("second")->setFocus(Qt::OtherFocusReason);
             test.field("third")->setFocus(Qt::OtherFocusReason);
         },
         {"first in answer", "second in answer", "third in answer"}},
        {"a key the user types ends the answer",
         [](UserFocusMovesTest& test) {
             test.m_moves->expectAnswer();
             QTest::keyClick(test.field("first"), Qt::Key_X);
             test.field("third")->setFocus(Qt::OtherFocusReason);
         },
         {"first in answer"}},
        {"a click of the user ends the answer",
         [](UserFocusMovesTest& test) {
             test.m_moves->expectAnswer();
             // The click moves the focus to "second", yet neither that nor the program's move to
             // "third" is expected in the list.
             QTest::mouseClick(test.field("second"), Qt::LeftButton);
             test.field("third")->setFocus(Qt::OtherFocusReason);
         },
         {"first in answer"}},
        {"a click is told once the user types into the field it focused, and only then",
         [](UserFocusMovesTest& test) {
             QTest::mouseClick(test.field("second"), Qt::LeftButton);
             QTest::keyClick(test.field("second"), Qt::Key_Shift);
             QTest::keyClick(test.field("second"), Qt::Key_X);
             // A second typed character must not report the click again: three keys, one entry.
             QTest::keyClick(test.field("second"), Qt::Key_Y);
         },
         {"second by user"}},
        {"Tab after a click tells where Tab went",
         [](UserFocusMovesTest& test) {
             QTest::mouseClick(test.field("second"), Qt::LeftButton);
             QTest::keyClick(test.field("second"), Qt::Key_Tab);
             // Tab has already reported "third", so typing there adds nothing, and the click on
             // "second" is never reported.
             QTest::keyClick(test.field("third"), Qt::Key_X);
         },
         {"third by user"}},
        {"typing into a clicked field the focus left and came back to tells nothing",
         [](UserFocusMovesTest& test) {
             QTest::mouseClick(test.field("second"), Qt::LeftButton);
             // Leaving "second" drops its unreported click, and the program's return does not
             // revive it.
             test.field("third")->setFocus(Qt::OtherFocusReason);
             test.field("second")->setFocus(Qt::OtherFocusReason);
             QTest::keyClick(test.field("second"), Qt::Key_X);
         },
         {}},
        {"Qt moves the focus on from a field being hidden, as from the page of a tab another tab replaces",
         [](UserFocusMovesTest& test) { test.field("first")->hide(); },
         {}},
        {"Qt moves the focus on from a field being disabled, as from a button busy with what it was pressed for",
         [](UserFocusMovesTest& test) { test.field("first")->setEnabled(false); },
         {}},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The last two rows hide or disable "first", and such a field cannot take the focus, so
        // both are undone before setFocus.
        field("first")->show();
        field("first")->setEnabled(true);
        field("first")->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(field("first")->hasFocus());
        // Each row starts with no answer expected: the user acts.
        QTest::keyClick(field("first"), Qt::Key_Shift);
        // Cleared last, because a row that ends with an answer still expected lets the reset's own
        // setFocus add an entry.
        m_told.clear();
        row.act(*this);
        // The whole list is compared, in order, so an empty expectation means that nothing may be
        // reported.
        EXPECT_EQ(m_told, row.told);
    }
}

} // namespace
} // namespace tavlen::ui
