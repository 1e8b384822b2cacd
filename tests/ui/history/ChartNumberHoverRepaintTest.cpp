// A hover repaints only where its marks and labels were and are, from the lane's kept layers: what the window then
// shows must be what a whole repaint shows, wherever the hover lies, at device scale 1 and 2.
#include "BoundedWait.h"
#include "ChartNumberChart.h"
#include "ChartUiTestValues.h"
#include "DeviceScaleRun.h"
#include "PaintedRegion.h"

#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tavlen::ui {
namespace {

using test::numberAt;

// Readings a second apart over [0, 8 s), the first on the plot's left edge, the lowest and highest on the plot's
// bottom and top; grid lines and value labels at every 20.
std::shared_ptr<const ChartSeries> readingsToTheEdges()
{
    auto series = std::make_shared<ChartSeries>();
    series->snapshotID = Uuid::random();
    series->title = "Price";
    series->window = {0, 8000};
    series->hasNumberLane = true;
    const double values[] = {30, 0, 60, 20, 45, 10, 55};
    std::vector<ChartReading> readings;
    for (int i = 0; i < 7; ++i) {
        readings.push_back(numberAt(i + 1, i * 1000LL, values[i]));
    }
    series->numbers = ChartNumbers(readings);
    series->numericSegments = {{0, series->numbers, false}};
    series->numericDomain = {0, 60};
    series->numericTicks = {0, 20, 40, 60};
    return series;
}

TEST(ChartNumberHoverRepaintTest, eachHoverShowsWhatAWholeRepaintShows)
{
    ChartNumberChart lane(readingsToTheEdges());
    lane.resize(380, lane.sizeHint().height()); // inside the offscreen screen at device scale 2 too
    lane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lane));
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return lane.hasCurrentMarks(); }));
    if (tavlen::test::isDeviceScaleRun()) {
        ASSERT_DOUBLE_EQ(lane.devicePixelRatioF(), tavlen::test::expectedDeviceScale());
    }
    const auto shown = [&] { return lane.screen()->grabWindow(lane.winId()).toImage(); };
    const QRectF plot = lane.plotRect();
    QCoreApplication::processEvents(); // the first frames are whole

    struct Step
    {
        const char* name;
        int reading; // 0: the pointer leaves the plot
    };

    const Step steps[] = {
        {"the first reading, on the plot's left edge beside the value labels", 1},
        {"the lowest, its disc over the time axis's labels", 2},
        {"the highest, under the value label", 3},
        {"the next one along", 4},
        {"back to the lowest", 2},
        {"the last one", 7},
        {"off the plot", 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        tavlen::test::PaintedRegion painted;
        lane.installEventFilter(&painted);
        const QPoint at = step.reading == 0
                              ? QPoint(static_cast<int>(plot.center().x()), static_cast<int>(plot.bottom()) + 10)
                              : lane.markPosition({(step.reading - 1) * 1000LL, 0, false}).toPoint() +
                                    QPoint(1, static_cast<int>(plot.center().y() - plot.bottom()));
        QTest::mouseMove(&lane, at);
        ASSERT_TRUE(tavlen::test::waitUntil([&] {
            return step.reading == 0 ? !lane.hover().has_value()
                                     : lane.hover() && lane.hover()->ordinal == step.reading;
        }));
        ASSERT_TRUE(tavlen::test::waitUntil([&] { return !painted.region.isEmpty(); }));
        QCoreApplication::processEvents();
        lane.removeEventFilter(&painted);
        const QImage repainted = shown();
        lane.repaint();
        const QImage whole = shown();
        ASSERT_EQ(repainted.size(), whole.size());
        QRect differing;
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x) {
                if (repainted.pixel(x, y) != whole.pixel(x, y)) {
                    differing |= QRect(x, y, 1, 1);
                }
            }
        }
        EXPECT_TRUE(differing.isEmpty()) << "a hover left pixels a whole repaint does not show, device pixels "
                                         << differing.x() << "," << differing.y() << " " << differing.width() << "x"
                                         << differing.height();
    }
}

// Readings a minute apart, far more than the lane draws: most hovered readings were dropped by the thinning and are
// put back on their line, which the marks then show from off the main thread.
std::shared_ptr<const ChartSeries> thinnedReadings()
{
    auto series = std::make_shared<ChartSeries>();
    series->snapshotID = Uuid::random();
    series->title = "Price";
    series->hasNumberLane = true;
    std::vector<ChartReading> readings;
    for (int i = 0; i < 20'000; ++i) {
        readings.push_back(numberAt(i + 1, i * 60'000LL, 100 + (i * 7919) % 50));
    }
    series->numbers = ChartNumbers(readings);
    series->numericSegments = {{0, series->numbers, false}};
    series->window = {0, 20'000 * 60'000LL};
    series->numericDomain = {90, 160};
    series->numericTicks = {100, 125, 150};
    return series;
}

TEST(ChartNumberHoverRepaintTest, marksRedrawnForAHoveredReadingOnItsLineShowWhatAWholeRepaintShows)
{
    ChartNumberChart lane(thinnedReadings());
    lane.resize(380, lane.sizeHint().height()); // inside the offscreen screen at device scale 2 too
    lane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lane));
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return lane.hasCurrentMarks(); }));
    const auto shown = [&] { return lane.screen()->grabWindow(lane.winId()).toImage(); };
    const QRectF plot = lane.plotRect();
    int putBack = 0;
    for (int x = static_cast<int>(plot.left()) + 5; x < plot.right() && putBack < 4; x += 53) {
        SCOPED_TRACE(x);
        QTest::mouseMove(&lane, QPoint(x, static_cast<int>(plot.center().y())));
        ASSERT_TRUE(tavlen::test::waitUntil([&] { return lane.hover().has_value(); }));
        ASSERT_TRUE(tavlen::test::waitUntil([&] { return lane.hasCurrentMarks(); }));
        QCoreApplication::processEvents();
        putBack += lane.marks().key.hoverOnLine ? 1 : 0;
        const QImage repainted = shown();
        lane.repaint();
        EXPECT_TRUE(repainted == shown()) << "marks redrawn for the hover left pixels a whole repaint does not show";
    }
    EXPECT_GE(putBack, 2) << "too few hovers fell on readings the thinning dropped";
}

TEST(ChartNumberHoverRepaintTest, eachHoverShowsWhatAWholeRepaintShowsAtDeviceScaleTwo)
{
    if (tavlen::test::isDeviceScaleRun()) {
        GTEST_SKIP() << "runs only from the parent run";
    }
    tavlen::test::runAtDeviceScaleTwo(QStringLiteral(
        "ChartNumberHoverRepaintTest.eachHoverShowsWhatAWholeRepaintShows:"
        "ChartNumberHoverRepaintTest.marksRedrawnForAHoveredReadingOnItsLineShowWhatAWholeRepaintShows"));
}

} // namespace
} // namespace tavlen::ui
