#include "ChartNumberChart.h"
#include "ChartSeries.h"
#include "FrameTimes.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

// The marks of a number lane of many short segments: a year of checks five minutes apart, every tenth failed, so the
// line is 20,000 segments, solid and dashed in turn, most of them narrower than a device pixel over the whole range.
// Drawn off the main thread after each new drawing or size, at device scale range(0). Budget: at most 40 ms at scale
// 1 and 2 (p50_ms, p95_ms and max_ms of the drawings), a small part of the Charts tab's 300 ms to its first drawn lane,
// which waits for them.
namespace tavlen::ui {
namespace {

constexpr int checks = 100'000;
constexpr std::int64_t fiveMinutes = 300'000;
constexpr std::int64_t start = 1'700'000'000'000;

std::shared_ptr<const ChartSeries> yearOfChecks()
{
    auto series = std::make_shared<ChartSeries>();
    series->snapshotID = Uuid::random();
    series->field = {Uuid::random(), "Price", ReadingFieldType::number, false};
    series->title = "Price";
    series->window = {start, start + checks * fiveMinutes};
    series->hasNumberLane = true;
    ChartNumericSegment segment;
    const auto close = [&](bool interrupted) {
        segment.id = static_cast<std::int64_t>(series->numericSegments.size());
        segment.interrupted = interrupted;
        const ChartReading last = segment.points[segment.points.size() - 1];
        series->numericSegments.push_back(segment);
        segment.points = {last};
    };
    for (int i = 1; i <= checks; ++i) {
        if (i % 10 == 0) {
            series->issues.push_back({Uuid::random(), start + i * fiveMinutes, "failed"});
            close(false);
            continue;
        }
        const ChartReading reading{Uuid::random(),
                                   series->field.id,
                                   start + i * fiveMinutes,
                                   i,
                                   "Price",
                                   ReadingValue::ofNumber(1000 + i % 577)};
        series->numbers.push_back(reading);
        segment.points.push_back(reading);
        if (i % 10 == 1 && i > 1) {
            close(true);
        }
    }
    series->numericDomain = {900, 1600};
    series->numericTicks = {900, 1075, 1250, 1425, 1600};
    return series;
}

void BM_ManySegmentsMarksDrawn(benchmark::State& state)
{
    ChartNumberChart lane(yearOfChecks());
    lane.resize(860, lane.sizeHint().height());
    lane.show();
    while (lane.drawing().points.empty()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double pixelRatio = static_cast<double>(state.range(0));
    const QRectF plot = lane.plotRect();
    const ChartNumberLaneGeometry geometry{
        {lane.series().window, plot.left(), plot.width()}, plot, lane.series().numericDomain};
    const ChartNumberMarksKey key{1, std::nullopt, plot, pixelRatio, qRgb(40, 110, 220)};
    bench::FrameTimes drawings(40);
    for (auto _ : state) {
        drawings.start();
        benchmark::DoNotOptimize(drawNumberLaneMarks(key, geometry, lane.drawnSegments(), lane.drawing().points));
        drawings.stop(state);
    }
    drawings.report(state);
    state.counters["segments"] = static_cast<double>(lane.drawnSegments().size());
}

BENCHMARK(BM_ManySegmentsMarksDrawn)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
} // namespace tavlen::ui
