/*
 * Checks when a chart's tooltip opens, moves and closes, with a scripted surface and a clock that
 * the test advances. The controller asks the surface what lies under the cursor, tells it to show,
 * move or close the tooltip, and reports the hovered item through a callback that each lane
 * collects in told. Leaving an item leads from shown to pending and, when the delay runs out, to
 * idle. One controller at a time is the active one, a state shared by all lanes.
 */
#include "ChartHoverController.h"

#include "ChartUiTestValues.h"

#include <gtest/gtest.h>

#include <map>

namespace tavlen::ui {
namespace {

using test::chartID;
using State = ChartHoverController::State;
using Event = ChartHoverController::MonitoredEvent;

// Virtual time: the pending callback runs when the test advances past it.
class VirtualClock : public ChartHoverClock
{
public:
    // Replaces whatever was pending: there is one callback and one due time, counted from the
    // virtual present.
    void start(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        m_due = m_now + delay;
        m_callback = std::move(callback);
    }

    void stop() override { m_callback = nullptr; }

    void advance(std::chrono::milliseconds by)
    {
        m_now += by;
        if (m_callback && m_now >= m_due) {
            // Taken out and cleared before the call, so that a callback which starts the clock
            // again does not have its new entry wiped. The explicit null is needed because a
            // moved-from std::function may still hold something.
            std::function<void()> callback = std::move(m_callback);
            m_callback = nullptr;
            callback();
        }
    }

private:
    std::chrono::milliseconds m_now{0};
    std::chrono::milliseconds m_due{0};
    std::function<void()> m_callback;
};

// A lane whose items are 10-point-wide columns: x 0-10 is item 1, 20-30 item 2; the cursor and the tooltip are
// scripted.
class ScriptedSurface : public ChartHoverSurface
{
public:
    bool hasWindow() const override { return window; }

    bool isApplicationActive() const override { return active; }

    QPointF cursorPosition() const override { return cursor; }

    QRectF visibleRect() const override { return {0, 0, 100, 20}; }

    std::optional<ChartHoverTarget> hoverTarget(QPointF point) const override
    {
        // Even columns are items, odd ones are gaps. x = 5 is column 0, item 1; x = 15 is column
        // 1, nothing; x = 25 is column 2, item 2 with the rectangle from 20 to 30. The y value
        // plays no part.
        const int column = static_cast<int>(point.x()) / 10;
        if (column % 2 != 0) {
            return std::nullopt;
        }
        return ChartHoverTarget{chartID(column / 2 + 1), QRectF(column * 10, 0, 10, 20)};
    }

    bool isMouseInsideTooltip() const override { return mouseInTooltip; }

    bool isTooltipShown() const override { return shown.has_value(); }

    void showTooltip(const ChartHoverTarget& target) override
    {
        shown = target.id;
        at = target.rect;
        // Counted here and not in moveTooltip, so a test can tell a rebuilt tooltip from one that
        // only moved.
        ++contentBuilds;
    }

    void moveTooltip(const QRectF& rect) override { at = rect; }

    void closeTooltip() override { shown.reset(); }

    void setEventMonitorInstalled(bool installed) override { monitor = installed; }

    bool window = true;
    bool active = true;
    QPointF cursor;
    bool mouseInTooltip = false;
    std::optional<Uuid> shown;
    QRectF at;
    int contentBuilds = 0;
    bool monitor = false;
};

// One chart lane with its controller. The surface and the clock are declared first because the
// controller is built on them and must not outlive them. The callback captures this, so a Lane has
// to stay where it was constructed.
struct Lane
{
    Lane()
        : controller(surface, clock)
    {
        controller.update(chartID(100), std::nullopt, [this](const std::optional<Uuid>& id) { told.push_back(id); });
    }

    void moveTo(double x, double y = 10)
    {
        // refreshHover takes no point and asks the surface for the cursor, so the position must be
        // set first.
        surface.cursor = {x, y};
        controller.refreshHover();
    }

    ScriptedSurface surface;
    VirtualClock clock;
    ChartHoverController controller;
    std::vector<std::optional<Uuid>> told;
};

using std::chrono::milliseconds;

TEST(ChartHoverControllerTest, movingFromItemToItemReplacesTheTooltipWithoutClosingIt)
{
    Lane lane;
    EXPECT_EQ(lane.controller.state(), State::idle);
    lane.moveTo(5);
    EXPECT_EQ(lane.controller.state(), State::shown);
    EXPECT_EQ(lane.surface.shown, chartID(1));
    EXPECT_TRUE(lane.surface.monitor);
    EXPECT_EQ(ChartHoverController::active(), &lane.controller);
    lane.moveTo(7); // same item: nothing rebuilt, nothing told
    lane.moveTo(25);
    EXPECT_EQ(lane.surface.shown, chartID(2));
    EXPECT_EQ(lane.surface.at, QRectF(20, 0, 10, 20));
    // Three moves but two builds: at 5 and at 25, not at 7.
    EXPECT_EQ(lane.surface.contentBuilds, 2);
    // No nullopt between the two items: a direct change is told as the new item only, not as an
    // end and a beginning.
    EXPECT_EQ(lane.told, (std::vector<std::optional<Uuid>>{chartID(1), chartID(2)}));
}

TEST(ChartHoverControllerTest, leavingAnItemClosesAfterTheDelayUnlessThePointerComesBack)
{
    Lane lane;
    lane.moveTo(5);
    lane.moveTo(15); // empty area
    EXPECT_EQ(lane.controller.state(), State::pending);
    // One millisecond short of the 150 after which the tooltip closes.
    lane.clock.advance(milliseconds(149));
    lane.moveTo(5); // back within the delay: no callback at all
    EXPECT_EQ(lane.controller.state(), State::shown);
    // Well past the original due time; a delay that was not cancelled would fire here.
    lane.clock.advance(milliseconds(500));
    EXPECT_EQ(lane.controller.state(), State::shown);
    EXPECT_EQ(lane.told, (std::vector<std::optional<Uuid>>{chartID(1)}));

    lane.controller.pointerExited();
    // Exactly the delay, which is enough since the clock runs a callback that is due now.
    lane.clock.advance(milliseconds(150));
    EXPECT_EQ(lane.controller.state(), State::idle);
    EXPECT_FALSE(lane.surface.shown);
    EXPECT_FALSE(lane.surface.monitor);
    EXPECT_EQ(ChartHoverController::active(), nullptr);
    EXPECT_EQ(lane.told, (std::vector<std::optional<Uuid>>{chartID(1), std::nullopt}));
}

TEST(ChartHoverControllerTest, thePointerInsideTheTooltipKeepsItOpen)
{
    Lane lane;
    lane.moveTo(5);
    lane.controller.pointerExited();
    // Entering the tooltip cancels the delay that pointerExited started, so even 1000 milliseconds
    // change nothing.
    lane.controller.setTooltipHovered(true);
    lane.clock.advance(milliseconds(1000));
    EXPECT_EQ(lane.controller.state(), State::shown);
    lane.controller.setTooltipHovered(false); // leaving the tooltip starts the delay again
    EXPECT_EQ(lane.controller.state(), State::pending);
    // Set without telling the controller: when the delay ends, it must ask the surface once more
    // before closing.
    lane.surface.mouseInTooltip = true; // the delay ends with the mouse over the tooltip
    lane.clock.advance(milliseconds(150));
    EXPECT_EQ(lane.controller.state(), State::shown);
    // Moves and wheels inside the tooltip only cancel a pending dismissal.
    lane.controller.pointerExited();
    // mouseInTooltip is still true, so this wheel counts as inside; the same event outside closes
    // the tooltip, as the next test shows.
    lane.controller.handleMonitoredEvent(Event::wheel, true);
    EXPECT_EQ(lane.controller.state(), State::shown);
}

TEST(ChartHoverControllerTest, monitoredEventsDismiss)
{
    struct Row
    {
        const char* name;
        Event event;
        bool sameWindow;
        State after;
        bool notified;
    };

    const Row rows[] = {
        {"Escape closes", Event::escapeKey, true, State::idle, true},
        {"another key does nothing", Event::otherKey, true, State::shown, false},
        {"a wheel outside the tooltip closes", Event::wheel, true, State::idle, true},
        {"a move in the lane's window hovers again: off the item", Event::mouseMove, true, State::pending, false},
        {"a drag in another window starts the delay", Event::drag, false, State::pending, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Lane lane;
        lane.moveTo(5);
        // The cursor is already over a gap, but the controller has not been told. Only an event
        // that makes it look again can notice, which is why a move in the lane's window ends in
        // pending.
        lane.surface.cursor = {15, 10};
        lane.controller.handleMonitoredEvent(row.event, row.sameWindow);
        EXPECT_EQ(lane.controller.state(), row.after);
        // The first entry is the hover itself; a second one is the notice that it ended. A pending
        // dismissal has told nothing yet.
        EXPECT_EQ(lane.told.size(), row.notified ? 2u : 1u);
    }
}

TEST(ChartHoverControllerTest, oneLaneShowsATooltipAtATime)
{
    Lane first;
    Lane second;
    first.moveTo(5);
    // Showing in the second lane closes the first at once, with no delay, and the first lane hears
    // that its hover ended.
    second.moveTo(25);
    EXPECT_EQ(first.controller.state(), State::idle);
    EXPECT_EQ(first.told, (std::vector<std::optional<Uuid>>{chartID(1), std::nullopt}));
    EXPECT_EQ(second.controller.state(), State::shown);
    EXPECT_EQ(ChartHoverController::active(), &second.controller);
    // Events reach only the active lane.
    first.controller.handleMonitoredEvent(Event::escapeKey, true);
    EXPECT_EQ(second.controller.state(), State::shown);
}

TEST(ChartHoverControllerTest, silentAndNotifiedDismissals)
{
    struct Row
    {
        const char* name;
        std::function<void(Lane&)> act;
        bool notified;
    };

    // Dismissals are silent when the lane itself replaces its content or goes away, and notified
    // when the cause lies outside it. The first row passes a new snapshot id, 101 after 100, and
    // an empty callback; the old callback must not be told.
    const std::vector<Row> rows{
        {"another snapshot", [](Lane& lane) { lane.controller.update(chartID(101), std::nullopt, {}); }, false},
        {"leaving the window or dismantling", [](Lane& lane) { lane.controller.dismissTooltip(false); }, false},
        {"the application resigned active", [](Lane& lane) { lane.controller.applicationDeactivated(); }, true},
        {"the popup closed from outside", [](Lane& lane) { lane.controller.tooltipDidClose(); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Lane lane;
        lane.moveTo(5);
        row.act(lane);
        EXPECT_EQ(lane.controller.state(), State::idle);
        EXPECT_FALSE(lane.surface.shown);
        EXPECT_EQ(lane.told.size(), row.notified ? 2u : 1u);
    }
}

TEST(ChartHoverControllerTest, theSameSnapshotMovesTheTooltipToItsItem)
{
    Lane lane;
    lane.moveTo(5);
    // The id is unchanged, so the tooltip stays open and follows its item's new rectangle, from x
    // = 0 to x = 3.
    lane.controller.update(chartID(100), QRectF(3, 0, 10, 20), [](const std::optional<Uuid>&) {});
    EXPECT_EQ(lane.controller.state(), State::shown);
    EXPECT_EQ(lane.surface.at, QRectF(3, 0, 10, 20));
}

TEST(ChartHoverControllerTest, withoutAWindowNothingShows)
{
    Lane lane;
    lane.surface.window = false;
    lane.moveTo(5);
    // refreshHover reads the cursor and updateHover is handed a point; the missing window has to
    // stop both.
    lane.controller.updateHover({5, 10});
    EXPECT_EQ(lane.controller.state(), State::idle);
    EXPECT_TRUE(lane.told.empty());
    lane.controller.updateHover({500, 10}); // outside the visible rectangle
    EXPECT_EQ(lane.controller.state(), State::idle);
}

TEST(ChartHoverControllerTest, inTheBackgroundThePointerHoversNothing)
{
    Lane lane;
    // Only the surface's answer changes and applicationDeactivated is not called, so the
    // controller must ask on each move.
    lane.surface.active = false;
    lane.moveTo(5);
    EXPECT_EQ(lane.controller.state(), State::idle);
    EXPECT_FALSE(lane.surface.shown.has_value());
    EXPECT_TRUE(lane.told.empty());

    lane.surface.active = true; // back in front: the next move hovers again
    lane.moveTo(6);
    EXPECT_EQ(lane.controller.state(), State::shown);
    // One entry: the move made in the background left no trace that would suppress or double this
    // one.
    EXPECT_EQ(lane.told, std::vector<std::optional<Uuid>>{chartID(1)});
}

} // namespace
} // namespace tavlen::ui
