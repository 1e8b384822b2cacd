// The History tab over the real history model, reading a real workspace file of 1,000 checks through the steps
// store.
#include "MonitorHistoryView.h"

#include "AlertPresenter.h"
#include "AppearanceFollowing.h"
#include "BoundedWait.h"
#include "ChartSnapshotReader.h"
#include "CheckDetails.h"
#include "CheckReadingsColumn.h"
#include "CheckRow.h"
#include "CheckUsageGrid.h"
#include "HistoryCheckList.h"
#include "MonitorCheckStore.h"
#include "MonitorHistory.h"
#include "NoCaptures.h"
#include "PaintedRegion.h"
#include "ReadingPill.h"
#include "SQLiteMonitorCheckRepository.h"
#include "SQLiteStepsRepository.h"
#include "StepsStore.h"
#include "WidgetTestEnvironment.h"
#include "WorkspaceFixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <stdexcept>

namespace tavlen::ui {
namespace {

using tavlen::test::waitUntil;

constexpr int storedChecks = 1000;
constexpr std::int64_t minute = 60'000;
constexpr std::int64_t newest = 1'700'000'000'000;

using tavlen::test::NoCaptures;

// Holds the workspace file's queue while it lives: every access queued meanwhile waits behind it, however soon the
// file would answer.
class QueueHold
{
public:
    explicit QueueHold(MonitorDatabase& database)
        : m_held(database.write([opened = m_opened.get_future().share()](SqliteConnection&) { opened.wait(); }))
    {}

    ~QueueHold()
    {
        m_opened.set_value();
        tavlen::test::waitBounded(std::move(m_held));
    }

    QueueHold(const QueueHold&) = delete;
    QueueHold& operator=(const QueueHold&) = delete;

private:
    std::promise<void> m_opened;
    QCoro::Task<void> m_held;
};

class MonitorHistoryViewTest : public tavlen::test::WorkspaceFixture
{
protected:
    // One check a minute, newest first: every 7th failed, every 11th cancelled, the others with 0 to 7 readings;
    // every 3rd with the usage of one Read step.
    MonitorHistoryViewTest()
    {
        StepsModelUsage asked;
        asked.model = "gpt-4o";
        asked.provider = ModelSelection::Provider::openAI;
        asked.requests = 1;
        asked.reportedTokenRequests = 1;
        asked.inputTokens = 1200;
        asked.outputTokens = 40;
        asked.inferenceSeconds = 1.25;
        MonitorCheckUsage usage;
        usage.steps.push_back({Uuid::random(), 2, asked});
        const std::string usageJSON = usage.storedText();

        struct Stored
        {
            Uuid id;
            std::int64_t start;
            std::optional<std::pair<std::string, std::string>> failure;
            bool hasUsage;
            int readings;
        };

        std::vector<Stored> rows;
        for (int i = 0; i < storedChecks; ++i) {
            Stored row{Uuid::random(), newest - i * minute, std::nullopt, i % 3 == 0, 0};
            if (i % 7 == 3) {
                row.failure = {"execution_failed", "The page did not load."};
            } else if (i % 11 == 5) {
                row.failure = {"cancelled", "Execution cancelled."};
            } else {
                row.readings = i % 8;
            }
            m_ids.push_back(row.id);
            rows.push_back(row);
        }
        const Uuid monitor = m_monitor;
        finish(m_database.write([rows, monitor, usageJSON](SqliteConnection& c) {
            SqliteStatement check(c, "INSERT INTO monitor_checks VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
            SqliteStatement reading(c, "INSERT INTO check_readings VALUES (?1, ?2, ?3, ?4, 'number', ?5, NULL)");
            for (const Stored& row : rows) {
                check.reset();
                check.bind(1, row.id.lowercaseString()).bind(2, monitor.lowercaseString());
                check.bind(3, row.start).bind(4, row.start + 1500);
                if (row.failure) {
                    check.bind(5, row.failure->first).bind(6, row.failure->second);
                } else {
                    check.bind(5, nullptr).bind(6, nullptr);
                }
                if (row.hasUsage) {
                    check.bind(7, usageJSON);
                } else {
                    check.bind(7, nullptr);
                }
                check.step();
                for (int r = 0; r < row.readings; ++r) {
                    reading.reset();
                    reading.bind(1, row.id.lowercaseString()).bind(2, r).bind(3, Uuid::random().lowercaseString());
                    reading.bind(4, "Field " + std::to_string(r)).bind(5, static_cast<double>(r));
                    reading.step();
                }
            }
        }));
    }

    ~MonitorHistoryViewTest() override
    {
        m_view.reset();
        finish(m_store.waitUntilIdle(true));
    }

    MonitorHistoryView& show(QSize size = QSize(900, 700))
    {
        m_view = std::make_unique<MonitorHistoryView>(m_store.results().checksRevision(), m_history);
        m_view->resize(size);
        m_view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        EXPECT_TRUE(waitUntil([&] { return m_history.hasLoaded() && !m_history.isRefreshing(); }));
        return *m_view;
    }

    HistoryCheckList& list() const { return *m_view->list(); }

    QScrollBar& scroll() const { return *list().verticalScrollBar(); }

    // The stored checks' ids, newest first.
    std::vector<Uuid> storedIDs()
    {
        return finish(m_database.read([monitor = m_monitor](SqliteConnection& c) {
            SqliteStatement statement(
                c, "SELECT id FROM monitor_checks WHERE monitor_id = ?1 ORDER BY started_at_ms DESC");
            statement.bind(1, monitor.lowercaseString());
            std::vector<Uuid> ids;
            while (statement.step()) {
                ids.push_back(*Uuid::parse(statement.columnText(0)));
            }
            return ids;
        }));
    }

    std::vector<Uuid> listedIDs() const
    {
        std::vector<Uuid> ids;
        for (const MonitorCheck& check : m_history.checks()) {
            ids.push_back(check.id);
        }
        return ids;
    }

    // Every row that exists is in view, at the place of its check in the list.
    void expectRowsWhereTheirChecksAre() const
    {
        for (CheckRow* row : list().rows()) {
            SCOPED_TRACE(row->objectName().toStdString());
            EXPECT_EQ(row->y(), *list().topOf(row->check().id) - scroll().value());
            EXPECT_LT(row->y(), list().viewport()->height());
            EXPECT_GT(row->y() + row->height(), 0);
        }
    }

    QAbstractButton* buttonOf(CheckRow* row, const char* prefix) const
    {
        return row->findChild<QAbstractButton*>(QString::fromUtf8(prefix) +
                                                QString::fromStdString(row->check().id.uppercaseString()));
    }

    QAbstractButton* alertButton(const QString& title) const
    {
        const QMessageBox* box = m_view->deletionAlert()->messageBox();
        if (box == nullptr) {
            return nullptr;
        }
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == title) {
                return button;
            }
        }
        return nullptr;
    }

    Uuid m_monitor = insertMonitor();
    std::vector<Uuid> m_ids;
    std::shared_ptr<SQLiteMonitorCheckRepository> m_repository =
        std::make_shared<SQLiteMonitorCheckRepository>(m_database);
    SQLiteStepsRepository m_steps{m_database};
    NoCaptures m_capture;
    StepsStore m_store{m_steps,
                       m_capture,
                       nullptr,
                       m_repository,
                       std::make_shared<ChartSnapshotReader>(m_database),
                       BrowserCaptureSettings{1280, 900, 2, false}};
    MonitorHistory m_history{m_monitor, m_store};
    std::unique_ptr<MonitorHistoryView> m_view;
};

TEST_F(MonitorHistoryViewTest, scrollingToTheFooterPagesInEveryCheckWhileOnlyTheRowsInViewExist)
{
    show();
    ASSERT_EQ(m_history.checks().size(), 50u);
    const std::size_t inView = list().rows().size();
    EXPECT_GT(inView, 3u);
    EXPECT_LT(inView, 20u);
    expectRowsWhereTheirChecksAre();

    while (m_history.hasOlder()) {
        const std::size_t before = m_history.checks().size();
        scroll().setValue(scroll().maximum());
        expectRowsWhereTheirChecksAre();
        const std::optional<Uuid> top = list().scrollID();
        const std::int64_t offset = scroll().value() - *list().topOf(*top);
        auto* loadOlder = list().findChild<QAbstractButton*>(QStringLiteral("history-load-older"));
        ASSERT_TRUE(loadOlder && loadOlder->isVisible());
        QTest::mouseClick(loadOlder, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return m_history.checks().size() > before && !m_history.isLoadingOlder(); }));
        // The rows of the new page come below; the view stays where it was.
        EXPECT_EQ(list().scrollID(), top);
        EXPECT_EQ(scroll().value() - *list().topOf(*top), offset);
    }
    EXPECT_EQ(listedIDs(), m_ids);
    EXPECT_LE(list().rows().size(), inView + 1);
    expectRowsWhereTheirChecksAre();

    // Rows coming into view load their readings; rows scrolled away are gone.
    scroll().setValue(scroll().maximum() / 2);
    expectRowsWhereTheirChecksAre();
    EXPECT_LE(list().rows().size(), inView + 1);
    // The rows in view when they have all come: a row whose readings come may grow and push others out of view,
    // and those rows go without theirs.
    ASSERT_TRUE(waitUntil([&] {
        return std::ranges::all_of(list().rows(), [&](CheckRow* row) {
            return row->check().failure || m_history.readings().contains(row->check().id);
        });
    }));
    // Only rows that were shown asked for theirs: those at the footer on each page, and these.
    EXPECT_LT(m_history.readings().size(), static_cast<std::size_t>(storedChecks / 4));
}

TEST_F(MonitorHistoryViewTest, aWheelStepPaintsOnlyWhatComesIntoViewAndShowsWhatAWholePaintShows)
{
    show();
    QWidget* viewport = list().viewport();
    const int start = scroll().maximum() / 3;
    const auto loadedInView = [&] {
        return std::ranges::all_of(list().rows(), [&](CheckRow* row) {
            return row->check().failure || m_history.readings().contains(row->check().id);
        });
    };
    // The rows that will come into view have their readings and their measured heights, so none of them grows after
    // it came: a first visit measures rows the list had only estimated, and that may move the view a little.
    for (const int value : {start + 120, start, start + 120, start}) {
        scroll().setValue(value);
        ASSERT_TRUE(waitUntil(loadedInView));
        QCoreApplication::processEvents();
    }
    const auto shown = [&] {
        const QPoint at = viewport->mapTo(viewport->window(), QPoint(0, 0));
        return viewport->screen()
            ->grabWindow(viewport->window()->winId(), at.x(), at.y(), viewport->width(), viewport->height())
            .toImage();
    };

    tavlen::test::PaintedRegion painted;
    viewport->installEventFilter(&painted);
    scroll().setValue(start + 120);
    ASSERT_TRUE(waitUntil([&] { return !painted.region.isEmpty(); }));
    QCoreApplication::processEvents();
    viewport->removeEventFilter(&painted);
    EXPECT_TRUE(QRect(0, viewport->height() - 120, viewport->width(), 120).contains(painted.region.boundingRect()))
        << "painted " << painted.region.boundingRect().height() << " of " << viewport->height() << " rows of pixels";
    expectRowsWhereTheirChecksAre();

    // What the moved pixels and the new strip show is what painting the whole view shows.
    const QImage moved = shown();
    viewport->repaint();
    EXPECT_EQ(moved, shown());
}

TEST_F(MonitorHistoryViewTest, textsAndSymbolsFollowTheAppearance)
{
    using tavlen::test::WidgetTestAppearance;
    show();
    const std::vector<CheckRow*> rows = list().rows();
    ASSERT_GE(rows.size(), 4u);
    QTest::mouseClick(buttonOf(rows[0], "expand-check-"), Qt::LeftButton); // with usage
    ASSERT_TRUE(waitUntil([&] { return rows[0]->findChild<CheckUsageGrid*>() != nullptr; }));
    ASSERT_TRUE(rows[3]->check().failure); // a red outcome

    const tavlen::test::ShownLabels light(m_view.get());
    ASSERT_GT(light.count(), 20u);
    tavlen::test::applyWidgetTestLook(WidgetTestAppearance::dark);
    QCoreApplication::sendPostedEvents();
    {
        SCOPED_TRACE("dark");
        light.expectColours(true);
    }
    tavlen::test::applyWidgetTestLook(WidgetTestAppearance::light);
    QCoreApplication::sendPostedEvents();
    SCOPED_TRACE("light again");
    light.expectColours(false);
}

TEST_F(MonitorHistoryViewTest, expandingARowShowsItsDetailsAndCollapsesTheOneBefore)
{
    show();
    const std::vector<CheckRow*> rows = list().rows();
    ASSERT_GE(rows.size(), 4u);
    CheckRow* first = rows[0]; // with usage, no readings
    CheckRow* second = rows[1];
    const int collapsedHeight = first->height();

    QTest::mouseClick(buttonOf(first, "expand-check-"), Qt::LeftButton);
    EXPECT_EQ(m_history.expandedID(), first->check().id);
    ASSERT_TRUE(waitUntil([&] { return first->height() > collapsedHeight; }));
    ASSERT_TRUE(first->isExpanded());
    EXPECT_TRUE(first->findChild<CheckUsageGrid*>());
    EXPECT_TRUE(buttonOf(first, "delete-check-")->isVisible());
    ASSERT_TRUE(waitUntil([&] { return second->y() == first->y() + first->height(); })); // the rows below moved down
    expectRowsWhereTheirChecksAre();

    QTest::mouseClick(buttonOf(second, "expand-check-"), Qt::LeftButton);
    EXPECT_EQ(m_history.expandedID(), second->check().id);
    EXPECT_FALSE(first->isExpanded());
    EXPECT_TRUE(second->isExpanded());
    EXPECT_FALSE(second->findChild<CheckUsageGrid*>()); // stored without usage
    ASSERT_TRUE(waitUntil([&] { return first->height() == collapsedHeight; }));
    expectRowsWhereTheirChecksAre();

    // The row of a failed check shows the whole message in its details.
    CheckRow* failed = rows[3];
    ASSERT_TRUE(failed->check().failure);
    QTest::mouseClick(buttonOf(failed, "expand-check-"), Qt::LeftButton);
    EXPECT_EQ(failed->findChild<QLabel*>(QStringLiteral("check-failure-message"))->text(),
              QStringLiteral("The page did not load."));
}

TEST_F(MonitorHistoryViewTest, aCheckIsDeletedOnlyAfterConfirmationAndLeavesListAndFileAlike)
{
    show();
    CheckRow* row = list().rows()[2];
    const MonitorCheck check = row->check();
    QTest::mouseClick(buttonOf(row, "expand-check-"), Qt::LeftButton);

    QTest::mouseClick(buttonOf(row, "delete-check-"), Qt::LeftButton);
    EXPECT_EQ(m_history.deletionCandidate(), check);
    ASSERT_TRUE(m_view->deletionAlert()->isShowing());
    EXPECT_EQ(m_view->deletionAlert()->messageBox()->text(), QStringLiteral("Delete this check?"));
    EXPECT_EQ(m_view->deletionAlert()->messageBox()->informativeText(),
              QStringLiteral("Permanently delete the check from Nov 14, 2023, 5:11:20\u202fPM and its saved readings? "
                             "This can\u2019t be undone."));
    alertButton(QStringLiteral("Cancel"))->click();
    EXPECT_EQ(m_history.deletionCandidate(), std::nullopt);
    EXPECT_EQ(count("monitor_checks"), storedChecks);

    QTest::mouseClick(buttonOf(row, "delete-check-"), Qt::LeftButton);
    // The alert comes back once the cancelled one has gone, which a busy machine may take a few turns for.
    ASSERT_TRUE(waitUntil(
        [&] { return m_view->deletionAlert()->isShowing() && alertButton(QStringLiteral("Delete")) != nullptr; }));
    {
        // The deletion's write waits behind one the test holds: a file that answered while the click still ran (the
        // main thread preempted on a busy machine) ended the deletion, and took the row's details, before the row
        // could be read.
        const QueueHold hold(m_database);
        alertButton(QStringLiteral("Delete"))->click();
        EXPECT_EQ(m_history.deletionCandidate(), std::nullopt);
        QAbstractButton* deleting = buttonOf(row, "delete-check-");
        ASSERT_NE(deleting, nullptr);
        EXPECT_EQ(deleting->text(), QStringLiteral("Deleting\u2026"));
        EXPECT_FALSE(deleting->isEnabled());
    }
    ASSERT_TRUE(waitUntil([&] { return m_history.checks().size() == 49u; }));
    EXPECT_EQ(list().rowFor(check.id), nullptr);
    EXPECT_EQ(count("monitor_checks"), storedChecks - 1);
    expectRowsWhereTheirChecksAre();

    // The revision the deletion raised refreshes the list, which agrees with the file.
    m_view->setRevision(m_store.results().checksRevision());
    ASSERT_TRUE(waitUntil([&] { return !m_history.isRefreshing(); }));
    const std::vector<Uuid> stored = storedIDs();
    const std::vector<Uuid> listed = listedIDs();
    ASSERT_EQ(listed.size(), 50u); // the next older check took the free place of the page
    EXPECT_TRUE(std::equal(listed.begin(), listed.end(), stored.begin()));
    EXPECT_EQ(std::find(stored.begin(), stored.end(), check.id), stored.end());
}

TEST_F(MonitorHistoryViewTest, aNewCheckKeepsTheRowAtTheTopInPlace)
{
    show();
    scroll().setValue(scroll().maximum() / 2);
    const std::optional<Uuid> top = list().scrollID();
    ASSERT_TRUE(top);
    const int y = list().rowFor(*top)->y();

    MonitorCheckRecord record;
    record.check = MonitorCheck{Uuid::random(), m_monitor, newest + minute, newest + minute + 800, {}, 0, {}};
    finish(m_repository->record(record));
    m_view->setRevision(1);
    ASSERT_TRUE(waitUntil([&] { return m_history.checks().size() == 51u && !m_history.isRefreshing(); }));
    EXPECT_EQ(m_history.checks().front().id, record.check.id);
    EXPECT_EQ(list().scrollID(), top);
    EXPECT_EQ(list().rowFor(*top)->y(), y);
    expectRowsWhereTheirChecksAre();
}

// The list scrolls sideways only where a row in view cannot be laid out in its width, and then only as far as that row
// reaches: it had kept a width of its own, and scrolled into blank space beside rows that fitted, taking the start
// dates out of view.
// Home and End, with Ctrl or without, take the list to its top and its foot, focused itself (a click on its empty
// part) or through a row's control; the scroll area had left them to its content, which did nothing.
TEST_F(MonitorHistoryViewTest, homeAndEndGoToTheListsTopAndFoot)
{
    show();

    const struct
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool toFoot;
    } presses[] = {
        {"End", Qt::Key_End, Qt::NoModifier, true},
        {"Home", Qt::Key_Home, Qt::NoModifier, false},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, true},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, false},
    };

    for (const bool fromARow : {false, true}) {
        for (const auto& press : presses) {
            SCOPED_TRACE(std::string(press.name) + (fromARow ? " on a row's expand button" : " on the list"));
            QWidget* target = &list();
            if (fromARow) {
                target = buttonOf(list().rows().front(), "expand-check-");
                ASSERT_NE(target, nullptr);
            }
            QTest::keyClick(target, press.key, press.modifiers);
            QCoreApplication::sendPostedEvents();
            if (press.toFoot) {
                EXPECT_GT(scroll().value(), 0);
                EXPECT_EQ(scroll().value(), scroll().maximum());
                auto* footer = list().findChild<QWidget*>(QStringLiteral("history-footer"));
                ASSERT_NE(footer, nullptr);
                EXPECT_TRUE(footer->isVisible());
                EXPECT_EQ(footer->geometry().bottom(), list().viewport()->height() - 1);
            } else {
                EXPECT_EQ(scroll().value(), 0);
                EXPECT_EQ(list().scrollID(), m_ids.front());
            }
            expectRowsWhereTheirChecksAre();
        }
    }
}

// The reach is the widest row the list made, in view or kept out of it: one taken from the rows in view alone changed
// as the list scrolled, at its foot with the sideways bar itself.
TEST_F(MonitorHistoryViewTest, theListScrollsSidewaysOnlyAsFarAsItsRowsReach)
{
    show(QSize(1000, 600));
    const auto widestRow = [&] {
        int widest = 0;
        for (CheckRow* row : list().viewport()->findChildren<CheckRow*>(Qt::FindDirectChildrenOnly)) {
            widest = std::max(widest, row->minimumSizeHint().width());
        }
        return widest;
    };
    const int reach = widestRow();
    ASSERT_GT(reach, 0);
    QScrollBar& sideways = *list().horizontalScrollBar();

    const struct
    {
        const char* name;
        int viewportWidth;
    } cases[] = {
        {"wider than the rows", reach + 200},
        {"a little wider than the rows", reach + 10},
        {"narrower than the rows", reach - 60},
        {"wide again", reach + 200},
    };

    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        m_view->resize(m_view->width() + row.viewportWidth - list().viewport()->width(), 600);
        ASSERT_TRUE(waitUntil([&] { return list().viewport()->width() == row.viewportWidth; }))
            << "viewport " << list().viewport()->width();
        const auto reachBeyondView = [&] { return std::max(0, widestRow() - row.viewportWidth); };
        EXPECT_TRUE(waitUntil([&] { return sideways.maximum() == reachBeyondView(); }))
            << "scrolls sideways " << sideways.maximum() << " in a view " << row.viewportWidth
            << " wide, the rows reach " << widestRow();
        sideways.setValue(sideways.maximum());
        for (CheckRow* shown : list().rows()) {
            SCOPED_TRACE(shown->objectName().toStdString());
            EXPECT_GE(shown->width(), shown->minimumSizeHint().width()) << "a row squeezed";
            EXPECT_EQ(shown->x(), -sideways.maximum());
            EXPECT_EQ(shown->geometry().right(), list().viewport()->width() - 1) << "scrolled past the rows";
            for (const ReadingPill* pill : shown->findChildren<const ReadingPill*>()) {
                const QRect place(pill->mapTo(list().viewport(), QPoint(0, 0)), pill->size());
                EXPECT_LE(place.right(), list().viewport()->width() - 1) << "a reading cut";
                EXPECT_GE(pill->width(), pill->sizeHint().width()) << "a reading squeezed";
            }
        }
    }
}

} // namespace
} // namespace tavlen::ui
