/*
 * Drives an alert presenter from a single pending flag, as a view would, and checks what is shown,
 * which action runs and how the box is laid out. Setting the flag presents a confirmation and
 * clearing it presents nothing. A dismissal comes back through the presenter's signal and clears
 * the flag by the same path, so flag and box stay in step. Two counters in the fixture tell which
 * button's action ran.
 */
#include "AlertPresenter.h"

#include "BoundedWait.h"

#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace tavlen::ui {
namespace {

// A view's alert state: the presenter shows what it derives from it, and clears it when dismissed.
class AlertPresenterTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        window.resize(300, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Without this connection an answered alert would leave isPending set, and the wait in the
        // test of the answers would run out.
        QObject::connect(&presenter, &AlertPresenter::dismissed, [this] { setPending(false); });
    }

    void setPending(bool pending)
    {
        isPending = pending;
        presenter.present(isPending ? std::optional<AlertContent>(confirmation()) : std::nullopt);
    }

    // Builds a new object on each call, so presenting it twice hands over two separate contents
    // with the same texts and roles. The actions capture the fixture and must not run after it is
    // gone.
    AlertContent confirmation()
    {
        return {QStringLiteral("Delete “Prices”?"),
                QStringLiteral("Its checks are deleted too."),
                {{QStringLiteral("Cancel"), AlertButtonRole::cancel, [this] { ++cancels; }},
                 {QStringLiteral("Delete"), AlertButtonRole::destructive, [this] { ++deletes; }}}};
    }

    // Finds a button by its exact text and gives null when none has it. The box is dereferenced
    // unchecked, so call this only while an alert is showing.
    QPushButton* button(const QString& title) const
    {
        for (QAbstractButton* candidate : presenter.messageBox()->buttons()) {
            if (candidate->text() == title) {
                return qobject_cast<QPushButton*>(candidate);
            }
        }
        return nullptr;
    }

    QWidget window;
    // Declared after window, whose address it takes, and therefore destroyed before it.
    AlertPresenter presenter{&window};
    bool isPending = false;
    int cancels = 0;
    int deletes = 0;
};

TEST_F(AlertPresenterTest, showsWindowModalWhileTheStateIsSet)
{
    setPending(true);
    ASSERT_TRUE(presenter.isShowing());
    EXPECT_EQ(presenter.messageBox()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(presenter.messageBox()->parentWidget(), &window);
    EXPECT_EQ(presenter.messageBox()->text(), QStringLiteral("Delete “Prices”?"));
}

TEST_F(AlertPresenterTest, closesItselfWhenTheStateClears)
{
    setPending(true);
    // A QPointer turns null if the box is deleted, so the check below can accept either a deleted
    // box or one that is merely hidden.
    QPointer<QMessageBox> box = presenter.messageBox();
    setPending(false);
    EXPECT_FALSE(presenter.isShowing());
    EXPECT_TRUE(box.isNull() || !box->isVisible());
    EXPECT_EQ(cancels + deletes, 0) << "no action runs when the state goes away by itself";
}

TEST_F(AlertPresenterTest, eachWayOfAnsweringRunsItsButtonAndClearsTheState)
{
    struct Row
    {
        const char* name;
        std::function<void(AlertPresenterTest&)> answer;
        int cancels;
        int deletes;
    };

    // The last two numbers of a row are the expected cancels and deletes. The lambdas capture
    // nothing and get the fixture as an argument.
    const Row rows[] = {
        {"destructive button", [](AlertPresenterTest& t) { t.button(QStringLiteral("Delete"))->click(); }, 0, 1},
        {"cancel button", [](AlertPresenterTest& t) { t.button(QStringLiteral("Cancel"))->click(); }, 1, 0},
        {"Escape means cancel",
         [](AlertPresenterTest& t) { QTest::keyClick(t.presenter.messageBox(), Qt::Key_Escape); },
         1,
         0},
        {"closing the window means cancel", [](AlertPresenterTest& t) { t.presenter.messageBox()->close(); }, 1, 0},
        {"Return takes the safe button",
         [](AlertPresenterTest& t) {
             EXPECT_EQ(t.presenter.messageBox()->focusWidget(), t.button(QStringLiteral("Cancel")));
             QTest::keyClick(t.presenter.messageBox(), Qt::Key_Return);
         },
         1,
         0},
        {"Return on the focused destructive button takes the safe one too",
         [](AlertPresenterTest& t) {
             // In a Qt dialog, focus on an auto-default push button normally makes Return press
             // that button. The expected 1 and 0 demand that Return cancels even with the focus on
             // Delete.
             QPushButton* destructive = t.button(QStringLiteral("Delete"));
             destructive->setFocus();
             QTest::keyClick(destructive, Qt::Key_Return);
         },
         1,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one fixture, so the counts start from zero each time; otherwise the
        // second row would still see the first row's delete.
        cancels = deletes = 0;
        setPending(true);
        ASSERT_TRUE(presenter.isShowing());
        row.answer(*this);
        // Polls the flag, so a row passes whether the dismissal is signalled during the answer or
        // only once events are processed.
        EXPECT_TRUE(test::waitUntil([&] { return !isPending; }));
        EXPECT_FALSE(presenter.isShowing());
        EXPECT_EQ(cancels, row.cancels);
        EXPECT_EQ(deletes, row.deletes);
    }
}

TEST_F(AlertPresenterTest, titleAndTextStartAtTheContentMarginWithNoIconColumn)
{
    setPending(true);
    QMessageBox* box = presenter.messageBox();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    // These are the object names QMessageBox gives its own labels. They are internal to Qt, so the
    // null checks below fail the test plainly if they ever differ.
    auto* title = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(text, nullptr);
    const int margin = box->layout()->contentsMargins().left();
    // Takes the left edge of the label's contents, inside its own margins, in the box's
    // coordinates. An icon column before the labels would push this past the layout's margin.
    const auto leftEdge = [box](QLabel* label) {
        return label->mapTo(box, QPoint(label->contentsRect().left(), 0)).x();
    };
    EXPECT_EQ(leftEdge(title), margin);
    EXPECT_EQ(leftEdge(text), margin);
    // The title reads as a heading: larger or bolder than the text below it.
    EXPECT_GT(title->font().weight(), text->font().weight());
}

TEST_F(AlertPresenterTest, aShortTitleLeavesTheMessageRoomAndTheFrameItsTitle)
{
    presenter.present(AlertContent{
        QStringLiteral("Save changes to this monitor?"),
        QStringLiteral("Save changes to \u201cPrices\u201d before leaving, or discard them to restore its saved name, "
                       "schedule, and Steps. Nothing is lost until you choose."),
        {}});
    QMessageBox* box = presenter.messageBox();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    auto* title = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(text, nullptr);
    // Whole lines only, as the division drops the remainder: with a line spacing of 17, a height
    // of 51 or 67 counts as 3 and 68 as 4.
    const int lines = text->height() / text->fontMetrics().lineSpacing();
    EXPECT_LE(lines, 3) << text->width();
    // The frame has room for its title beside its buttons, half as much again as the title takes in the box.
    EXPECT_GE(box->width(), 3 * title->fontMetrics().horizontalAdvance(title->text()) / 2);
}

TEST_F(AlertPresenterTest, theSameContentAgainKeepsTheShownBox)
{
    setPending(true);
    QMessageBox* first = presenter.messageBox();
    presenter.present(confirmation());
    EXPECT_EQ(presenter.messageBox(), first);
    presenter.present(AlertContent{QStringLiteral("Other"), {}, {}});
    EXPECT_NE(presenter.messageBox(), first);
    EXPECT_EQ(presenter.messageBox()->buttons().size(), 1) << "an OK button when the content names none";
}

} // namespace
} // namespace tavlen::ui
