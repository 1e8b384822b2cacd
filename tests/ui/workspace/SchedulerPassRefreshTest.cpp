// The scheduler's pass a second publishes its snapshot whether or not anything changed: what the window shows of
// it (the sidebar rows, the Schedule tab) is refreshed and repainted only for a change.
#include "MonitorDetailView.h"
#include "MonitorSchedulePanes.h"
#include "MonitorScheduler.h"
#include "SQLiteScheduleRepository.h"
#include "WorkspaceViewFixture.h"

#include <QEvent>

#include <gtest/gtest.h>

#include <map>

namespace tavlen::ui::test {
namespace {

// Counts the events of a widget and its children that a refresh causes: paints, and the tooltip and layout
// changes that come before one.
class RefreshCounter : public QObject
{
public:
    explicit RefreshCounter(QWidget& widget)
    {
        widget.installEventFilter(this);
        for (QWidget* child : widget.findChildren<QWidget*>()) {
            child->installEventFilter(this);
        }
    }

    int count = 0;

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::ToolTipChange:
        case QEvent::LayoutRequest:
            ++count;
            break;
        default:
            break;
        }
        return false;
    }
};

class SchedulerPassRefreshTest : public WorkspaceViewFixture
{
protected:
    SchedulerPassRefreshTest()
    {
        insertMonitor("Stock");
        execute("UPDATE monitors SET schedule_enabled = 1");
        MonitorSchedulerEnvironment environment;
        environment.time = &m_clock;
        environment.timeZone = [] { return std::string("America/New_York"); };
        environment.zoneFile = m_directory / "localtime";
        environment.watchClockAndWake = false;
        m_scheduler = std::make_unique<MonitorScheduler>(
            m_schedules, m_store, [this] { return m_workspace.loadState().isReady(); }, std::move(environment));
    }

    ~SchedulerPassRefreshTest() override
    {
        delete m_view.data(); // before the scheduler it watches
        m_store.setIsNavigating(false);
    }

    // Runs a pass and lets the window paint what it changed; the refreshes each counter saw.
    std::map<std::string, int> refreshesOfAPass()
    {
        settle();
        std::map<std::string, std::unique_ptr<RefreshCounter>> counters;
        for (int index = 0; index < m_view->list()->count(); ++index) {
            counters["sidebar row " + std::to_string(index)] =
                std::make_unique<RefreshCounter>(*m_view->list()->row(index));
        }
        counters["schedule tab"] = std::make_unique<RefreshCounter>(*m_view->findChild<MonitorScheduleView*>());
        finish(m_scheduler->runCheckPass());
        settle();
        std::map<std::string, int> counts;
        for (const auto& [name, counter] : counters) {
            counts[name] = counter->count;
        }
        return counts;
    }

    // Everything posted delivered, the layouts and paints that follow included.
    static void settle()
    {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    SQLiteScheduleRepository m_schedules{m_database};
    std::unique_ptr<MonitorScheduler> m_scheduler;
};

TEST_F(SchedulerPassRefreshTest, aPassThatChangesNothingRefreshesNothingAndOneThatQueuesChecksRefreshesWhatShowsThem)
{
    loadWorkspace();
    showView(m_scheduler.get());
    m_workspace.select(m_monitor);
    m_view->detailView()->setSelectedTab(MonitorDetailTab::schedule);
    ASSERT_TRUE(waitUntil([&] {
        const auto* tab = m_view->findChild<MonitorScheduleView*>();
        return tab && tab->isVisible();
    }));
    finish(m_scheduler->runCheckPass());

    // Due two hours later while no check may start: both monitors' checks wait in the queue.
    m_store.setIsNavigating(true);
    m_clock.setDate(Date::fromMilliseconds(m_clock.date().milliseconds() + 2 * 3600 * 1000));
    for (const auto& [name, count] : refreshesOfAPass()) {
        EXPECT_GT(count, 0) << name << " shows the queued check";
    }
    ASSERT_EQ(m_scheduler->snapshot().queue.size(), 2u);

    // The same snapshot again, as every second brings it.
    for (int pass = 0; pass < 3; ++pass) {
        for (const auto& [name, count] : refreshesOfAPass()) {
            EXPECT_EQ(count, 0) << name << " after unchanged pass " << pass;
        }
    }
}

} // namespace
} // namespace tavlen::ui::test
