/*
 * Drives the sheet for a new monitor with keys and clicks, from the typed name to the stored row,
 * and through refusal, cancelling and a storage failure. SetUp loads the workspace, begins an
 * editor session and opens the sheet over it. Session and sheet end separately:
 * m_workspace.editor() is empty once the session is over, while the widget is deleted later, so
 * tests wait on closed() for it. Failures are real ones, made by a trigger in the same database,
 * and results are read back with SQL.
 */
#include "MonitorEditorView.h"

#include "BoundedWait.h"
#include "MonitorEditorSession.h"
#include "MonitorWorkspace.h"
#include "SQLiteMonitorRepository.h"
#include "WorkspaceFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

using tavlen::test::waitUntil;

// The sheet over the real workspace of a workspace file of its own, opened as the workspace window opens it.
class MonitorEditorViewTest : public tavlen::test::WorkspaceFixture
{
protected:
    // The order matters: the load must be over before a session begins, and the session must exist
    // before the sheet opens on it.
    void SetUp() override
    {
        m_workspace.load();
        ASSERT_TRUE(waitUntil([this] { return m_workspace.loadState().isReady() && !m_workspace.isBusy(); }));
        m_workspace.beginNewMonitor();
        ASSERT_TRUE(m_workspace.editor());
        m_view = openMonitorEditor(m_workspace, nullptr);
        ASSERT_TRUE(m_view);
        m_view->show();
    }

    void TearDown() override
    {
        // Null when the sheet has already closed itself, and deleting null does nothing. The
        // workspace is a member, so it still exists here.
        delete m_view.data();
        tavlen::test::flushDeferredDeletes();
    }

    // Looks up by object name and type, and gives null when either does not match.
    template <class T> T* find(const char* name) { return m_view->findChild<T*>(QString::fromUtf8(name)); }

    // Sends real key events to the field itself, wherever the focus is, so the sheet reacts as to
    // a user's typing.
    void type(const QString& text) { QTest::keyClicks(find<QLineEdit>("new-monitor-name"), text); }

    // Deferred deletes queued outside a nested loop run only when flushed.
    bool closed()
    {
        tavlen::test::flushDeferredDeletes();
        return m_view.isNull();
    }

    QMessageBox* openAlert() const { return m_view->findChild<QMessageBox*>(); }

    MonitorWorkspace m_workspace{std::make_shared<SQLiteMonitorRepository>(m_database, m_clock)};
    // Turns null by itself when the sheet is destroyed; closed() relies on this.
    QPointer<MonitorEditorView> m_view;
};

TEST_F(MonitorEditorViewTest, createStoresTheMonitorSelectsItAndClosesTheSheet)
{
    // This is the sheet's own focus child, which does not depend on the window being active.
    EXPECT_EQ(m_view->focusWidget(), find<QLineEdit>("new-monitor-name"));
    type(QStringLiteral("  Prices  "));
    QTest::keyClick(find<QLineEdit>("new-monitor-name"), Qt::Key_Return);

    ASSERT_TRUE(waitUntil([this] { return closed(); }));
    EXPECT_FALSE(m_workspace.editor());
    ASSERT_EQ(m_workspace.monitors().size(), 1u);
    // The spaces typed around the name are trimmed before it is stored.
    EXPECT_EQ(m_workspace.monitors()[0].name, "Prices");
    EXPECT_EQ(m_workspace.selection(), m_workspace.monitors()[0].id);
    EXPECT_EQ(queryText("SELECT name FROM monitors"), "Prices");
}

TEST_F(MonitorEditorViewTest, theFootersButtonsStandApart)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.data()));
    const QRect cancel = find<QWidget>("new-monitor-cancel")->geometry();
    const QRect create = find<QWidget>("new-monitor-create")->geometry();
    // QRect::right() is the last pixel inside, hence the + 1. With Cancel at 100 and 80 wide,
    // right() is 179, the first free pixel is 180, and Create at 188 leaves exactly 8.
    EXPECT_GE(create.left() - (cancel.right() + 1), 8) << "Cancel and Create monitor do not touch";
}

TEST_F(MonitorEditorViewTest, returnCreatesWhereverTheFocusIsButOnAButtonWhichItPresses)
{
    type(QStringLiteral("Prices"));
    // QApplication::focusWidget() names a widget only in an active window, and the key press below
    // goes to that widget.
    m_view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view));

    // On the Cancel button, Return presses it: the typed name makes it ask first.
    find<QWidget>("new-monitor-cancel")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(m_view->confirmsDiscard());
    QTest::keyClick(openAlert(), Qt::Key_Escape); // "Keep editing"
    ASSERT_FALSE(m_view->confirmsDiscard());

    // With the focus on nothing in particular, Return creates.
    m_view->setFocus(Qt::OtherFocusReason);
    // The keypad's Enter is a key of its own beside Return, and it has to create as well.
    QTest::keyClick(m_view, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(waitUntil([this] { return closed(); }));
    EXPECT_EQ(queryText("SELECT name FROM monitors"), "Prices");
}

TEST_F(MonitorEditorViewTest, theSheetIsAsTallAsItsContentAndGrowsToShowAnError)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view));
    // Both helpers measure in the sheet's coordinates, so widgets with different parents can be
    // compared. bottom() gives the first pixel below the widget, so subtracting it from a top
    // gives the gap between them.
    const auto top = [this](const char* name) { return find<QWidget>(name)->mapTo(m_view, QPoint(0, 0)).y(); };
    const auto bottom = [this](const char* name) {
        QWidget* widget = find<QWidget>(name);
        return widget->mapTo(m_view, QPoint(0, widget->height())).y();
    };
    EXPECT_GE(m_view->width(), 520);
    EXPECT_LE(m_view->width(), 680);
    // Below the field only the form's margin, the divider and the button row's margin.
    EXPECT_LE(top("new-monitor-create") - bottom("new-monitor-name"), 12 + 1 + 16 + 4);
    EXPECT_LE(m_view->height() - bottom("new-monitor-create"), 16);
    const int before = m_view->height();

    // Makes SQLite refuse each insert into monitors while reads go on working, so a valid name
    // still fails in storage.
    execute("CREATE TRIGGER refuse_monitors BEFORE INSERT ON monitors BEGIN SELECT RAISE(ABORT, 'refused'); END");
    type(QStringLiteral("Prices"));
    QTest::mouseClick(find<QWidget>("new-monitor-create"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return m_workspace.editor()->saveError().has_value() && !m_workspace.isBusy(); }));
    // Delivers the queued layout requests, without which the height could still be the one from
    // before the error showed.
    QCoreApplication::sendPostedEvents();
    EXPECT_GT(m_view->height(), before);
    EXPECT_LE(bottom("new-monitor-error"), top("new-monitor-retry-storage"));
    EXPECT_LT(bottom("new-monitor-retry-storage"), top("new-monitor-create")) << "the error is not cut off";
    // The same limit as before the error: the added height lies above the buttons and not below
    // them.
    EXPECT_LE(m_view->height() - bottom("new-monitor-create"), 16);
}

TEST_F(MonitorEditorViewTest, aBlankNameIsRefusedBeforeAnythingIsCalled)
{
    QWidget* message = find<QWidget>("new-monitor-name-validation");
    EXPECT_FALSE(message->isVisible());
    type(QStringLiteral(" \t "));
    QTest::mouseClick(find<QWidget>("new-monitor-create"), Qt::LeftButton);
    EXPECT_TRUE(m_view->showsValidation());
    EXPECT_TRUE(message->isVisible());
    // Checked right after the click with no waiting, so a save that had been started would still
    // show as busy.
    EXPECT_FALSE(m_workspace.isBusy());
    EXPECT_EQ(count("monitors"), 0);

    type(QStringLiteral("x"));
    EXPECT_FALSE(message->isVisible()) << "the message goes as soon as the name is valid";
}

TEST_F(MonitorEditorViewTest, cancelClosesAtOnceWhenEmptyAndAsksWhenAnythingWasTyped)
{
    QTest::keyClick(m_view, Qt::Key_Escape);
    EXPECT_FALSE(m_workspace.editor()) << "nothing typed: closed at once";
    ASSERT_TRUE(waitUntil([this] { return closed(); }));

    // closed() has already seen the first sheet go, so m_view can take the second one, which
    // TearDown then deletes.
    m_workspace.beginNewMonitor();
    m_view = openMonitorEditor(m_workspace, nullptr);
    m_view->show();
    // A single space is too blank to create with, yet it counts as typed text here and makes
    // Cancel ask. The name keeps it untrimmed after "Keep editing".
    type(QStringLiteral(" "));
    QTest::mouseClick(find<QWidget>("new-monitor-cancel"), Qt::LeftButton);
    ASSERT_TRUE(m_view->confirmsDiscard());
    QMessageBox* alert = openAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("Discard changes?"));

    QTest::keyClick(alert, Qt::Key_Escape); // "Keep editing"
    EXPECT_FALSE(m_view->confirmsDiscard());
    EXPECT_TRUE(m_workspace.editor());
    EXPECT_EQ(m_workspace.editor()->name(), " ");

    m_view->cancel();
    // Looked up again, as the earlier pointer belongs to the question already answered.
    alert = openAlert();
    ASSERT_TRUE(alert);
    for (QAbstractButton* button : alert->buttons()) {
        if (button->text() == QStringLiteral("Discard changes")) {
            button->click();
        }
    }
    EXPECT_FALSE(m_workspace.editor());
}

TEST_F(MonitorEditorViewTest, aStorageFailureShowsItsSentenceAndRetryStorageRecovers)
{
    execute("CREATE TRIGGER refuse_monitors BEFORE INSERT ON monitors BEGIN SELECT RAISE(ABORT, 'refused'); END");
    type(QStringLiteral("Prices"));
    QTest::mouseClick(find<QWidget>("new-monitor-create"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return m_workspace.editor()->saveError().has_value() && !m_workspace.isBusy(); }));

    const auto* error = find<QLabel>("new-monitor-error");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text().toStdString(), m_workspace.editor()->saveError()->errorDescription());
    auto* retry = find<QWidget>("new-monitor-retry-storage");
    EXPECT_TRUE(retry->isVisible());
    EXPECT_FALSE(find<QWidget>("new-monitor-create")->isEnabled()) << "creating waits for a reload";

    // Storage has to accept inserts again before the retry. The retry reloads the workspace and
    // clears the error but does not save, so Create is clicked once more, with the typed name
    // still in place.
    execute("DROP TRIGGER refuse_monitors");
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return m_workspace.loadState().isReady() && !m_workspace.isBusy(); }));
    EXPECT_FALSE(m_workspace.editor()->saveError());
    EXPECT_TRUE(find<QWidget>("new-monitor-create")->isEnabled());
    QTest::mouseClick(find<QWidget>("new-monitor-create"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return closed(); }));
    // One row: neither the refused attempt nor the retry left a monitor of its own.
    EXPECT_EQ(count("monitors"), 1);
}

} // namespace
} // namespace tavlen::ui
