#include "ChartNumberChart.h"

#include "BackgroundPoolHold.h"
#include "BoundedWait.h"
#include "ChartUiTestValues.h"
#include "Formatting.h"
#include "KitColors.h"
#include "PaintedRegion.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tavlen::ui {
namespace {

using test::numberAt;

// Checks 1 ... 5 a second apart, one segment, over the window [0, 6 s).
std::shared_ptr<const ChartSeries> fiveReadings()
{
    auto series = std::make_shared<ChartSeries>();
    series->snapshotID = Uuid::random();
    series->title = "Price";
    series->window = {0, 6000};
    series->hasNumberLane = true;
    std::vector<ChartReading> readings;
    for (int i = 1; i <= 5; ++i) {
        readings.push_back(numberAt(i, i * 1000, 10 * i));
    }
    series->numbers = ChartNumbers(readings);
    series->numericSegments = {{0, series->numbers, false}};
    series->numericDomain = {0, 60};
    return series;
}

TEST(ChartNumberChartTest, onlyLanesScrolledIntoSightComputeTheirDrawing)
{
    QScrollArea scroll;
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    std::vector<ChartNumberChart*> lanes;
    for (int i = 0; i < 6; ++i) {
        lanes.push_back(new ChartNumberChart(fiveReadings()));
        layout->addWidget(lanes.back());
    }
    scroll.setWidget(column);
    scroll.setWidgetResizable(true);
    scroll.resize(700, 300);
    scroll.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return !lanes.front()->drawing().points.empty(); }));
    EXPECT_TRUE(lanes.back()->drawing().points.empty());
    EXPECT_FALSE(lanes.back()->isDrawing());

    scroll.ensureWidgetVisible(lanes.back());
    EXPECT_TRUE(tavlen::test::waitUntil([&] { return !lanes.back()->drawing().points.empty(); }));
}

TEST(ChartNumberChartTest, accessibilityToolsReadEachLineReadingAndDotByTimeAndValue)
{
    ChartNumberChart lane(fiveReadings());
    lane.resize(700, lane.sizeHint().height());
    lane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lane));
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return !lane.drawing().points.empty(); }));

    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(&lane);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    const std::size_t marks = numberLaneMarkCount(lane.drawnSegments(), lane.drawing().points);
    EXPECT_EQ(marks, 5u + lane.drawing().points.size());
    const int labels = chart->childCount() - static_cast<int>(marks);
    ASSERT_GE(labels, 0);
    // The line's third reading, then the first dot.
    const std::vector<std::pair<int, QString>> expected{
        {labels + 2, QStringLiteral("Time: ") + formatMoment(3000) + QStringLiteral(", Value: 30")},
        {labels + 5, QStringLiteral("Time: ") + formatMoment(1000) + QStringLiteral(", Value: 10")},
    };
    for (const auto& [index, name] : expected) {
        SCOPED_TRACE(index);
        QAccessibleInterface* mark = chart->child(index);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->text(QAccessible::Name), name);
        EXPECT_EQ(chart->indexOfChild(mark), index);
        EXPECT_EQ(chart->child(index), mark);
        const QPoint centre = lane.mapFromGlobal(mark->rect().center());
        const std::optional<ChartNumberMark> shown =
            numberLaneMark(lane.drawnSegments(), lane.drawing().points, static_cast<std::size_t>(index - labels));
        ASSERT_TRUE(shown.has_value());
        EXPECT_LE((QPointF(centre) - lane.markPosition(*shown)).manhattanLength(), 2);
    }
    EXPECT_EQ(chart->child(chart->childCount()), nullptr);
}

TEST(ChartNumberChartTest, aFirstChecksOneReadingShowsAsAWholeDotOnThePlotsEdge)
{
    // One check so far: its reading lies at the window's start, on the plot's left edge.
    auto series = std::make_shared<ChartSeries>();
    series->snapshotID = Uuid::random();
    series->title = "Price";
    series->window = {0, 9000};
    series->hasNumberLane = true;
    series->numbers = ChartNumbers({numberAt(1, 0, 10)});
    series->numericSegments = {{0, series->numbers, false}};
    series->numericDomain = {0, 20};
    ChartNumberChart lane(series);
    lane.resize(700, lane.sizeHint().height());
    lane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lane));
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return lane.drawing().points.size() == 1; }));
    lane.repaint();
    const QImage image = lane.grab().toImage();
    const QPointF dot = lane.markPosition({0, 10, true});
    const QColor accent = lane.palette().color(QPalette::Highlight);
    // The pixels beside its centre, left of the plot's edge and right of it.
    for (const double dx : {-1.0, 1.0}) {
        SCOPED_TRACE(dx);
        const QColor pixel = image.pixelColor(static_cast<int>(std::floor(dot.x() + dx)), static_cast<int>(dot.y()));
        EXPECT_LT(std::abs(pixel.blue() - accent.blue()) + std::abs(pixel.red() - accent.red()), 60);
    }
}

// A frame after a resize, or after a hover that puts a thinned-out reading back on its line, never waits for the
// marks to be drawn: it shows the last ones stretched to the plot, and the new ones follow from off the main thread.
TEST(ChartNumberChartTest, framesAfterAResizeShowTheLastMarksStretchedUntilTheNewOnesAreDrawn)
{
    ChartNumberChart lane(fiveReadings());
    lane.resize(600, lane.sizeHint().height());
    lane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lane));
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return lane.hasCurrentMarks(); }));
    const QRectF before = lane.marks().key.plot;

    // Every background thread held, so that the new drawing cannot be done before the frame, however the threads
    // are scheduled.
    tavlen::test::BackgroundPoolHold hold;
    ASSERT_TRUE(hold.take());
    lane.resize(900, lane.height());
    const QImage frame = lane.grab().toImage();
    hold.release();

    EXPECT_EQ(lane.marks().key.plot, before) << "the frame drew the marks afresh";
    // The first reading's dot, where the new plot puts it, comes from the stretched image.
    const ChartNumberMark first{1000, 10, true};
    const QPoint at = (lane.markPosition(first) * frame.devicePixelRatio()).toPoint();
    EXPECT_EQ(QColor(frame.pixel(at)).rgb(), accentColor(lane.palette()).rgb());

    ASSERT_TRUE(tavlen::test::waitUntil([&] { return lane.hasCurrentMarks(); }));
    EXPECT_EQ(lane.marks().key.plot, lane.plotRect());
}

// Readings one a minute over the window, enough that drawing them takes a while.
std::shared_ptr<const ChartSeries> manyReadings(int count)
{
    auto series = std::make_shared<ChartSeries>();
    series->snapshotID = Uuid::random();
    series->title = "Price";
    series->window = {0, count * 60'000LL};
    series->hasNumberLane = true;
    std::vector<ChartReading> readings;
    for (int i = 0; i < count; ++i) {
        readings.push_back(numberAt(i + 1, i * 60'000LL, 100 + (i * 7919) % 50));
    }
    series->numbers = ChartNumbers(readings);
    series->numericSegments = {{0, series->numbers, false}};
    series->numericDomain = {90, 160};
    return series;
}

TEST(ChartNumberChartTest, aDraggedWindowKeepsOneDrawingAtWorkAndEndsDrawnForItsLastWidth)
{
    ChartNumberChart lane(manyReadings(2000));
    lane.resize(900, lane.sizeHint().height());
    lane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lane));
    // The worker that delivered the marks may still be on its way out of the pool for a moment.
    ASSERT_TRUE(
        tavlen::test::waitUntil([&] { return lane.hasCurrentMarks() && backgroundPool().activeThreadCount() == 0; }));

    // Sizes come faster than drawings: those superseded before they start are never started.
    for (int width = 908; width <= 1060; width += 8) {
        lane.resize(width, lane.height());
    }
    EXPECT_LE(backgroundPool().activeThreadCount(), 1);

    ASSERT_TRUE(tavlen::test::waitUntil([&] { return !lane.isDrawing() && lane.hasCurrentMarks(); }));
    EXPECT_EQ(lane.bucketCount(), numberLaneBucketCount(1060));
    EXPECT_EQ(lane.drawing(), makeNumberLaneDrawing(lane.series(), lane.bucketCount()));
}

TEST(ChartNumberChartTest, aHoverRepaintsWhereItsRuleAndDiscWereAndAreAndShowsWhatAWholePaintShows)
{
    ChartNumberChart lane(fiveReadings());
    lane.resize(700, lane.sizeHint().height());
    lane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lane));
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return lane.hasCurrentMarks(); }));
    const auto pointAt = [&](int reading) {
        return lane.markPosition({reading * 1000, 10.0 * reading, false}).toPoint();
    };
    QTest::mouseMove(&lane, pointAt(1));
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return lane.hover() && lane.hover()->ordinal == 1; }));
    QCoreApplication::processEvents();

    tavlen::test::PaintedRegion painted;
    lane.installEventFilter(&painted);
    QTest::mouseMove(&lane, pointAt(2));
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return lane.hover() && lane.hover()->ordinal == 2; }));
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return !painted.region.isEmpty(); }));
    QCoreApplication::processEvents();
    lane.removeEventFilter(&painted);
    // The plot right of the second reading, below the value label, was left as it was.
    const QRectF plot = lane.plotRect();
    const QRect untouched = QRectF(QPointF(pointAt(2).x() + 20, plot.top() + 30), plot.bottomRight()).toRect();
    EXPECT_FALSE(painted.region.intersects(untouched))
        << "painted " << painted.region.boundingRect().width() << " of " << lane.width() << " columns of pixels";
    EXPECT_TRUE(painted.region.contains(pointAt(1)));
    EXPECT_TRUE(painted.region.contains(pointAt(2)));

    const auto shown = [&] { return lane.screen()->grabWindow(lane.winId()).toImage(); };
    const QImage repainted = shown();
    lane.repaint();
    EXPECT_EQ(repainted, shown());
}

} // namespace
} // namespace tavlen::ui
