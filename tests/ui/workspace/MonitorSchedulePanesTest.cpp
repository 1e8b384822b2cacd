/*
 * Runs the Details and Schedule panes of one stored monitor against a real workspace, steps store
 * and database. A test edits through the pane's fields or straight through the shared draft, saves
 * through the workspace, and then looks at the pane, the draft and the stored row. Failures are
 * brought about by a scripted repository around the SQLite one, or by a trigger in the database.
 * Much of the work is asynchronous, so tests wait for the workspace or the store to become idle
 * before they look at the outcome.
 */
#include "MonitorSchedulePanes.h"

#include "BoundedWait.h"
#include "KitColors.h"
#include "MonitorChangesDraft.h"
#include "MonitorScheduler.h"
#include "MonitorWorkspace.h"
#include "QtText.h"
#include "QueuedCheck.h"
#include "SQLiteMonitorRepository.h"
#include "SQLiteScheduleRepository.h"
#include "ScheduleEditorFields.h"
#include "ScriptedMonitorRepository.h"
#include "SpontaneousWheel.h"
#include "StepsExecutionMode.h"
#include "StepsStoreWorld.h"
#include "SymbolLabel.h"
#include "TavlenButton.h"
#include "WorkspaceViewText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tavlen::ui {
namespace {

using tavlen::test::waitUntil;

// The Schedule and Details panes of a stored monitor, over the real workspace of a workspace file of their own
// whose writes can be made to fail.
class MonitorPanesTest : public tavlen::test::StepsStoreWorld
{
protected:
    // Loading goes on after load() returns, so the draft is taken only once the workspace is ready
    // and idle. The tests count on there being exactly one monitor, which they reach as
    // monitors()[0].
    void SetUp() override
    {
        m_workspace.load();
        ASSERT_TRUE(waitUntil([this] { return m_workspace.loadState().isReady() && !m_workspace.isBusy(); }));
        ASSERT_EQ(m_workspace.monitors().size(), 1u);
        m_draft = m_workspace.changeDraft(m_monitor);
        ASSERT_TRUE(m_draft);
    }

    // Gives the pane a small fixed size, which leaves the Schedule pane something to scroll, and
    // delivers the posted events so that pending updates are done before a test looks. The
    // exposure check is an EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    template <class Pane> std::unique_ptr<Pane> show(std::unique_ptr<Pane> pane)
    {
        pane->resize(520, 260);
        pane->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
        QCoreApplication::sendPostedEvents();
        return pane;
    }

    // The pane gets the draft that m_draft holds at this moment. A test that fetches the draft
    // anew must do so before it builds the pane, or the two work on different drafts.
    std::unique_ptr<MonitorDetailsView> details()
    {
        return show(std::make_unique<MonitorDetailsView>(m_workspace.monitors()[0], m_draft, m_workspace, m_store));
    }

    std::unique_ptr<MonitorScheduleView> schedule()
    {
        return show(
            std::make_unique<MonitorScheduleView>(m_workspace.monitors()[0], m_draft, m_workspace, m_store, nullptr));
    }

    // Runs the save to its end and returns whether it succeeded. The posted events are delivered
    // afterwards, so the pane can take in the outcome before the test reads it.
    bool save()
    {
        const bool saved = finish(m_workspace.saveChanges(m_monitor));
        QCoreApplication::sendPostedEvents();
        return saved;
    }

    // Reads the database itself rather than the workspace, so it tells what was written and not
    // what is merely being edited. The query has no condition, as there is a single monitor.
    std::string storedName() { return queryText("SELECT name FROM monitors"); }

    template <class T> static T* find(QWidget* pane, const char* name)
    {
        return pane->findChild<T*>(QString::fromUtf8(name));
    }

    // Wraps the real repository: writes reach SQLite unless a test sets failNextWrite. It is
    // declared before m_workspace, which is initialized from it, since members are initialized in
    // the order of their declaration.
    std::shared_ptr<tavlen::test::ScriptedMonitorRepository> m_monitors =
        std::make_shared<tavlen::test::ScriptedMonitorRepository>(
            std::make_shared<SQLiteMonitorRepository>(m_database, m_clock));
    // A shared_ptr with an empty owner: it points at the fixture's store but never deletes it. The
    // store belongs to the base class and so outlives the workspace declared below.
    std::shared_ptr<WorkspaceStepsStore> m_sharedStore{std::shared_ptr<void>(), &m_store};
    MonitorWorkspace m_workspace{m_monitors, m_sharedStore};
    std::shared_ptr<MonitorChangesDraft> m_draft;
};

TEST_F(MonitorPanesTest, theNameGoesIntoTheDraftAndDeleteAsksTheWorkspace)
{
    const auto pane = details();
    auto* name = find<QLineEdit>(pane.get(), "monitor-name-field");
    EXPECT_EQ(name->text(), QStringLiteral("Prices"));
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Rates"));
    EXPECT_EQ(m_draft->name(), "Rates");
    EXPECT_TRUE(m_workspace.hasUnsavedChanges(m_monitor));
    EXPECT_FALSE(find<QWidget>(pane.get(), "monitor-save-error")->isVisible());

    // The click only names the monitor as the candidate for deletion; the row is still in the
    // database when the test ends.
    QTest::mouseClick(find<QAbstractButton>(pane.get(), "monitor-delete-button"), Qt::LeftButton);
    ASSERT_TRUE(m_workspace.deletionCandidate());
    EXPECT_EQ(m_workspace.deletionCandidate()->id, m_monitor);
    EXPECT_EQ(storedName(), "Prices") << "deleting waits for the window's confirmation";
}

TEST_F(MonitorPanesTest, aFailedSaveOffersTheOneWayOutItsErrorAllows)
{
    struct Case
    {
        const char* name;
        // The error the next write fails with. The two flags after it say which button the pane
        // then offers: reloading for an edit whose stored monitor has changed or gone, retrying
        // for a storage error, neither for the others.
        MonitorStoreError failure;
        bool reload;
        bool retry;
    };

    const Case cases[] = {
        {"validation", MonitorStoreError::validation("The name is too long."), false, false},
        {"busy", MonitorStoreError::busy(), false, false},
        {"stale edit", MonitorStoreError::staleEdit(), true, false},
        {"missing monitor", MonitorStoreError::missingMonitor(), true, false},
        {"storage", MonitorStoreError::storage(), false, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A stale or missing monitor refuses further saves until reloaded: each case starts from the stored one.
        finish(m_workspace.discardAndReload(m_monitor));
        ASSERT_TRUE(waitUntil([&] { return !m_workspace.isBusy(); }));
        // Fetched again after the reload and before the pane is built, so that the pane, the edit
        // and the save all work on the same draft.
        m_draft = m_workspace.changeDraft(m_monitor);
        const auto pane = details();
        // Differs from the stored "Prices", so there is a change to save and the save gets as far
        // as the write that fails.
        m_draft->setName(std::string("Rates ") + row.name);
        m_monitors->failNextWrite = row.failure;
        EXPECT_FALSE(save());
        ASSERT_TRUE(waitUntil([&] { return !m_workspace.isBusy(); }));
        EXPECT_TRUE(find<QWidget>(pane.get(), "monitor-save-error")->isVisible());
        EXPECT_EQ(find<QLabel>(pane.get(), "monitor-save-error")->text().toStdString(), row.failure.errorDescription());
        EXPECT_EQ(find<QWidget>(pane.get(), "monitor-reload-saved")->isVisible(), row.reload);
        EXPECT_EQ(find<QWidget>(pane.get(), "monitor-retry-storage")->isVisible(), row.retry);
        EXPECT_EQ(storedName(), "Prices");
    }
}

TEST_F(MonitorPanesTest, reloadingAfterAStaleEditAsksFirstThenRestoresTheStoredMonitor)
{
    const auto pane = details();
    m_draft->setName("Rates");
    m_monitors->failNextWrite = MonitorStoreError::staleEdit();
    EXPECT_FALSE(save());
    ASSERT_TRUE(waitUntil([&] { return !m_workspace.isBusy(); }));

    QTest::mouseClick(find<QAbstractButton>(pane.get(), "monitor-reload-saved"), Qt::LeftButton);
    QMessageBox* alert = nullptr;
    // The click returns while the question is still open, so the box is looked for until it is
    // there and visible.
    ASSERT_TRUE(waitUntil([&] { return (alert = pane->findChild<QMessageBox*>()) && alert->isVisible(); }));
    EXPECT_EQ(alert->text(), text::reloadSavedMonitorQuestion);
    EXPECT_EQ(m_draft->name(), "Rates") << "nothing is discarded before the answer";
    QAbstractButton* discard = nullptr;
    // The button is found by its text, since the box offers another answer as well.
    for (QAbstractButton* button : alert->buttons()) {
        if (button->text() == text::discardAndReload) {
            discard = button;
        }
    }
    ASSERT_TRUE(discard);
    discard->click();

    // Asks the workspace for its draft on every try instead of looking at m_draft, which may no
    // longer be the current one once the reload is done.
    ASSERT_TRUE(waitUntil([&] { return !m_workspace.isBusy() && !m_workspace.changeDraft(m_monitor)->saveError(); }));
    m_draft = m_workspace.changeDraft(m_monitor);
    EXPECT_EQ(m_draft->name(), "Prices");
    EXPECT_FALSE(m_workspace.hasUnsavedChanges(m_monitor));
}

TEST_F(MonitorPanesTest, retryingStorageClearsTheErrorAndTheEditSavesAfterwards)
{
    const auto pane = details();
    m_draft->setName("Rates");
    m_monitors->failNextWrite = MonitorStoreError::storage();
    EXPECT_FALSE(save());
    ASSERT_TRUE(waitUntil([&] { return !m_workspace.isBusy(); }));

    QTest::mouseClick(find<QAbstractButton>(pane.get(), "monitor-retry-storage"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !m_workspace.isBusy() && !m_draft->saveError(); }));
    EXPECT_FALSE(find<QWidget>(pane.get(), "monitor-save-error")->isVisible());
    EXPECT_EQ(m_draft->name(), "Rates") << "a retry keeps the edit";
    // The scripted failure was used up by the first save, so this one goes through to the
    // database.
    EXPECT_TRUE(save());
    EXPECT_EQ(storedName(), "Rates");
}

TEST_F(MonitorPanesTest, anInvalidScheduleSaveFocusesTheFieldInTheMiddleOfThePane)
{
    const auto pane = schedule();
    // schedule() is copied, changed and set back as a whole; changing the copy alone would leave
    // the draft as it was.
    ScheduleDraft invalid = m_draft->schedule();
    invalid.scheduleMode = ScheduleMode::every;
    invalid.intervalPreset = IntervalPreset::custom;
    invalid.customInterval = "";
    m_draft->setSchedule(invalid);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(find<QWidget>(pane.get(), "scheduleRule")->isVisible()) << "errors wait for a save";

    EXPECT_FALSE(save());
    QCoreApplication::sendPostedEvents();
    QLineEdit* amount = nullptr;
    // The field is looked up on every try, and the wait ends only when it has the focus, which may
    // come after the save has returned.
    ASSERT_TRUE(waitUntil([&] {
        amount = find<QLineEdit>(pane.get(), "schedule-custom-amount");
        return amount && amount->hasFocus();
    }));
    EXPECT_TRUE(find<QWidget>(pane.get(), "scheduleRule")->isVisible());
    // The field's rectangle in the viewport's coordinates. Lying wholly inside the viewport means
    // the pane has scrolled to it; the focus alone would not show that.
    const QRect inViewport(amount->mapTo(pane->viewport(), QPoint(0, 0)), amount->size());
    EXPECT_TRUE(pane->viewport()->rect().contains(inViewport)) << "scrolled into view";
    EXPECT_TRUE(m_workspace.hasUnsavedChanges(m_monitor));
}

// Scrolling the pane with the pointer passing over its pickers leaves the schedule as it was.
TEST_F(MonitorPanesTest, theWheelOverTheIntervalScrollsThePaneAndLeavesTheSchedule)
{
    ScheduleDraft every = m_draft->schedule();
    every.scheduleMode = ScheduleMode::every;
    every.intervalPreset = IntervalPreset::fifteenMinutes;
    // Set before the pane is built, so the picker starts on fifteen minutes.
    m_draft->setSchedule(every);
    const auto pane = schedule();
    auto* interval = find<QComboBox>(pane.get(), "intervalPreset");
    ASSERT_TRUE(interval && interval->isVisible());
    const QString shown = interval->currentText();
    // Setting the preset above may already count as a change, so the state is compared before and
    // after the wheel rather than expected to be false.
    const bool unsaved = m_workspace.hasUnsavedChanges(m_monitor);
    QScrollBar* bar = pane->verticalScrollBar();
    // Without anything to scroll, the last check could not tell a wheel passed on to the pane from
    // one that was lost.
    ASSERT_GT(bar->maximum(), 0) << "the pane scrolls";
    pane->ensureWidgetVisible(interval);
    // Read after ensureWidgetVisible, which may itself move the bar; only the wheel's movement is
    // to be measured.
    const int scrolled = bar->value();

    tavlen::test::turnWheelOver(interval, 1);
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(interval->currentText().toStdString(), shown.toStdString());
    EXPECT_EQ(m_draft->schedule().intervalPreset, IntervalPreset::fifteenMinutes);
    EXPECT_EQ(m_workspace.hasUnsavedChanges(m_monitor), unsaved);
    EXPECT_NE(bar->value(), scrolled) << "the pane moved";
}

TEST_F(MonitorPanesTest, anAmountThatIsNoIntervalIsToldAsItIsTypedAndOnceAfterASave)
{
    const auto pane = schedule();
    ScheduleDraft custom = m_draft->schedule();
    custom.scheduleMode = ScheduleMode::every;
    custom.intervalPreset = IntervalPreset::custom;
    custom.customInterval = "";
    m_draft->setSchedule(custom);
    QCoreApplication::sendPostedEvents();
    auto* line = find<QWidget>(pane.get(), "scheduleRule");
    EXPECT_FALSE(line->isVisible()) << "choosing a custom interval is not answered with an error";

    QTest::keyClicks(find<QLineEdit>(pane.get(), "schedule-custom-amount"), QStringLiteral("abc"));
    const QString sentence = QStringLiteral("Enter a positive whole number within the supported range.");
    EXPECT_TRUE(line->isVisible()) << "the preview is gone, and the line says why";
    // Counts the visible labels anywhere in the pane that show exactly this sentence, so a second
    // copy outside the schedule line is noticed too.
    const auto shown = [&] {
        int times = 0;
        for (const QLabel* label : pane->findChildren<QLabel*>()) {
            times += label->isVisible() && label->text() == sentence ? 1 : 0;
        }
        return times;
    };
    EXPECT_EQ(shown(), 1);

    EXPECT_FALSE(save());
    QCoreApplication::sendPostedEvents();
    // The draft does hold the error, so the single sentence counted below is not due to the save
    // having left none.
    ASSERT_TRUE(m_draft->saveError());
    EXPECT_EQ(toQString(m_draft->saveError()->errorDescription()), sentence);
    EXPECT_EQ(shown(), 1) << "the sentence is not repeated under the form";
}

TEST_F(MonitorPanesTest, theStatusNoteSaysWhatTheSchedulerHoldsForTheMonitorWithItsSymbol)
{
    // Written straight to the database that the scheduler's repository is opened on; the workspace
    // was loaded earlier and takes no part in this change.
    execute("UPDATE monitors SET schedule_enabled = 1");
    SQLiteScheduleRepository schedules(m_database);
    // The time comes from the fixture's clock and the zone is a constant, so what is due does not
    // depend on the machine. The passes that matter here are run by hand through runCheckPass().
    MonitorSchedulerEnvironment environment;
    environment.time = &m_clock;
    environment.timeZone = [] { return std::string("America/New_York"); };
    environment.zoneFile = m_directory / "localtime";
    environment.watchClockAndWake = false;
    MonitorScheduler scheduler(
        schedules, m_store, [] { return true; }, std::move(environment));
    auto pane = show(
        std::make_unique<MonitorScheduleView>(m_workspace.monitors()[0], m_draft, m_workspace, m_store, &scheduler));
    auto* note = find<SymbolLabel>(pane.get(), "schedule-status-note");
    // The symbol counts as shown only when its label is visible and has a picture; a visible label
    // with an empty pixmap would leave the note without its symbol.
    const auto symbolShown = [&] {
        const QLabel* symbol = note->findChild<QLabel*>();
        return symbol->isVisible() && !symbol->pixmap().isNull();
    };
    finish(scheduler.runCheckPass());
    EXPECT_FALSE(note->isVisible()) << "nothing due yet";

    // A check that comes due while none may start waits in the queue.
    m_store.setIsNavigating(true);
    // Two hours on, 7,200,000 milliseconds, which brings a check due by the next pass.
    m_clock.setDate(Date::fromMilliseconds(m_clock.date().milliseconds() + 2 * 3600 * 1000));
    finish(scheduler.runCheckPass());
    // The scheduler's own snapshot is checked before the note, so a failure tells whether the
    // scheduler or the pane is at fault.
    ASSERT_FALSE(scheduler.snapshot().queue.empty());
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("Scheduled check queued"));
    EXPECT_EQ(note->symbolName(), QStringLiteral("clock"));
    EXPECT_TRUE(symbolShown());

    // Saved steps that read with a model no longer configured pause the schedule, queued or not.
    store(priceReads(1));
    execute("DELETE FROM configured_models");
    finish(scheduler.runCheckPass());
    ASSERT_TRUE(scheduler.snapshot().modelsUnavailable.contains(m_monitor));
    EXPECT_EQ(note->text(), QStringLiteral("Schedule paused \u2014 select a model in every Read step and save."));
    EXPECT_EQ(note->symbolName(), QStringLiteral("pause.circle"));
    EXPECT_TRUE(symbolShown());
    pane.reset(); // before the scheduler it watches
    m_store.setIsNavigating(false);
}

TEST_F(MonitorPanesTest, thePreviewFollowsAChangeOfTheSystemZone)
{
    // A null array means TZ was not set at all, as opposed to set to nothing; the restore below
    // needs that difference.
    const QByteArray zone = qgetenv("TZ");
    const auto pane = schedule();
    ScheduleDraft enabled = m_draft->schedule();
    enabled.scheduleEnabled = true;
    m_draft->setSchedule(enabled);
    QCoreApplication::sendPostedEvents();
    auto* zoneLabel = find<QLabel>(pane.get(), "schedule-preview-zone");
    ASSERT_TRUE(zoneLabel);
    const QString before = zoneLabel->text();

    qputenv("TZ", "Asia/Kolkata");
    // Changing the environment variable sends no event to the pane, so the preview is refreshed by
    // hand.
    pane->editor()->refreshPreview();
    const QString after = zoneLabel->text();
    // The zone is put back before the expectations, with the label's text already copied, so later
    // tests in the process do not run in the changed zone.
    zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
    EXPECT_NE(after, before);
    EXPECT_TRUE(after.endsWith(QStringLiteral("Asia/Kolkata"))) << after.toStdString();
}

TEST_F(MonitorPanesTest, aResultThatCouldNotBeStoredIsOfferedForRetryWhileTheStoreIsIdle)
{
    const auto session = loadSaved();
    const auto pane = schedule();
    auto* waiting = find<QLabel>(pane.get(), "schedule-waiting-to-store");
    auto* retry = find<QAbstractButton>(pane.get(), "schedule-retry-saving-results");
    EXPECT_FALSE(waiting->isVisible());
    EXPECT_FALSE(retry->isVisible());

    // The trigger aborts each insert into monitor_checks, so the check itself can run but its
    // result cannot be stored.
    execute("CREATE TRIGGER refuse BEFORE INSERT ON monitor_checks BEGIN SELECT RAISE(ABORT, 'refused'); END");
    m_store.startExecution(m_monitor, StepsExecutionMode::manualCheck());
    settle();
    ASSERT_TRUE(m_store.results().resultStorageErrors().contains(m_monitor));
    ASSERT_FALSE(m_store.isBusy());
    EXPECT_TRUE(waiting->isVisible());
    EXPECT_EQ(waiting->text().toStdString(),
              "Waiting to store results. " + m_store.results().resultStorageErrors().at(m_monitor).errorDescription());
    EXPECT_EQ(waiting->palette().color(QPalette::WindowText), kitColor(KitColor::red, waiting->palette()))
        << "a storage error reads in the error colour, as in every other view";
    EXPECT_TRUE(retry->isVisible());
    EXPECT_TRUE(retry->isEnabled()) << "the store is idle once the write has failed";

    // While a test of the steps runs, the retry waits for it.
    m_reader.hold = true;
    // The reader holds its answer, so once its call has arrived the test is sure to be still
    // running while the button is looked at.
    m_store.startExecution(m_monitor, StepsExecutionMode::testStep(step(session, 1)->id()));
    advanceUntil([&] { return !m_reader.calls.empty(); });
    EXPECT_FALSE(retry->isEnabled());
    // The held read would not end by itself; cancelling ends the test and leaves the store idle
    // again.
    m_store.cancelExecution(m_monitor);
    settle();
    EXPECT_TRUE(retry->isEnabled());

    EXPECT_TRUE(waiting->isVisible()) << "the result still waits to be stored";
}

TEST_F(MonitorPanesTest, aScheduledCheckLeavesNameAndScheduleEditableWhileATestOfTheStepsLocksThem)
{
    const auto session = loadSaved();
    const auto detailsPane = details();
    const auto schedulePane = schedule();
    auto* name = find<QLineEdit>(detailsPane.get(), "monitor-name-field");
    // Each call also checks that the name field and the schedule editor agree, so the expectations
    // below cover both panes although only the name's state is returned.
    const auto editable = [&] {
        EXPECT_EQ(name->isEnabled(), schedulePane->editor()->isEnabled());
        return name->isEnabled();
    };
    ASSERT_TRUE(editable());

    // A scheduled check works on a copy of the saved steps: the edits go on.
    m_reader.hold = true;
    // The read stays open long enough for the edits to be tried while the check runs, and is then
    // answered without a cancel, so settle() can bring the check to its end.
    m_reader.answersAfter = std::chrono::seconds(2);
    // A claim that is granted at once. The lambda captures nothing, so the coroutine has no
    // captures that could go out of life before it runs.
    const auto claimed = []() -> QCoro::Task<bool> { co_return true; };
    ASSERT_TRUE(m_store.startScheduledCheck(QueuedCheck{Uuid::random(), m_monitor, 1, 1000}, claimed, {}));
    advanceUntil([&] { return !m_reader.calls.empty(); });
    ASSERT_TRUE(m_store.isBusy());
    EXPECT_TRUE(editable());
    QTest::keyClicks(name, QStringLiteral("!"));
    EXPECT_EQ(m_draft->name(), "Prices!");
    settle();
    EXPECT_TRUE(editable());

    // A test of the monitor's own steps locks them until it ends.
    m_reader.answersAfter.reset();
    // Forgets the scheduled check's read; otherwise the wait below would be satisfied at once by
    // that old call, before the test had begun to read.
    m_reader.calls.clear();
    m_store.startExecution(m_monitor, StepsExecutionMode::testStep(step(session, 1)->id()));
    advanceUntil([&] { return !m_reader.calls.empty(); });
    EXPECT_FALSE(editable());
    m_store.cancelExecution(m_monitor);
    settle();
    EXPECT_TRUE(editable());
}

} // namespace
} // namespace tavlen::ui
