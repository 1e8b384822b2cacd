/*
 * Checks how a monitor's detail goes from placeholder to tabs, which tabs it offers, and how its
 * header and check button follow the workspace and the browser. A test builds the view through
 * show(), then turns the event loop with waitUntil() until isPresented() holds, because the tabs
 * exist only from then on. Picked tabs come back through the callback into m_picked. Monitor,
 * store and workspace come from the fixture, so a change made there has to reach a view that is
 * already open.
 */
#include "MonitorDetailView.h"

#include "ChartPreset.h"
#include "ElidedLabel.h"
#include "MonitorCharts.h"
#include "MonitorChartsView.h"
#include "MonitorDetailHeader.h"
#include "MonitorHistoryView.h"
#include "MonitorSelectionPresentation.h"
#include "StepsEditorView.h"
#include "WorkspaceViewFixture.h"

#include <QAbstractButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace tavlen::ui::test {
namespace {

class MonitorDetailViewTest : public WorkspaceViewFixture
{
protected:
    void SetUp() override { loadWorkspace(); }

    // The view goes first, while the workspace, the store and m_picked it refers to still exist.
    // Left to the destructor, m_picked would go before m_detail, as it is declared after it, and a
    // late callback would write into a dead vector.
    void TearDown() override
    {
        m_detail.reset();
        flushDeferredDeletes();
    }

    // A detail view shown in a window of its own.
    MonitorDetailView& show(const Monitor& monitor, MonitorDetailTab tab, MonitorTabViews views = tabViews())
    {
        // The new view is built before the assignment destroys the old one, so a reference from an
        // earlier show() dangles once this returns. m_picked is not cleared.
        m_detail = std::make_unique<MonitorDetailView>(
            monitor,
            m_store,
            m_workspace,
            nullptr,
            tab,
            [this](MonitorDetailTab picked) { m_picked.push_back(picked); },
            std::move(views));
        m_detail->resize(800, 600);
        m_detail->show();
        return *m_detail;
    }

    std::unique_ptr<MonitorDetailView> m_detail;
    std::vector<MonitorDetailTab> m_picked;
};

using Tab = MonitorDetailTab;

// Nothing turns the event loop between show() and the first two checks, so they see the
// placeholder. The Steps session is waited for separately, as it may come later than the tabs.
TEST_F(MonitorDetailViewTest, theTabsComeOnlyAfterThePlaceholderWasPaintedAndThenTheStepsLoad)
{
    MonitorDetailView& detail = show(m_workspace.monitors().front(), Tab::steps);
    EXPECT_FALSE(detail.isPresented());
    EXPECT_FALSE(m_store.session(m_monitor)) << "no Steps load before the tabs";
    ASSERT_TRUE(waitUntil([&] { return detail.isPresented(); }));
    EXPECT_EQ(detail.tabs(), (std::vector{Tab::steps, Tab::schedule, Tab::history, Tab::charts, Tab::details}));
    ASSERT_TRUE(waitUntil([&] { return m_store.session(m_monitor) != nullptr; }));
}

TEST_F(MonitorDetailViewTest, checkNowFollowsChrome_goingAndComingBackIdle)
{
    store(document({{numberField("Price")}}));
    MonitorDetailView& detail = show(m_workspace.monitors().front(), Tab::steps);
    auto* check = detail.findChild<QAbstractButton*>(QStringLiteral("monitor-check-button"));
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(waitUntil([&] { return check->isEnabled(); })) << check->toolTip().toStdString();

    // The three values are set before the one notifyChanged(), so a listener that reads them then
    // finds a state that fits together.
    m_browser.connected = false;
    m_browser.idle = false;
    m_browser.state = "Waiting for Chrome...";
    m_browser.notifyChanged();
    EXPECT_TRUE(waitUntil([&] { return !check->isEnabled(); }));
    // The tooltip joins the browser's own state text with the hint on what to click.
    EXPECT_TRUE(check->toolTip().contains(u"Waiting for Chrome... Click the Chrome button"_qs))
        << check->toolTip().toStdString();

    m_browser.connected = true;
    m_browser.idle = true;
    m_browser.state = "Connected to Chrome";
    m_browser.notifyChanged();
    EXPECT_TRUE(waitUntil([&] { return check->isEnabled(); })) << check->toolTip().toStdString();
}

TEST_F(MonitorDetailViewTest, aPresentationReportsOnceAndOnlyAfterAPaintWithSizeInAShownWindow)
{
    int reports = 0;
    // Each of the two widgets misses one condition: this one has a size but is not shown, the
    // other is shown 50 px high but 0 px wide. Both count into the same variable, so 0 covers
    // both.
    auto* hidden = new MonitorSelectionPresentation([&] { ++reports; });
    hidden->resize(100, 100);
    QWidget window;
    window.resize(200, 200);
    auto* empty = new MonitorSelectionPresentation([&] { ++reports; }, &window);
    empty->resize(0, 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 0) << "not shown, or shown without width";
    EXPECT_TRUE(empty->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach what lies beneath";

    empty->resize(100, 100);
    ASSERT_TRUE(waitUntil([&] { return reports == 1; }));
    // Replacing the callback after the report does not arm it again: the forced repaint leaves the
    // count at 1.
    empty->setOnPresented([&] { ++reports; });
    empty->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 1) << "one report in its life";
    // It has no parent to delete it; the other one belongs to the window.
    delete hidden;
}

TEST_F(MonitorDetailViewTest, aDetailHiddenBetweenItsFirstPaintAndTheNextTurnPresentsWhenShownAgain)
{
    MonitorDetailView& detail = show(m_workspace.monitors().front(), Tab::steps);
    auto* presentation = detail.findChild<MonitorSelectionPresentation*>();
    ASSERT_NE(presentation, nullptr);
    // Rendering into a pixmap paints at once, which only schedules the report; the report itself
    // waits for a turn of the event loop. Hiding the view before that turn must not use up its one
    // chance to present.
    detail.grab(); // the first paint, before the event loop turns
    ASSERT_TRUE(presentation->isScheduled());
    detail.hide(); // closed to the tray right after the selection
    QCoreApplication::processEvents();
    EXPECT_FALSE(detail.isPresented());

    detail.show();
    ASSERT_TRUE(waitUntil([&] { return detail.isPresented(); })) << "not left on the placeholder";
    EXPECT_EQ(detail.tabs(), (std::vector{Tab::steps, Tab::schedule, Tab::history, Tab::charts, Tab::details}));
}

TEST_F(MonitorDetailViewTest, withoutADraftTheRememberedScheduleTabShowsStepsAndStaysRemembered)
{
    Monitor unlisted = m_workspace.monitors().front();
    // Only the copy gets the new id. Schedule and Details drop out without a draft, which leaves
    // three tabs.
    unlisted.id = Uuid::random(); // the workspace holds no draft for it
    MonitorDetailView& detail = show(unlisted, Tab::schedule);
    ASSERT_TRUE(waitUntil([&] { return detail.isPresented(); }));
    EXPECT_EQ(detail.tabs(), (std::vector{Tab::steps, Tab::history, Tab::charts}));
    EXPECT_EQ(detail.currentTab(), Tab::steps);
    // Falling back to Steps is not reported as a pick, so whoever remembers the tab keeps
    // Schedule.
    EXPECT_TRUE(m_picked.empty()) << "the remembered tab is not changed";

    // Index 2 is Charts in this list of three; in the full list of five it would be History.
    detail.tabWidget()->setCurrentIndex(2);
    EXPECT_EQ(m_picked, (std::vector{Tab::charts})) << "a tab the user picks is reported";
}

TEST_F(MonitorDetailViewTest, theHeaderShowsNameAndDomainOnOneLineWithTheWholeTextsAsTooltips)
{
    loadSaved();
    const std::string longName(200, 'N');
    Monitor monitor = m_workspace.monitors().front();
    monitor.name = longName;
    MonitorDetailView& detail = show(monitor, Tab::steps);
    const MonitorDetailHeader* header = detail.header();
    EXPECT_EQ(header->objectName(), QStringLiteral("monitor-detail-header"));
    EXPECT_EQ(header->nameLabel()->toolTip().toStdString(), longName);
    // The 200 letters do not fit, so the label shows fewer and the tooltip carries them all. A
    // height of one font line proves that the name is cut and not wrapped.
    EXPECT_LT(header->nameLabel()->shownText().size(), static_cast<qsizetype>(longName.size()));
    EXPECT_EQ(header->nameLabel()->height(), header->nameLabel()->fontMetrics().height());

    EXPECT_EQ(header->domainLabel()->text(), QStringLiteral("No URL set")) << "summaries of the first load";
    // The domain comes from the workspace's summaries and not from the Monitor passed to show():
    // the open header changes from "No URL set" to "a.test" once they are refreshed.
    TaskHandle<void>([this](std::stop_token) { return m_workspace.refreshSidebarSummaries(); });
    ASSERT_TRUE(waitUntil([&] { return header->domainLabel()->text() == QStringLiteral("a.test"); }));
    EXPECT_EQ(header->domainLabel()->toolTip(), QStringLiteral("a.test"));
}

TEST_F(MonitorDetailViewTest, theApplicationsTabsAreTheStepsHistoryAndChartsViewsAndTheChartRangeComesBack)
{
    const Monitor monitor = m_workspace.monitors().front();
    // Waits for the tabs of the current m_detail and checks the widget types at 0, 2 and 3, in the
    // order Steps, Schedule, History, Charts, Details. It uses EXPECT because ASSERT cannot be
    // used in a lambda that returns a value.
    const auto chartsModel = [this] {
        EXPECT_TRUE(waitUntil([&] { return m_detail->isPresented(); }));
        QWidget* charts = m_detail->tabWidget()->widget(3);
        EXPECT_TRUE(qobject_cast<MonitorChartsView*>(charts));
        EXPECT_TRUE(qobject_cast<MonitorHistoryView*>(m_detail->tabWidget()->widget(2)));
        EXPECT_TRUE(qobject_cast<StepsEditorView*>(m_detail->tabWidget()->widget(0)));
        return charts->findChild<MonitorCharts*>();
    };
    show(monitor, Tab::charts, standardMonitorTabViews());
    MonitorCharts* first = chartsModel();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->preset(), ChartPreset::all) << "a monitor never changed opens with all";
    // Set on the first view's model only. The second view has a model of its own and still opens
    // with week, so the range outlives the view it was picked in.
    first->setPreset(ChartPreset::week);

    show(monitor, Tab::charts, standardMonitorTabViews()); // selected again: a new detail view
    MonitorCharts* second = chartsModel();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->preset(), ChartPreset::week);
}

} // namespace
} // namespace tavlen::ui::test
