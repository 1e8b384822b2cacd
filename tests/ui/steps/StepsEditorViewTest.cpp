/*
 * Runs the Steps tab as a live widget over the steps store and its database and checks what the
 * user would see: loading, unavailable or the diagram, the two warning banners, the reload
 * question and the enabled state of controls. A test first arranges the world through SQL, a
 * delayed read, a setter on the session or m_browser, then acts, and waits where the work is
 * asynchronous. Calling loadSaved before open gives the tab its draft at once; without it a test
 * watches the load itself.
 */
#include "StepsEditorView.h"

#include "Accessibility.h"
#include "ContentUnavailableView.h"
#include "KitColors.h"
#include "LoadingIndicator.h"
#include "MonitorChangesDraft.h"
#include "MonitorWorkspace.h"
#include "QtText.h"
#include "SQLiteMonitorRepository.h"
#include "ScriptedMonitorRepository.h"
#include "StepsCardView.h"
#include "StepsDiagramView.h"
#include "StepsEditorText.h"
#include "StepsOpenPageCard.h"
#include "StepsStoreWorld.h"
#include "StepsTestControl.h"
#include "StepsWarningBanner.h"
#include "TavlenButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace tavlen::ui::test {
namespace {

using Content = StepsEditorPresentation::Content;

// The Steps tab of the world's monitor, without a workspace, over the real steps store.
class StepsEditorViewTest : public tavlen::test::StepsStoreWorld
{
protected:
    void open()
    {
        view = std::make_unique<StepsEditorView>(m_monitor, m_store, nullptr);
        view->resize(700, 800);
        // The view must be shown, as isVisible on a child is true only while all its ancestors are
        // visible.
        view->show();
    }

    Content content() const { return view->presentation().content; }

    StepsWarningBanner* storageBanner() const
    {
        // Finds a hidden banner too, as findChild does not look at visibility.
        return view->findChild<StepsWarningBanner*>(QStringLiteral("steps-storage-banner"));
    }

    QMessageBox* alert() const { return view->findChild<QMessageBox*>(); }

    std::unique_ptr<StepsEditorView> view;
};

TEST_F(StepsEditorViewTest, firstOpen_showsLoadingUntilTheStepsAreLoaded)
{
    store(document({{tavlen::test::numberField("Price")}}));
    // Set before open(), so that the read is still pending when the loading state is checked.
    m_repository.readDelay = std::chrono::seconds(1);
    open();
    EXPECT_EQ(content(), Content::loading);
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("steps-loading"))->isVisible());
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("steps-loading"))->findChild<LoadingIndicator*>(), nullptr)
        << "the one loading look of the application";

    advanceUntil([&] { return content() == Content::diagram; });
    ASSERT_NE(view->diagram(), nullptr);
    EXPECT_TRUE(view->diagram()->isVisible());
    EXPECT_TRUE(view->diagram()->isEnabled());
    EXPECT_EQ(m_repository.savedStepsReads, 1);
}

TEST_F(StepsEditorViewTest, failedLoad_isUnavailableAndRetryKeepsThePlaceholderWhileItRuns)
{
    // Without its row the monitor cannot be loaded, so the store itself reports the missing
    // monitor; no error is scripted.
    execute("DELETE FROM monitors WHERE id = '" + m_monitor.lowercaseString() + "'");
    open();
    advanceUntil([&] { return content() == Content::unavailable; });
    auto* placeholder = view->findChild<ContentUnavailableView*>(QStringLiteral("steps-unavailable"));
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_EQ(placeholder->title(), text::stepsUnavailable());
    EXPECT_EQ(placeholder->description(), toQString(MonitorStoreError::missingMonitor().errorDescription()));

    // The first load has already failed. The delay now holds the retry open long enough to see the
    // button disabled.
    m_repository.readDelay = std::chrono::seconds(1);
    auto* retry = view->findChild<TavlenButton*>(QStringLiteral("steps-retry-load"));
    ASSERT_TRUE(retry->isEnabled());
    QTest::mouseClick(retry, Qt::LeftButton);
    // The click may return before loading starts, so the start is awaited first; otherwise the
    // wait for the end below could pass at once.
    advanceUntil([&] { return state().session(m_monitor)->isLoading(); });
    EXPECT_EQ(content(), Content::unavailable);
    EXPECT_FALSE(retry->isEnabled());

    advanceUntil([&] { return !state().session(m_monitor)->isLoading(); });
    EXPECT_EQ(content(), Content::unavailable);
    EXPECT_TRUE(retry->isEnabled());
    EXPECT_EQ(m_repository.savedStepsReads, 2);
}

TEST_F(StepsEditorViewTest, storageErrors_offerTheirButtonAndLockTheDiagramWhenInDoubt)
{
    const auto session = loadSaved();
    open();
    ASSERT_EQ(content(), Content::diagram);
    EXPECT_FALSE(storageBanner()->isVisible());

    struct Row
    {
        const char* name;
        std::optional<MonitorStoreError> error;
        bool needsReconciliation;
        QString button;
        bool diagramEnabled;
    };

    const Row rows[] = {
        {"validation keeps the steps editable",
         MonitorStoreError::validation("Enter a URL."),
         false,
         text::retrySave(),
         true},
        {"a stale edit offers the reload", MonitorStoreError::staleEdit(), false, text::reloadSavedSteps(), false},
        {"reconciling offers the storage retry", MonitorStoreError::storage(), true, text::retryStorage(), false},
        {"reconciling without an error still offers it", std::nullopt, true, text::retryStorage(), false},
    };
    // All rows use the one session and view. Each sets both values, so nothing of the row before
    // is left over, and the banner is read right after the setters, with no turn of the event loop
    // between.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        session->setError(row.error);
        session->setNeedsReconciliation(row.needsReconciliation);
        ASSERT_TRUE(storageBanner()->isVisible());
        EXPECT_EQ(storageBanner()->button()->text(), row.button);
        EXPECT_TRUE(storageBanner()->button()->isEnabled());
        EXPECT_EQ(view->diagram()->isEnabled(), row.diagramEnabled);
        if (row.error) {
            EXPECT_EQ(storageBanner()->message(), toQString(row.error->errorDescription()));
        }
    }

    // The storage retry of a session in doubt reloads the saved steps, which settles it.
    const int reads = m_repository.savedStepsReads;
    // The last row left the session reconciling without an error, so this button is the storage
    // retry.
    QTest::mouseClick(storageBanner()->button(), Qt::LeftButton);
    // A session not loading is also the state before the retry begins, so the count of reads must
    // rise as well.
    advanceUntil([&] { return m_repository.savedStepsReads > reads && !session->isLoading(); });
    EXPECT_FALSE(session->needsReconciliation());
    EXPECT_FALSE(storageBanner()->isVisible());
    EXPECT_TRUE(view->diagram()->isEnabled());
}

TEST_F(StepsEditorViewTest, reloadAlert_cancelKeepsTheEditsAndDiscardReloadsTheSavedSteps)
{
    const auto session = loadSaved();
    open();
    // An unsaved edit is what the reload would lose, and the stale edit below gives the banner its
    // reload button.
    readSettings(session).setTimeoutText("90");
    ASSERT_TRUE(session->hasUnsavedChanges());
    session->setError(MonitorStoreError::staleEdit());

    QTest::mouseClick(storageBanner()->button(), Qt::LeftButton);
    ASSERT_TRUE(view->confirmsReload());
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->text(), text::reloadSavedStepsQuestion());
    EXPECT_EQ(alert()->informativeText(), text::reloadMessage());
    // Escape answers as a cancel: the edit and the error both stay, so the banner can ask again.
    QTest::keyClick(alert(), Qt::Key_Escape);
    EXPECT_FALSE(view->confirmsReload());
    EXPECT_TRUE(session->hasUnsavedChanges());
    EXPECT_EQ(session->error(), MonitorStoreError::staleEdit());

    QTest::mouseClick(storageBanner()->button(), Qt::LeftButton);
    ASSERT_NE(alert(), nullptr);
    QAbstractButton* discard = nullptr;
    for (QAbstractButton* button : alert()->buttons()) {
        if (button->text() == text::discardAndReload()) {
            discard = button;
        }
    }
    ASSERT_NE(discard, nullptr);
    const auto draft = session->draft();
    discard->click();
    // The reload replaces the session's draft, so a draft other than the remembered one shows that
    // it went through.
    advanceUntil([&] { return session->draft() != draft && !session->isLoading(); });
    EXPECT_FALSE(session->hasUnsavedChanges());
    EXPECT_EQ(session->error(), std::nullopt);
    EXPECT_FALSE(view->confirmsReload());
    EXPECT_FALSE(storageBanner()->isVisible());
}

TEST_F(StepsEditorViewTest, whileTheWorkspaceSaves_everyControlOfTheTabIsDisabled)
{
    // Inserted and then deleted, so the id is well formed but its steps cannot be loaded, which
    // puts that tab on its retry button.
    const Uuid gone = insertMonitor("Gone");
    execute("DELETE FROM monitors WHERE id = '" + gone.lowercaseString() + "'");
    // Wraps a repository over the fixture's own database, adding the gate that can hold a save.
    const auto repository = std::make_shared<tavlen::test::ScriptedMonitorRepository>(
        std::make_shared<SQLiteMonitorRepository>(m_database, m_clock));
    // The aliasing constructor with an empty owner makes a pointer that does not own m_store and
    // will not delete it. The store belongs to the fixture and so outlives this workspace, which
    // is local to the test.
    MonitorWorkspace workspace(repository, std::shared_ptr<WorkspaceStepsStore>(std::shared_ptr<void>(), &m_store));
    workspace.load();
    ASSERT_TRUE(tavlen::test::waitUntil(
        [&] { return workspace.loadState().kind() == WorkspaceLoadState::Kind::ready && !workspace.isBusy(); }));

    // The tab of a monitor with its steps shown, and the tab of a monitor that no longer exists.
    const auto session = loadSaved();
    // Declared after the workspace they are given, so both tabs are destroyed before it.
    StepsEditorView steps(m_monitor, m_store, &workspace, nullptr);
    StepsEditorView unavailable(gone, m_store, &workspace, nullptr);
    for (StepsEditorView* tab : {&steps, &unavailable}) {
        tab->resize(700, 800);
        tab->show();
    }
    advanceUntil([&] { return unavailable.presentation().content == Content::unavailable; });
    ASSERT_NE(steps.diagram(), nullptr);
    ui::StepsCardView* page = steps.diagram()->card(session->draft()->steps().front()->id());
    ui::StepsCardView* read = steps.diagram()->card(session->draft()->steps().back()->id());
    // One control for each place the lock has to reach: the test button and URL field of the page,
    // the test and delete buttons of a read, and the retry of the tab without steps.
    const QWidget* controls[] = {
        page->testControl()->button(),
        page->openPageCard()->urlField(),
        read->testControl()->button(),
        steps.findChild<TavlenButton*>(itemIdentifier(QStringLiteral("steps-delete-"), read->step()->id())),
        unavailable.findChild<TavlenButton*>(QStringLiteral("steps-retry-load")),
    };
    // They must start enabled, or finding them disabled during the save would prove nothing.
    for (const QWidget* control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(control->isEnabled());
    }

    // A rename of the first monitor holds the workspace busy until its write answers.
    workspace.changeDraft(m_monitor)->setName("Prices EU");
    // Closed before the save starts, so the write cannot answer until the test opens it.
    repository->saveGate.close();
    auto saving = workspace.saveChanges(m_monitor);
    ASSERT_TRUE(workspace.isBusy());
    for (const QWidget* control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_FALSE(control->isEnabled());
    }
    const int reads = m_repository.savedStepsReads;
    // Clicks on the disabled buttons must have no effect: neither another read of the steps nor an
    // execution may begin.
    QTest::mouseClick(unavailable.findChild<TavlenButton*>(QStringLiteral("steps-retry-load")), Qt::LeftButton);
    QTest::mouseClick(read->testControl()->button(), Qt::LeftButton);
    EXPECT_EQ(m_repository.savedStepsReads, reads);
    EXPECT_FALSE(m_store.isBusy());

    // Opened before the save is awaited, as the save cannot finish behind a closed gate.
    repository->saveGate.open();
    EXPECT_TRUE(run(std::move(saving)));
    EXPECT_FALSE(workspace.isBusy());
    for (const QWidget* control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(control->isEnabled());
    }
}

TEST_F(StepsEditorViewTest, theStepCardsFollowChrome_connectingGoingAndItsStatus)
{
    const auto session = loadSaved();
    open();
    ASSERT_NE(view->diagram(), nullptr);
    ui::StepsCardView* page = view->diagram()->card(session->draft()->steps().front()->id());
    ui::StepsCardView* read = view->diagram()->card(session->draft()->steps().back()->id());
    ASSERT_TRUE(page && read);
    const TavlenButton* pagePlay = page->testControl()->button();
    const TavlenButton* readPlay = read->testControl()->button();
    const auto* status = page->openPageCard()->findChild<QLabel*>(QStringLiteral("steps-capture-status"));
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(pagePlay->isEnabled());
    ASSERT_FALSE(status->isVisible());

    // Rows run in order against the same cards, each a change from the state before it. The middle
    // ones separate two conditions: being connected is not enough, and the cards open up only once
    // Chrome is also idle.
    const struct
    {
        const char* name;
        bool connected;
        bool idle;
        const char* state;
        std::optional<QString> reason;
    } rows[] = {
        {"Chrome goes",
         false,
         false,
         "Waiting for Chrome...",
         u"Waiting for Chrome... Click the Chrome button in the toolbar to connect."_qs},
        {"Chrome connects, its status not known yet",
         true,
         false,
         "Connected to Chrome",
         u"Chrome is busy or waiting for cleanup. Try again when it is idle."_qs},
        {"Chrome is idle", true, true, "Connected to Chrome", std::nullopt},
        {"Chrome goes again",
         false,
         false,
         "Waiting for Chrome...",
         u"Waiting for Chrome... Click the Chrome button in the toolbar to connect."_qs},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_browser.connected = row.connected;
        m_browser.idle = row.idle;
        m_browser.state = row.state;
        // Sent after all three values are set, so that what it triggers sees them together.
        m_browser.notifyChanged();
        // Told at the next turn of the event loop, with nothing else changing.
        EXPECT_TRUE(tavlen::test::waitUntil(
            [&] { return pagePlay->isEnabled() == !row.reason && status->text() == row.reason.value_or(QString()); }));
        EXPECT_EQ(readPlay->isEnabled(), !row.reason);
        EXPECT_EQ(status->isVisible(), row.reason.has_value());
        if (row.reason) {
            EXPECT_EQ(status->text(), *row.reason);
            EXPECT_EQ(pagePlay->toolTip(), *row.reason);
            EXPECT_EQ(readPlay->toolTip(), *row.reason);
        }
    }
}

TEST_F(StepsEditorViewTest, anUnstoredResult_showsItsBannerAboveTheStorageBannerUntilTheRetryStoresIt)
{
    const auto session = loadSaved();
    open();
    auto* results = view->findChild<StepsWarningBanner*>(QStringLiteral("steps-result-banner"));
    ASSERT_NE(results, nullptr);
    EXPECT_FALSE(results->isVisible());

    // The trigger makes SQLite abort each insert of a check while the rest of the database keeps
    // working, so the execution ends with a result that cannot be stored.
    execute("CREATE TRIGGER refuse BEFORE INSERT ON monitor_checks BEGIN SELECT RAISE(ABORT, 'refused'); END");
    m_store.startExecution(m_monitor, StepsExecutionMode::manualCheck());
    settle();
    ASSERT_TRUE(m_store.results().resultStorageErrors().contains(m_monitor));
    ASSERT_TRUE(results->isVisible());
    // The literal wording is checked beside the composed one, so a change to the shared prefix
    // text does not pass unnoticed.
    EXPECT_TRUE(results->message().startsWith(QStringLiteral("Results have not been stored. ")));
    EXPECT_EQ(results->message(),
              text::resultsNotStoredPrefix() +
                  toQString(m_store.results().resultStorageErrors().at(m_monitor).errorDescription()));
    EXPECT_EQ(results->button()->text(), QStringLiteral("Retry saving results"));
    for (const QLabel* label : results->findChildren<QLabel*>()) {
        // The message and its symbol in the error colour, as the same error reads in every view.
        const QColor red = kitColor(KitColor::red, results->palette());
        if (label->pixmap().isNull()) {
            EXPECT_EQ(label->palette().color(QPalette::WindowText), red);
        } else {
            const QImage symbol = label->pixmap().toImage();
            bool inked = false;
            for (int y = 0; y < symbol.height() && !inked; ++y) {
                for (int x = 0; x < symbol.width() && !inked; ++x) {
                    const QColor pixel = symbol.pixelColor(x, y);
                    // One opaque pixel of exactly this red is enough: smoothed edges are partly
                    // transparent or blended and would not match.
                    inked = pixel.alpha() == 255 && pixel.rgb() == red.rgb();
                }
            }
            EXPECT_TRUE(inked) << "the triangle is drawn in the error colour";
        }
    }
    EXPECT_TRUE(results->button()->isEnabled());
    EXPECT_TRUE(view->diagram()->isEnabled());

    // With a storage error of the session too, both show, the result banner first.
    session->setError(MonitorStoreError::staleEdit());
    ASSERT_TRUE(storageBanner()->isVisible());
    EXPECT_LT(results->y(), storageBanner()->y());
    EXPECT_LT(storageBanner()->y(), view->diagram()->y());
    session->setError(std::nullopt);

    // While an execution runs the retry is not offered; afterwards it stores the result and the banner goes.
    m_reader.hold = true;
    m_store.startExecution(m_monitor, StepsExecutionMode::testStep(step(session, 1)->id()));
    // Waiting for a call to the reader makes sure that the execution is really under way, not just
    // requested.
    advanceUntil([&] { return !m_reader.calls.empty() && m_store.isBusy(); });
    EXPECT_FALSE(results->button()->isEnabled());
    m_store.cancelExecution(m_monitor);
    settle();
    ASSERT_TRUE(results->button()->isEnabled());

    // Inserts must work again before the click, or the retry would be refused as well.
    execute("DROP TRIGGER refuse");
    QTest::mouseClick(results->button(), Qt::LeftButton);
    advanceUntil([&] { return !m_store.results().resultStorageErrors().contains(m_monitor) && !m_store.isBusy(); });
    EXPECT_FALSE(results->isVisible());
    // The single row is the manual check, stored once; the cancelled test step added none.
    EXPECT_EQ(count("monitor_checks"), 1);
}

} // namespace
} // namespace tavlen::ui::test
