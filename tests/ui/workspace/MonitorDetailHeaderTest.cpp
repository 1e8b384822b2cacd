/*
 * Shows a monitor's header in a real window, clicks its buttons and compares what the buttons, the
 * status box and the database say afterwards. A click passes through the workspace or the steps
 * store, and the controls catch up through posted events, so the tests deliver those before they
 * look at a button. A check is kept under way by a reader that holds its read until it is
 * cancelled. The second fixture adds listeners that measure titles which show only for a moment.
 */
#include "MonitorDetailHeader.h"

#include "MonitorChangesDraft.h"
#include "MonitorCheckStore.h"
#include "MonitorStatusIndicator.h"
#include "PixelContrast.h"
#include "TavlenButton.h"
#include "WidgetTestEnvironment.h"
#include "WorkspaceViewFixture.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace tavlen::ui::test {
namespace {

// A monitor's detail header in a window of its own, over the real workspace and steps store, with the monitor's
// one Read step saved and loaded.
class MonitorDetailHeaderTest : public WorkspaceViewFixture
{
protected:
    // The order matters: the header is built from the first monitor of the workspace, which has to
    // be loaded by then, and the window has to be exposed before anything is clicked or grabbed.
    void SetUp() override
    {
        loadSaved();
        loadWorkspace();
        m_header = std::make_unique<MonitorDetailHeader>(
            m_workspace.monitors().front(), m_workspace, m_store, MonitorScheduleFacts{});
        m_header->resize(800, 200);
        m_header->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_header.get()));
    }

    // The header goes first, while the workspace and the store it was given still exist; deletions
    // it left for later are then carried out before the next test.
    void TearDown() override
    {
        m_header.reset();
        flushDeferredDeletes();
    }

    // Finds a control by its object name and gives null for an unknown one, which the callers do
    // not check.
    TavlenButton* button(const char* name) const { return m_header->findChild<TavlenButton*>(QString::fromUtf8(name)); }

    // Where a widget lies in the header.
    QRect placeOf(const QWidget* widget) const
    {
        return QRect(widget->mapTo(m_header.get(), QPoint(0, 0)), widget->size());
    }

    // The box carries the monitor's ID in upper case in its object name, so this also proves that
    // the header shows m_monitor.
    QWidget* statusBox() const
    {
        return m_header->findChild<QWidget*>(QStringLiteral("monitor-status-detail-") +
                                             QString::fromStdString(m_monitor.uppercaseString()));
    }

    // Starts a manual check whose read waits until it is cancelled.
    void startHeldCheck()
    {
        // Set before the click, or the read could end before the test looks at the running check.
        // The wait for a call then makes sure that the read has begun, and the posted events bring
        // the controls up to date.
        m_reader.hold = true;
        QTest::mouseClick(button("monitor-check-button"), Qt::LeftButton);
        advanceUntil([&] { return !m_reader.calls.empty(); });
        QCoreApplication::sendPostedEvents();
    }

    std::unique_ptr<MonitorDetailHeader> m_header;
};

TEST_F(MonitorDetailHeaderTest, saveAndDiscardShowWhileEditedAtTheTrailingEdgeAndCheckNowStaysAtTheLeadingEdge)
{
    TavlenButton* check = button("monitor-check-button");
    TavlenButton* discard = button("monitor-discard-button");
    TavlenButton* save = button("monitor-save-button");
    EXPECT_TRUE(check->isVisible());
    EXPECT_FALSE(discard->isVisible());
    EXPECT_FALSE(save->isVisible());

    // A change to the draft alone brings the two buttons up; nothing is saved here.
    m_workspace.changeDraft(m_monitor)->setName("Rates");
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(save->isVisible());
    ASSERT_TRUE(discard->isVisible());
    // The header's padding is 20 points on each side.
    EXPECT_EQ(placeOf(check).left(), 20);
    // QRect::right() is the last pixel inside, hence the -1: in a header 800 wide, Save ends at
    // pixel 779.
    EXPECT_EQ(placeOf(save).right(), m_header->width() - 20 - 1);
    // The + 1 steps from the last pixel of Discard to the first one after it, and 6 is the gap:
    // with Save at 700, Discard has to end at 693.
    EXPECT_EQ(placeOf(discard).right() + 1 + 6, placeOf(save).left()) << "Discard changes right before Save";
    EXPECT_EQ(save->toolTip(), QStringLiteral("Save (Ctrl+S) \u2014 Unsaved changes"));
}

TEST_F(MonitorDetailHeaderTest, checkNowStartsACheckWhoseStopEndsIt)
{
    TavlenButton* check = button("monitor-check-button");
    EXPECT_EQ(check->text(), QStringLiteral("Check now"));
    ASSERT_TRUE(check->isEnabled()) << check->toolTip().toStdString();
    startHeldCheck();
    EXPECT_EQ(check->text(), QStringLiteral("Stop"));
    EXPECT_EQ(check->symbolName(), QStringLiteral("stop.fill"));
    EXPECT_TRUE(check->isEnabled());

    // The same button as before, which now stops the check instead of starting one; this also
    // releases the held read.
    QTest::mouseClick(check, Qt::LeftButton);
    settle();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(check->text(), QStringLiteral("Check now"));
    // A stopped check is still stored, with its error code, and is the only row this test makes.
    EXPECT_EQ(queryText("SELECT error_code FROM monitor_checks"), "cancelled");
}

TEST_F(MonitorDetailHeaderTest, saveStoresTheEditsByClickOrCtrlSAndDiscardAsksFirst)
{
    const auto draft = m_workspace.changeDraft(m_monitor);
    draft->setName("Rates");
    QCoreApplication::sendPostedEvents();
    // Qt matches a window's shortcut only while that window is active, so Ctrl+S would be lost
    // without this wait.
    m_header->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_header.get()));
    QTest::keyClick(m_header.get(), Qt::Key_S, Qt::ControlModifier);
    // Both conditions are needed: the workspace is also not busy before the save has begun, and
    // the edits count as unsaved until it is done.
    ASSERT_TRUE(waitUntil([&] { return !m_workspace.isBusy() && !m_workspace.hasUnsavedChanges(m_monitor); }));
    EXPECT_EQ(queryText("SELECT name FROM monitors"), "Rates");
    EXPECT_FALSE(button("monitor-save-button")->isVisible()) << "nothing left to save";

    m_workspace.changeDraft(m_monitor)->setName("Quotes");
    QCoreApplication::sendPostedEvents();
    QTest::mouseClick(button("monitor-discard-button"), Qt::LeftButton);
    QMessageBox* question = nullptr;
    // Assigns inside the condition on purpose: the wait ends with the first message box that
    // shows, and `question` keeps it for the lines below.
    ASSERT_TRUE(waitUntil([&] { return (question = alert()) != nullptr; }));
    EXPECT_EQ(question->text(), QStringLiteral("Discard changes to this monitor?"));
    EXPECT_EQ(m_workspace.changeDraft(m_monitor)->name(), "Quotes") << "nothing is discarded before the answer";
    press(question, QStringLiteral("Discard changes"));
    ASSERT_TRUE(waitUntil([&] { return !m_workspace.isBusy() && !m_workspace.hasUnsavedChanges(m_monitor); }));
    // Discarding goes back to the last saved name, "Rates", and not to "Prices", which the monitor
    // had at the start.
    EXPECT_EQ(m_workspace.changeDraft(m_monitor)->name(), "Rates");
    EXPECT_EQ(queryText("SELECT name FROM monitors"), "Rates");
}

// Looks at the box the way a screen reader does, through its accessible interface: a plain image
// with the monitor in its name, and no value to read out, since nothing is progressing.
TEST_F(MonitorDetailHeaderTest, theStatusIsOneImageElementNamedForTheMonitorUntilACheckRuns)
{
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(statusBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->role(), QAccessible::Graphic);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Not checked for Prices"));
    EXPECT_EQ(box->valueInterface(), nullptr);
    // Searches direct children only, so a label deeper inside the indicator is not taken for the
    // caption.
    auto* caption = m_header->statusIndicator()->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(caption, nullptr);
    EXPECT_FALSE(caption->isVisible()) << "no caption without a ring";
}

TEST_F(MonitorDetailHeaderTest, whileACheckRunsTheStatusIsAProgressElementAndTheCaptionIsLeftToTheEye)
{
    startHeldCheck();
    ASSERT_TRUE(m_store.executionProgress(m_monitor).has_value());
    // Copied while the read is held, so the numbers stay as they are for all the comparisons
    // below.
    const StepsExecutionProgress progress = *m_store.executionProgress(m_monitor);
    const QString title = QStringLiteral("Checking %1/%2").arg(progress.currentStepNumber).arg(progress.totalSteps);

    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(statusBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->role(), QAccessible::ProgressBar);
    EXPECT_EQ(box->text(QAccessible::Name), title + QStringLiteral(" for Prices"));
    EXPECT_EQ(box->text(QAccessible::Value),
              QStringLiteral("%1 of %2 steps completed").arg(progress.completedSteps).arg(progress.totalSteps));
    ASSERT_NE(box->valueInterface(), nullptr);
    // The value is a share of 1 and not a percentage: one of four steps done would read 0.25. The
    // casts keep the division from being cut to a whole number.
    EXPECT_DOUBLE_EQ(box->valueInterface()->currentValue().toDouble(),
                     double(progress.completedSteps) / double(progress.totalSteps));
    EXPECT_DOUBLE_EQ(box->valueInterface()->maximumValue().toDouble(), 1.0);

    auto* caption = m_header->statusIndicator()->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->text(), title);
    QAccessibleInterface* spokenCaption = QAccessible::queryAccessibleInterface(caption);
    // The caption is visible on the screen but reported as invisible and nameless, or a screen
    // reader would say the title twice.
    EXPECT_TRUE(spokenCaption->state().invisible) << "the box already says the title";
    EXPECT_TRUE(spokenCaption->text(QAccessible::Name).isEmpty());

    // Ends the check through the store instead of the button. The interface fetched before is
    // asked again below, so the role, name and value have to follow the state and not be fixed
    // when it is created.
    m_store.cancelExecution(m_monitor);
    settle();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(box->role(), QAccessible::Graphic);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Cancelled for Prices"));
    EXPECT_EQ(box->valueInterface(), nullptr);
}

// The titles the controls show while something is under way, measured on their pixels the moment each shows, in
// the light and the dark appearance.
class MonitorControlsProgressTest : public MonitorDetailHeaderTest,
                                    public ::testing::WithParamInterface<tavlen::test::WidgetTestAppearance>
{
protected:
    // The appearance is switched before the header is built, so its widgets are made and painted
    // in it from the start.
    void SetUp() override
    {
        tavlen::test::switchWidgetTestAppearance(GetParam());
        MonitorDetailHeaderTest::SetUp();
        // After the controls' own connections, so each measure sees the title they have just set.
        const auto measure = [this] { measureProgressTitles(); };
        // Stopping, storing results, and saving or discarding each announce themselves with one of
        // these three signals. The header is the context object, so the connections end when it is
        // destroyed.
        QObject::connect(&m_store.state(), &StepsStoreState::cancellingMonitorIDChanged, m_header.get(), measure);
        QObject::connect(&m_store.results(), &MonitorCheckStore::storingResultsChanged, m_header.get(), measure);
        QObject::connect(&m_workspace, &MonitorWorkspaceState::changeActivityChanged, m_header.get(), measure);
    }

    // The light appearance comes back only after the header is gone, so the tests that follow
    // start from it.
    void TearDown() override
    {
        MonitorDetailHeaderTest::TearDown();
        tavlen::test::switchWidgetTestAppearance(tavlen::test::WidgetTestAppearance::light);
    }

    // The contrast of a progress title on the controls now, against the button under it, the first time each shows.
    void measureProgressTitles()
    {
        // Called on every signal, so it goes over all three buttons and keeps only those that show
        // a title ending in an ellipsis, the mark of something under way. A title already measured
        // is skipped.
        for (const char* name : {"monitor-check-button", "monitor-discard-button", "monitor-save-button"}) {
            TavlenButton* control = button(name);
            if (control->isVisible() && control->text().endsWith(QChar(0x2026)) &&
                !m_contrasts.contains(control->text())) {
                // A grab paints the button at once, without waiting for the event loop, so a title
                // replaced a moment later is still caught.
                const QImage pixels = m_header->grab(placeOf(control)).toImage();
                m_contrasts[control->text()] = tavlen::test::inkContrast(pixels, pixels.rect());
            }
        }
    }

    // The contrast measured for each progress title, by the title itself.
    std::map<QString, double> m_contrasts;
};

// "Stopping…", "Saving results…", "Saving…" and "Discarding changes…" say what is under way: they read as text
// (4.5:1), not as the faint title of a button that cannot be used.
TEST_P(MonitorControlsProgressTest, progressTitlesReadAsText)
{
    startHeldCheck();
    QTest::mouseClick(button("monitor-check-button"), Qt::LeftButton);
    settle();
    // Storing has to be over before the edits begin, so that the check is done with when the save
    // starts.
    advanceUntil([&] { return m_store.results().storingResults().empty(); });

    m_workspace.changeDraft(m_monitor)->setName("Rates");
    QCoreApplication::sendPostedEvents();
    QTest::mouseClick(button("monitor-save-button"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !m_workspace.isBusy() && !m_workspace.hasUnsavedChanges(m_monitor); }));
    // A new edit is needed, as the save has left nothing to discard.
    m_workspace.changeDraft(m_monitor)->setName("Quotes");
    QCoreApplication::sendPostedEvents();
    QTest::mouseClick(button("monitor-discard-button"), Qt::LeftButton);
    QMessageBox* question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = alert()) != nullptr; }));
    press(question, QStringLiteral("Discard changes"));
    ASSERT_TRUE(waitUntil([&] { return !m_workspace.isBusy() && !m_workspace.hasUnsavedChanges(m_monitor); }));

    for (const QString& title : {QStringLiteral("Stopping\u2026"),
                                 QStringLiteral("Saving results\u2026"),
                                 QStringLiteral("Saving\u2026"),
                                 QStringLiteral("Discarding changes\u2026")}) {
        SCOPED_TRACE(title.toStdString());
        // Has to come before the lookup below: operator[] would add a missing title with 0, and
        // the failure would speak of poor contrast instead of a title that never showed.
        ASSERT_TRUE(m_contrasts.contains(title)) << "the title never showed";
        EXPECT_GE(m_contrasts[title], 4.5);
    }
}

// Runs the test once in each appearance and puts the appearance's name into the test's name.
INSTANTIATE_TEST_SUITE_P(Appearances,
                         MonitorControlsProgressTest,
                         ::testing::Values(tavlen::test::WidgetTestAppearance::light,
                                           tavlen::test::WidgetTestAppearance::dark),
                         [](const auto& param) { return tavlen::test::appearanceName(param.param); });

} // namespace
} // namespace tavlen::ui::test
