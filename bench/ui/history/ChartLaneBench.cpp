#include "ChartNumberChart.h"
#include "ChartSeries.h"
#include "FrameTimes.h"
#include "PaintCounter.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// The number lane of a field over 100,000 checks (one a minute, every 97th failed, so the line breaks into dashed
// segments), at the screen's scale (QT_SCALE_FACTOR=2 for scale 2; the marks alone also at 1 and 2). Budgets: every
// frame of the lane at most 16 ms, resizes included (p95_ms and max_ms of the paint and resize frames); a hover update,
// moving the pointer to another reading and painting the lane again, at most 2 ms (p95_ms): with the whole lane
// painted, and as the window paints it, where the hover marked the lane for repainting. A panel of 3 such fields
// paints three of these lanes.
namespace tavlen::ui {
namespace {

constexpr int checks = 100'000;
constexpr std::int64_t minute = 60'000;
constexpr std::int64_t start = 1'700'000'000'000;

std::shared_ptr<const ChartSeries> hundredThousandChecks()
{
    auto series = std::make_shared<ChartSeries>();
    series->snapshotID = Uuid::random();
    series->field = {Uuid::random(), "Price", ReadingFieldType::number, false};
    series->title = "Price";
    series->window = {start, start + checks * minute};
    series->hasNumberLane = true;
    ChartNumericSegment segment;
    for (int i = 0; i < checks; ++i) {
        if (i % 97 == 96) {
            series->issues.push_back({Uuid::random(), start + i * minute, "failed"});
            segment.interrupted = true;
            continue;
        }
        ChartReading reading{Uuid::random(),
                             series->field.id,
                             start + i * minute,
                             i + 1,
                             "Price",
                             ReadingValue::ofNumber(1000 + 300 * std::sin(i / 500.0) + (i * 7919) % 50)};
        series->numbers.push_back(reading);
        segment.points.push_back(reading);
        if (segment.points.size() == 97) {
            segment.id = static_cast<std::int64_t>(series->numericSegments.size());
            series->numericSegments.push_back(segment);
            segment.points = {reading};
            segment.interrupted = false;
        }
    }
    series->numericDomain = {900, 1400};
    series->numericTicks = {900, 1025, 1150, 1275, 1400};
    return series;
}

// A shown lane whose drawing is built.
std::unique_ptr<ChartNumberChart> drawnLane()
{
    auto lane = std::make_unique<ChartNumberChart>(hundredThousandChecks());
    lane->resize(1000, lane->sizeHint().height());
    lane->show();
    while (lane->drawing().points.empty()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return lane;
}

// A frame of the lane as the window paints it, at the lane's scale: into a target as large as the lane's widest
// size.
class LaneFrame
{
public:
    LaneFrame(const ChartNumberChart& lane, int widest)
        : m_target(QSize(widest, lane.height()) * lane.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied)
    {
        m_target.setDevicePixelRatio(lane.devicePixelRatioF());
        // A window's buffer has been drawn before its lanes are: its memory is in use, not touched for the first
        // time inside a measured frame.
        m_target.fill(Qt::transparent);
    }

    void paint(ChartNumberChart& lane)
    {
        m_target.fill(Qt::transparent);
        QPainter painter(&m_target);
        lane.render(&painter);
    }

private:
    QImage m_target;
};

// Whatever the lane's tasks have finished (a drawing or its marks drawn off the main thread) is taken in.
void takeFinishedWork()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The lane painted again, as on an expose, with its marks drawn for the scale.
void BM_NumberLanePaint(benchmark::State& state)
{
    const std::unique_ptr<ChartNumberChart> lane = drawnLane();
    LaneFrame frame(*lane, lane->width());
    while (!lane->hasCurrentMarks()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    bench::FrameTimes frames(16);
    for (auto _ : state) {
        frames.start();
        frame.paint(*lane);
        frames.stop(state);
    }
    frames.report(state);
    state.counters["scale"] = lane->devicePixelRatioF();
}

BENCHMARK(BM_NumberLanePaint)->Unit(benchmark::kMillisecond)->UseManualTime();

// A window dragged wider and narrower by 8 points a frame: each frame is the lane's resize and its paint. The new
// drawing and marks are made off the main thread meanwhile and taken in between frames, as the event loop would.
void BM_NumberLaneResizeFrame(benchmark::State& state)
{
    const std::unique_ptr<ChartNumberChart> lane = drawnLane();
    constexpr int narrowest = 900;
    constexpr int widest = 1100;
    LaneFrame frame(*lane, widest);
    int width = narrowest;
    int step = 8;
    bench::FrameTimes frames(16);
    for (auto _ : state) {
        if (width + step > widest || width + step < narrowest) {
            step = -step;
        }
        width += step;
        frames.start();
        lane->resize(width, lane->height());
        frame.paint(*lane);
        frames.stop(state);
        takeFinishedWork();
    }
    frames.report(state);
    state.counters["scale"] = lane->devicePixelRatioF();
}

BENCHMARK(BM_NumberLaneResizeFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(400);

// The marks alone drawn afresh (areas, lines and dots), as the lane's drawing task draws them off the main thread
// after a new drawing, a new size or a hovered reading put back on a thinned line; at device scale range(0). No
// frame waits for it.
void BM_NumberLaneMarksDrawnAfresh(benchmark::State& state)
{
    const std::unique_ptr<ChartNumberChart> lane = drawnLane();
    const double pixelRatio = static_cast<double>(state.range(0));
    const QRectF plot = lane->plotRect();
    const ChartNumberLaneGeometry geometry{
        {lane->series().window, plot.left(), plot.width()}, plot, lane->series().numericDomain};
    QImage target(lane->size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(pixelRatio);
    for (auto _ : state) {
        target.fill(Qt::transparent);
        QPainter painter(&target);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(plot);
        paintNumberLaneMarks(painter, geometry, lane->drawnSegments(), lane->drawing().points, Qt::blue);
    }
}

BENCHMARK(BM_NumberLaneMarksDrawnAfresh)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A hover update: the pointer moved to another reading (the hover written, the labels placed again, the reading
// put back on its line where the thinning dropped it) and the lane painted with it.
void BM_NumberLaneHoverUpdate(benchmark::State& state)
{
    const std::unique_ptr<ChartNumberChart> lane = drawnLane();
    LaneFrame frame(*lane, lane->width());
    const QRectF plot = lane->plotRect();
    int step = 0;
    bench::FrameTimes frames(2);
    for (auto _ : state) {
        const QPointF at(plot.left() + std::fmod(step++ * 37.3, plot.width() - 1), plot.center().y());
        QMouseEvent move(QEvent::MouseMove, at, lane->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        frames.start();
        QCoreApplication::sendEvent(lane.get(), &move);
        frame.paint(*lane);
        frames.stop(state);
        benchmark::DoNotOptimize(lane->hover());
        takeFinishedWork();
    }
    frames.report(state);
    state.counters["scale"] = lane->devicePixelRatioF();
}

BENCHMARK(BM_NumberLaneHoverUpdate)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(2000);

// The same hover update as the window paints it: the pointer moved to another reading, then what the event loop
// does with it, painting what the lane marked for repainting into the window (the value and time labels included).
void BM_NumberLaneHoverRepaint(benchmark::State& state)
{
    const std::unique_ptr<ChartNumberChart> lane = drawnLane();
    takeFinishedWork();
    const QRectF plot = lane->plotRect();
    tavlen::bench::PaintCounter painted;
    lane->installEventFilter(&painted);
    int step = 0;
    bench::FrameTimes frames(2);
    for (auto _ : state) {
        const QPointF at(plot.left() + std::fmod(step++ * 37.3, plot.width() - 1), plot.center().y());
        QMouseEvent move(QEvent::MouseMove, at, lane->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        frames.start();
        QCoreApplication::sendEvent(lane.get(), &move);
        takeFinishedWork();
        frames.stop(state);
        benchmark::DoNotOptimize(lane->hover());
    }
    frames.report(state);
    state.counters["paints_per_frame"] = static_cast<double>(painted.paints) / static_cast<double>(state.iterations());
    state.counters["scale"] = lane->devicePixelRatioF();
}

BENCHMARK(BM_NumberLaneHoverRepaint)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(2000);

} // namespace
} // namespace tavlen::ui
