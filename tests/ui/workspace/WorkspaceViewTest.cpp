/*
 * Drives the workspace window through clicks, keys, drops and alert buttons, over the fixture's
 * real workspace, navigation and store, and compares what the widgets show with the workspace
 * state and the database rows. Much of the work ends after the call that starts it, so the tests
 * wait for a condition before they compare. Failures are provoked in the database itself, by
 * renaming a table or adding a trigger, and undone the same way where a retry must succeed. The
 * order of loading, showing and breaking things is part of each test, since it decides which state
 * the window starts from.
 */
#include "AppearanceFollowing.h"
#include "ContentUnavailableView.h"
#include "ElidedLabel.h"
#include "KitColors.h"
#include "LoadingIndicator.h"
#include "MonitorChangesDraft.h"
#include "MonitorDetailHeader.h"
#include "MonitorDetailView.h"
#include "MonitorEditorView.h"
#include "MonitorScheduleIndicator.h"
#include "MonitorScheduler.h"
#include "SQLiteScheduleRepository.h"
#include "StepsExecutionMode.h"
#include "TaskHandle.h"
#include "TavlenButton.h"
#include "WorkspaceBanner.h"
#include "WorkspaceViewFixture.h"

#include <QLabel>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace tavlen::ui::test {
namespace {

// Adds the gestures on the sidebar list and the readers of stored order and drawn colour that the
// tests share. The helpers use m_view, so showView must have run first, except for storedOrder and
// orderText, which need no window, and inkOf, which takes its widget.
class WorkspaceViewTest : public WorkspaceViewFixture
{
protected:
    MonitorSidebarRow* row(int index) const { return m_view->list()->row(index); }

    // Sends a real mouse click to the middle of the row, so selection takes the same path as in
    // use. It does not wait: where unsaved changes raise a question, the selection changes only
    // after the answer.
    void click(int index)
    {
        MonitorSidebarRow* target = row(index);
        ASSERT_TRUE(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() / 2));
    }

    // A drop of the data on the list, at the point of the list that gives the insertion offset. (The offscreen
    // platform runs no drag, and Qt delivers drop events only to the target of a real one.)
    void drop(const QMimeData& data, int offset)
    {
        // Below the row count the point lies 2 pixels under the top of the row at the offset,
        // which means before it. At the row count it lies 2 pixels above the bottom of the last
        // row, which means after it. With three rows, offset 1 aims at the top of row 1 and offset
        // 3 at the bottom of row 2. The list must not be empty.
        MonitorSidebarList* list = m_view->list();
        const QRect rect = list->visualItemRect(list->item(std::min(offset, list->count() - 1)));
        const QPoint point(rect.center().x(), offset < list->count() ? rect.top() + 2 : rect.bottom() - 2);
        const std::size_t destination = list->insertionOffset(point);
        // Proves that the point really maps to the offset before anything is dropped. Otherwise a
        // refused drop and a drop at the wrong place could look alike to the caller.
        ASSERT_EQ(destination, static_cast<std::size_t>(offset));
        list->dropMonitor(data, destination);
    }

    // The colour of the first fully opaque pixel of the first picture in the widget.
    static QColor inkOf(const QWidget& widget)
    {
        // The widget must have a label that holds a picture. Pixels that are partly transparent
        // are skipped, as smoothed edges would not give the pure ink colour; a picture without an
        // opaque pixel gives an invalid colour.
        const QImage image = widget.findChild<QLabel*>()->pixmap().toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).alpha() == 255) {
                    return image.pixelColor(x, y);
                }
            }
        }
        return {};
    }

    std::string storedOrder() { return queryText("SELECT monitor_order_json FROM app_settings WHERE id = 1"); }

    // Builds the order as the settings row holds it, character for character: lowercase ids in
    // quotes, with commas and no spaces. The text is longer than the opening bracket from the
    // second id on, which is when the comma is added, so ids a and b give ["a","b"].
    static std::string orderText(const std::vector<Uuid>& ids)
    {
        std::string text = "[";
        for (const Uuid& id : ids) {
            text += (text.size() > 1 ? ",\"" : "\"") + id.lowercaseString() + "\"";
        }
        return text + "]";
    }

    // Waits until the detail exists and says it is presented. If that never happens the
    // expectation fails but the test goes on, and the result may be null.
    MonitorDetailView* presentedDetail()
    {
        EXPECT_TRUE(waitUntil([this] { return m_view->detailView() && m_view->detailView()->isPresented(); }));
        return m_view->detailView();
    }
};

TEST_F(WorkspaceViewTest, theDetailColumnShowsLoadingThenThePlaceholderFittingTheList)
{
    // Removes the monitor the fixture starts with, so that the load below ends with an empty list.
    execute("DELETE FROM monitors");
    // Shown before the first load on purpose: this is the only point where the loading state can
    // be seen.
    showView();
    EXPECT_TRUE(find<QWidget>("workspace-loading")->isVisible());
    EXPECT_NE(find<QWidget>("workspace-loading")->findChild<LoadingIndicator*>(), nullptr)
        << "the one loading look of the application";
    EXPECT_FALSE(m_view->placeholder()) << "no placeholder while loading";
    EXPECT_FALSE(find<QWidget>("workspace-new-monitor")->isEnabled());

    loadWorkspace();
    EXPECT_FALSE(find<QWidget>("workspace-loading")->isVisible());
    ASSERT_TRUE(m_view->placeholder());
    EXPECT_EQ(m_view->placeholder()->title(), QStringLiteral("No monitors yet"));
    EXPECT_TRUE(find<QWidget>("workspace-create-monitor")->isEnabled());

    insertMonitor("Prices");
    loadWorkspace();
    // Clears the selection so that the column has monitors to offer but none to show. The title
    // must then differ from the one for an empty list.
    m_workspace.select(std::nullopt);
    ASSERT_TRUE(waitUntil([this] { return !m_workspace.selection() && m_view->placeholder(); }));
    EXPECT_EQ(m_view->placeholder()->title(), QStringLiteral("Select a monitor"));

    // The button sits in the placeholder and opens the editor in the workspace at once, while the
    // sheet itself may appear later and is waited for.
    QTest::mouseClick(find<QWidget>("workspace-create-monitor"), Qt::LeftButton);
    ASSERT_TRUE(m_workspace.editor());
    EXPECT_TRUE(waitUntil([this] { return m_view->findChild<MonitorEditorView*>() != nullptr; }));
    EXPECT_FALSE(find<QWidget>("workspace-create-monitor")->isEnabled()) << "nothing starts while the sheet is open";
    EXPECT_FALSE(find<QWidget>("workspace-new-monitor")->isEnabled());
}

TEST_F(WorkspaceViewTest, aFailedLoadShowsItsSentenceAndRetryLoadsAgain)
{
    // With its table renamed the load cannot read the monitors and fails, while the row itself is
    // kept for the retry.
    execute("ALTER TABLE monitors RENAME TO hidden_monitors");
    loadWorkspace();
    ASSERT_EQ(m_workspace.loadState().kind(), WorkspaceLoadState::Kind::failed);
    showView();
    EXPECT_TRUE(find<QWidget>("workspace-failure")->isVisible());
    EXPECT_EQ(find<QLabel>("workspace-failure-message")->text().toStdString(),
              m_workspace.loadState().error()->errorDescription());
    EXPECT_FALSE(m_view->placeholder());

    // The table has to be back before the click, or the retry would fail like the first load.
    execute("ALTER TABLE hidden_monitors RENAME TO monitors");
    QTest::mouseClick(find<QWidget>("workspace-retry-load"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return m_workspace.loadState().isReady() && !m_workspace.isBusy(); }));
    EXPECT_FALSE(find<QWidget>("workspace-failure")->isVisible());
    EXPECT_EQ(m_view->list()->count(), 1);
}

TEST_F(WorkspaceViewTest, choosingAnotherMonitorWithUnsavedChangesAsksAndCancelKeepsTheListOnTheOldOne)
{
    const Uuid other = insertMonitor("Weather", 2000);
    loadWorkspace();
    showView();
    click(0);
    ASSERT_TRUE(waitUntil([this] { return m_workspace.selection() == m_monitor; }));
    EXPECT_EQ(m_view->list()->currentRow(), 0);
    // An unsaved name is enough to make leaving this monitor ask first.
    m_workspace.changeDraft(m_monitor)->setName("Prices today");

    click(1);
    ASSERT_TRUE(waitUntil([this] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->text(), QStringLiteral("Save changes to this monitor?"));
    // The closing quote right after Prices shows that the question uses the saved name and not the
    // draft's "Prices today".
    EXPECT_TRUE(alert()->informativeText().contains(QStringLiteral("\u201cPrices\u201d")));
    EXPECT_EQ(m_view->list()->currentRow(), 0) << "the list waits for the answer";
    EXPECT_EQ(m_workspace.selection(), m_monitor);

    press(alert(), QStringLiteral("Cancel"));
    // Cancelling ends the navigation a little later than the press, and only then is it certain
    // that the selection was left alone.
    ASSERT_TRUE(waitUntil([this] { return !m_navigation.isBusy(); }));
    EXPECT_EQ(m_workspace.selection(), m_monitor);
    EXPECT_EQ(m_view->list()->currentRow(), 0);
    EXPECT_EQ(m_view->detailView()->monitor().id, m_monitor);
    // A selected row takes the highlighted text colour as its own text colour. Row 1 is compared
    // as well, since a list that drew both rows as selected would pass the first check.
    const QPalette shown = row(0)->palette();
    EXPECT_EQ(shown.color(QPalette::WindowText), shown.color(QPalette::HighlightedText)) << "drawn as selected";
    EXPECT_NE(row(1)->palette().color(QPalette::WindowText), shown.color(QPalette::HighlightedText));
    // Reads the drawn pixels, because a picture made earlier does not change by itself when the
    // palette of its row does.
    EXPECT_EQ(inkOf(*row(0)->findChild<MonitorScheduleIndicator*>()), shown.color(QPalette::HighlightedText))
        << "the symbols follow";
    EXPECT_EQ(inkOf(*row(1)->findChild<MonitorScheduleIndicator*>()), row(1)->palette().color(QPalette::WindowText));

    QTest::keyClick(m_view->list(), Qt::Key_Down); // the keyboard asks the same question
    ASSERT_TRUE(waitUntil([this] { return alert() != nullptr; }));
    press(alert(), QStringLiteral("Discard"));
    ASSERT_TRUE(waitUntil([&] { return m_workspace.selection() == other && m_view->detailView(); }));
    EXPECT_EQ(m_view->list()->currentRow(), 1);
    EXPECT_EQ(m_view->detailView()->monitor().id, other);
    // The draft is back at the saved name, so discarding dropped the edit and not just the
    // question.
    EXPECT_EQ(m_workspace.changeDraft(m_monitor)->name(), "Prices") << "discarded";
}

// The window goes while it asks (the session ends, Tavlen quits): the question is cancelled, and the changes stay.
TEST_F(WorkspaceViewTest, theViewGoneWhileItAsksAboutUnsavedChanges_cancelsTheQuestionAndKeepsTheChanges)
{
    insertMonitor("Weather", 2000);
    loadWorkspace();
    showView();
    click(0);
    ASSERT_TRUE(waitUntil([this] { return m_workspace.selection() == m_monitor; }));
    m_workspace.changeDraft(m_monitor)->setName("Prices today");
    click(1);
    ASSERT_TRUE(waitUntil([this] { return alert() != nullptr; }));

    // Deletes the window with the alert still open. The pointer becomes null by itself, so the
    // fixture's own delete at the end does nothing.
    delete m_view.data();

    ASSERT_TRUE(waitUntil([this] { return !m_navigation.isBusy(); }));
    EXPECT_EQ(m_workspace.selection(), m_monitor);
    EXPECT_EQ(m_workspace.changeDraft(m_monitor)->name(), "Prices today");
}

TEST_F(WorkspaceViewTest, droppingADraggedRowStoresTheNewOrderAndRefusedDropsChangeNothing)
{
    const Uuid b = insertMonitor("B", 2000);
    const Uuid c = insertMonitor("C", 3000);
    loadWorkspace();
    showView();
    const Uuid a = m_monitor;
    ASSERT_EQ(listedIDs(), (std::vector{a, b, c}));

    // Offsets count the gaps of the list before the move: 2 is the gap between b and c, so a, b, c
    // becomes b, a, c.
    drop(*row(0)->makeDragData(), 2);
    // Not being busy is not enough, as the move may not have started yet when the drop returns.
    // The changed front shows that it took place.
    ASSERT_TRUE(waitUntil([this] { return !m_workspace.isBusy() && listedIDs().front() != m_monitor; }));
    EXPECT_EQ(listedIDs(), (std::vector{b, a, c}));
    EXPECT_EQ(storedOrder(), orderText({b, a, c}));
    EXPECT_EQ(row(1)->monitor().id, a) << "the rows follow";

    // The dragged id is read whatever its case. Here c goes to offset 0, which turns b, a, c into
    // c, b, a.
    QMimeData upper;
    upper.setText(QString::fromStdString(c.uppercaseString()));
    drop(upper, 0);
    ASSERT_TRUE(waitUntil([&] { return !m_workspace.isBusy() && listedIDs() == std::vector{c, b, a}; }));
    EXPECT_EQ(storedOrder(), orderText({c, b, a}));

    // Onto its own place, just after itself, a stranger's id, two items, a list changed before the text arrived.
    drop(*row(1)->makeDragData(), 1);
    // Row 1 already lies between gaps 1 and 2, so a drop at either leaves the order as it is.
    drop(*row(1)->makeDragData(), 2);
    QMimeData stranger;
    stranger.setText(QString::fromStdString(Uuid::random().lowercaseString()));
    drop(stranger, 0);
    QMimeData twoItems;
    // The text alone would be a valid id from the list, so it is the number of items that must get
    // this drop refused.
    twoItems.setUrls({QUrl(QStringLiteral("file:///a")), QUrl(QStringLiteral("file:///b"))});
    twoItems.setText(QString::fromStdString(a.lowercaseString()));
    drop(twoItems, 0);
    const std::unique_ptr<QMimeData> raced = row(2)->makeDragData();
    // The row dragged is a, at index 2, and its drop has not been carried out when the next line
    // changes the list under it.
    drop(*raced, 0);
    m_workspace.moveMonitors({0}, 2); // lands before the drop's text is read
    ASSERT_TRUE(waitUntil([this] { return !m_workspace.isBusy(); }));
    // Gives work still pending from the drops a chance to run; without this a late move could come
    // after the comparison and go unseen.
    flushDeferredDeletes();
    QCoreApplication::processEvents();
    // Starting from c, b, a, moving index 0 to gap 2 gives b, c, a. This is the effect of the
    // direct move alone: had the raced drop counted too, a would not be last.
    EXPECT_EQ(listedIDs(), (std::vector{b, c, a}));
    EXPECT_EQ(storedOrder(), orderText({b, c, a}));

    // A row still hands out drag data in these states, but without text, so there is no id for a
    // list to accept. The text returns once both the editor and the question are gone.
    m_workspace.beginNewMonitor();
    EXPECT_FALSE(row(0)->makeDragData()->hasText()) << "nothing droppable while the sheet is open";
    m_workspace.setEditor(nullptr);
    m_store.setIsNavigating(true);
    EXPECT_FALSE(row(0)->makeDragData()->hasText()) << "nor while a leave question runs";
    m_store.setIsNavigating(false);
    EXPECT_TRUE(row(0)->makeDragData()->hasText());
}

TEST_F(WorkspaceViewTest, deletingTheSelectedMonitorWhileItsCheckRunsCancelsItAndEmptiesTheWindow)
{
    loadSaved();
    loadWorkspace();
    showView();
    click(0);
    // Only the wait matters here: the detail is fully shown before the check starts, so the
    // deletion has a presented page to take down.
    presentedDetail();
    // Holds the check at its capture, so that it is still running when the deletion is confirmed.
    // Without it the check could end first and nothing would be left to cancel.
    m_browser.holdCapture = true;
    m_store.startExecution(m_monitor, StepsExecutionMode::manualCheck());
    advanceUntil([this] { return state().activeMonitorID() == m_monitor; });

    m_workspace.setDeletionCandidate(m_workspace.monitors().front());
    ASSERT_TRUE(waitUntil([this] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->text(), QStringLiteral("Delete \u201cPrices\u201d?"));
    press(alert(), QStringLiteral("Delete"));
    // Waits for the list to be empty and for the workspace to be idle, so the checks below see the
    // end of the deletion and not a step of it.
    advanceUntil([this] { return m_workspace.monitors().empty() && !m_workspace.isBusy(); });

    EXPECT_FALSE(state().activeMonitorID());
    EXPECT_EQ(count("monitors"), 0);
    EXPECT_EQ(m_view->list()->count(), 0);
    EXPECT_FALSE(m_view->detailView());
    ASSERT_TRUE(m_view->placeholder());
    EXPECT_EQ(m_view->placeholder()->title(), QStringLiteral("No monitors yet"));
}

TEST_F(WorkspaceViewTest, savedStepsOfAnotherMonitorRefreshItsRowWhileTheSelectionStays)
{
    const Uuid other = insertMonitor("Weather", 2000);
    loadSaved();
    // Gives the second monitor saved steps of its own, so that its row has a page to show before
    // the edit.
    store(document({{numberField("Temperature")}}), std::nullopt, other);
    loadWorkspace();
    showView();
    click(0);
    ASSERT_TRUE(waitUntil([this] { return row(1)->pageLabel()->text() == QStringLiteral("a.test"); }));
    EXPECT_EQ(row(1)->pageLabel()->toolTip(), QStringLiteral("a.test"));

    // Edits and saves the second monitor's steps while the first stays selected, so its row cannot
    // be refreshed by a change of selection.
    const auto session = load(other);
    // The capital letter and the path are there to be dropped: the row must show weather.example,
    // the lowercase host alone.
    pageSettings(session).setUrl("https://Weather.example/today");
    ASSERT_TRUE(save(other));
    ASSERT_TRUE(waitUntil([this] { return row(1)->pageLabel()->text() == QStringLiteral("weather.example"); }));
    EXPECT_EQ(m_workspace.selection(), m_monitor);
    EXPECT_EQ(m_view->detailView()->header()->domainLabel()->text(), QStringLiteral("a.test"));
}

TEST_F(WorkspaceViewTest, editFocusOfTheSelectedMonitorPicksTheTabAndTheTabCarriesOverToTheNextMonitor)
{
    const Uuid other = insertMonitor("Weather", 2000);
    loadWorkspace();
    showView();
    click(0);
    MonitorDetailView* detail = presentedDetail();
    EXPECT_EQ(detail->currentTab(), MonitorDetailTab::steps);

    m_workspace.focusMonitor(m_monitor, MonitorDetailTab::history);
    EXPECT_EQ(detail->currentTab(), MonitorDetailTab::history);
    // Changes the tab in the widget itself, so the next request for History repeats the earlier
    // one in monitor and tab but must still switch.
    detail->tabWidget()->setCurrentIndex(0); // the user goes back to Steps
    EXPECT_EQ(m_view->selectedTab(), MonitorDetailTab::steps);
    m_workspace.focusMonitor(m_monitor, MonitorDetailTab::history);
    EXPECT_EQ(detail->currentTab(), MonitorDetailTab::history) << "a repeated request is a new one";
    // A focus request naming a monitor that is not selected.
    writableState(m_workspace).setEditFocus(MonitorEditFocus{Uuid::random(), other, MonitorDetailTab::details});
    EXPECT_EQ(m_view->selectedTab(), MonitorDetailTab::history) << "another monitor's focus changes nothing";

    // The new detail must open on History, the tab last shown, and not on Steps, where the first
    // one began.
    click(1);
    ASSERT_TRUE(waitUntil([&] { return m_view->detailView() && m_view->detailView()->monitor().id == other; }));
    EXPECT_EQ(presentedDetail()->currentTab(), MonitorDetailTab::history);
}

TEST_F(WorkspaceViewTest, aFailedSummariesLoadShowsTheBannerAndUnknownUrlsUntilRetrySucceeds)
{
    // This monitor has no saved steps, so its row tells the two cases apart: URL unavailable while
    // the summaries fail, and No URL set once they load.
    const Uuid other = insertMonitor("Weather", 2000);
    loadSaved();
    loadWorkspace();
    showView();
    auto* banner = find<WorkspaceBanner>("workspace-sidebar-banner");
    EXPECT_FALSE(banner->isVisible());
    // The first domain has to be on screen before the table goes, as the test later expects a
    // known domain to survive the failed refresh.
    ASSERT_TRUE(waitUntil([this] { return row(0)->pageLabel()->text() == QStringLiteral("a.test"); }));

    // Only the steps table is hidden. The list of monitors stays readable, so the trouble shows in
    // the banner and not as a failed load.
    execute("ALTER TABLE monitor_steps RENAME TO hidden_steps");
    TaskHandle<void>([this](std::stop_token) { return m_workspace.refreshSidebarSummaries(); });
    ASSERT_TRUE(waitUntil([this] { return m_workspace.sidebarError().has_value(); }));
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text().toStdString(),
              "Sidebar information unavailable. " + m_workspace.sidebarError()->errorDescription());
    for (const QLabel* text : banner->findChildren<QLabel*>()) {
        EXPECT_EQ(text->palette().color(QPalette::WindowText), kitColor(KitColor::red, banner->palette()))
            << "a storage error reads in the error colour";
    }
    EXPECT_EQ(row(0)->pageLabel()->text(), QStringLiteral("a.test")) << "a known domain stays";
    EXPECT_EQ(m_view->list()->row(other)->pageLabel()->text(), QStringLiteral("URL unavailable"));
    EXPECT_EQ(m_view->list()->row(other)->pageLabel()->toolTip(), QStringLiteral("Save a URL in the Open page step."));

    // Restored before the click, so that the banner's button runs a refresh that can succeed and
    // the banner goes away.
    execute("ALTER TABLE hidden_steps RENAME TO monitor_steps");
    QTest::mouseClick(banner->button(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !banner->isVisible(); }));
    EXPECT_EQ(m_view->list()->row(other)->pageLabel()->text(), QStringLiteral("No URL set"));
}

TEST_F(WorkspaceViewTest, aReorderThatCannotBeStoredIsReportedUntilAcknowledged)
{
    insertMonitor("Weather", 2000);
    loadWorkspace();
    showView();
    // Refuses updates of the settings row, which holds the order. It is added after the load, so
    // the workspace is ready and only the write of the new order fails.
    execute("CREATE TRIGGER refuse_order BEFORE UPDATE ON app_settings BEGIN SELECT RAISE(ABORT, 'refused'); END");
    drop(*row(0)->makeDragData(), 2);
    ASSERT_TRUE(waitUntil([this] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->text(), QStringLiteral("Couldn\u2019t update the workspace"));
    EXPECT_EQ(alert()->informativeText().toStdString(), m_workspace.actionError()->errorDescription());
    press(alert(), QStringLiteral("OK"));
    // Pressing OK clears the error in the workspace at once, while the box may take a moment
    // longer to close and is waited for.
    EXPECT_FALSE(m_workspace.actionError());
    EXPECT_TRUE(waitUntil([this] { return alert() == nullptr; }));
}

TEST_F(WorkspaceViewTest, theDragPreviewIsTheRowOnARoundedCardOfItsLastMeasuredWidth)
{
    loadWorkspace();
    // This row is never shown or laid out, so it has no measured width and falls back to 200. The
    // card adds 20 to the width, which gives 220.
    MonitorSidebarRow unmeasured(m_workspace.monitors().front(), m_workspace, m_store, {});
    EXPECT_EQ(unmeasured.contentWidth(), 200);
    EXPECT_EQ(unmeasured.dragPreview().deviceIndependentSize().width(), 220);

    showView();
    MonitorSidebarRow* shown = row(0);
    EXPECT_EQ(shown->contentWidth(), shown->width());
    // Were the real width also 200, the size check below could not tell a measured row from the
    // fallback.
    EXPECT_NE(shown->width(), 200);
    const QPixmap preview = shown->dragPreview();
    // The card is 20 wider and 16 higher than the row, so a row of 260 by 44 gives a preview of
    // 280 by 60.
    ASSERT_EQ(preview.deviceIndependentSize().toSize(), QSize(shown->width() + 20, shown->height() + 16));
    const QImage image = preview.toImage();
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "a rounded corner";
    // The window colour of the list, not of a selected row, whose window is the selection's.
    EXPECT_EQ(image.pixelColor(3, image.height() / 2), m_view->list()->palette().color(QPalette::Window)) << "the card";

    // The selected row is dragged as it would look unselected on the card: the selection's text colour is for the
    // selection's background, which the card does not have.
    click(0);
    // No wait is needed: without unsaved changes the click selects the monitor before it returns.
    ASSERT_EQ(m_workspace.selection(), m_monitor);
    const QColor selectedText = shown->palette().color(QPalette::WindowText);
    ASSERT_EQ(selectedText, shown->palette().color(QPalette::HighlightedText)) << "the row shows its selection";
    const QImage selected = shown->dragPreview().toImage();
    const QColor text = m_view->list()->palette().color(QPalette::WindowText);
    EXPECT_TRUE(holdsColour(selected, text, 8)) << "the name in the primary colour";
    // Searches the full height but leaves out 20 pixels at the left and 40 at the right: in a
    // picture 300 wide, columns 20 to 259.
    EXPECT_FALSE(holdsColour(selected.copy(QRect(20, 0, selected.width() - 60, selected.height())), selectedText, 8))
        << "no text in the selection's colour";
    // Drawing the preview unselected must leave no trace on the row, which is still on screen and
    // still selected.
    EXPECT_EQ(shown->palette().color(QPalette::WindowText), selectedText) << "the row itself stays selected";
}

TEST_F(WorkspaceViewTest, retrySchedulingClearsTheErrorRunsAPassAndTheRowsShowItsSchedule)
{
    // Set before the load, so that the row already knows its schedule is enabled when it is first
    // drawn.
    execute("UPDATE monitors SET schedule_enabled = 1");
    SQLiteScheduleRepository schedules(m_database);
    MonitorSchedulerEnvironment environment;
    // The scheduler reads the fixture's clock and a fixed time zone, so its times do not depend on
    // the machine the test runs on.
    environment.time = &m_clock;
    environment.timeZone = [] { return std::string("America/New_York"); };
    environment.zoneFile = m_directory / "localtime";
    environment.watchClockAndWake = false;
    MonitorScheduler scheduler(
        schedules, m_store, [this] { return m_workspace.loadState().isReady(); }, std::move(environment));
    loadWorkspace();
    // The window is given the scheduler here, unlike in the other tests, and that is what its
    // banner and the rows' next check times come from.
    showView(&scheduler);
    auto* banner = find<WorkspaceBanner>("workspace-scheduling-banner");
    EXPECT_FALSE(banner->isVisible());
    // No pass has given this monitor a state yet, so the row can only say that the schedule is
    // enabled and not when it is due.
    EXPECT_EQ(row(0)->findChild<MonitorScheduleIndicator*>()->helpText(), QStringLiteral("Schedule enabled"));

    // Sets the error by hand, so the test needs no broken database and the pass after the retry
    // can succeed.
    scheduler.setError(MonitorStoreError::storage());
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text().toStdString(), "Scheduling paused. " + MonitorStoreError::storage().errorDescription());
    QTest::mouseClick(banner->button(), Qt::LeftButton);
    EXPECT_FALSE(scheduler.error());
    // The error is cleared at once, but the pass ends later. A state for the monitor in the
    // snapshot shows that it ran, and the row can then name the next check.
    ASSERT_TRUE(waitUntil([&] { return scheduler.snapshot().states.count(m_monitor) == 1; }));
    EXPECT_FALSE(banner->isVisible());
    EXPECT_TRUE(
        row(0)->findChild<MonitorScheduleIndicator*>()->helpText().startsWith(QStringLiteral("Next check at ")));
    delete m_view.data(); // before the scheduler it watches
}

} // namespace
} // namespace tavlen::ui::test
