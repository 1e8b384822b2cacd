#include "ChartNumberChart.h"
#include "ChartSeries.h"
#include "ChartTextChart.h"
#include "FrameTimes.h"

#include <QAccessible>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

// A screen reader walking every mark of a lane: each mark asked for by its index among the lane's children, its
// index asked back, its name, value and place read. A text lane of 16,000 bars and a number lane of 8,000 segments,
// each walked once when freshly shown, as a screen reader first meets it. Budget: a whole walk within 1 s (p50_ms,
// p95_ms and max_ms of the walks); the walk is linear in the marks, so a lane of twice the marks takes twice as long.
namespace tavlen::ui {
namespace {

constexpr std::int64_t minute = 60'000;
constexpr std::int64_t start = 1'700'000'000'000;

std::shared_ptr<const ChartSeries> textBars(int bars)
{
    auto series = std::make_shared<ChartSeries>();
    series->snapshotID = Uuid::random();
    series->field = {Uuid::random(), "Stock", ReadingFieldType::text, false};
    series->title = "Stock";
    series->hasTextLane = true;
    for (int i = 0; i < bars; ++i) {
        ChartTextInterval interval;
        interval.id = Uuid::random();
        interval.text = i % 3 == 0 ? "In stock" : i % 3 == 1 ? "Sold out" : "Back soon";
        interval.fieldName = "Stock";
        interval.startMilliseconds = start + i * minute;
        interval.endMilliseconds = start + (i + 1) * minute;
        series->textIntervals.push_back(interval);
    }
    series->window = {start, start + bars * minute};
    return series;
}

// Segments of five readings, each starting where the last one ended, solid and dashed in turn.
std::shared_ptr<const ChartSeries> numberSegments(int segments)
{
    auto series = std::make_shared<ChartSeries>();
    series->snapshotID = Uuid::random();
    series->field = {Uuid::random(), "Price", ReadingFieldType::number, false};
    series->title = "Price";
    series->hasNumberLane = true;
    std::vector<ChartReading> readings;
    const auto next = [&] {
        const auto i = static_cast<std::int64_t>(readings.size());
        readings.push_back({Uuid::random(),
                            series->field.id,
                            start + i * minute,
                            i + 1,
                            "Price",
                            ReadingValue::ofNumber(1000 + static_cast<double>((i * 7919) % 500))});
        return readings.back();
    };
    std::vector<ChartReading> run{next()};
    for (int s = 0; s < segments; ++s) {
        for (int k = 0; k < 4; ++k) {
            run.push_back(next());
        }
        series->numericSegments.push_back({s, ChartNumbers(run), s % 2 == 1});
        run = {run.back()};
    }
    series->numbers = ChartNumbers(readings);
    series->window = {start, start + static_cast<std::int64_t>(readings.size()) * minute};
    series->numericDomain = {900, 1600};
    series->numericTicks = {900, 1075, 1250, 1425, 1600};
    return series;
}

// Walks every mark of the lane once; the marks are the lane's last children.
std::size_t walk(QWidget& lane, std::size_t marks)
{
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(&lane);
    const int count = chart->childCount();
    std::size_t read = 0;
    for (int index = count - static_cast<int>(marks); index < count; ++index) {
        QAccessibleInterface* mark = chart->child(index);
        read += chart->indexOfChild(mark) == index ? 1 : 0;
        benchmark::DoNotOptimize(mark->text(QAccessible::Name));
        benchmark::DoNotOptimize(mark->text(QAccessible::Value));
        benchmark::DoNotOptimize(mark->rect());
    }
    return read;
}

void BM_TextLaneMarksWalk(benchmark::State& state)
{
    const std::shared_ptr<const ChartSeries> series = textBars(static_cast<int>(state.range(0)));
    bench::FrameTimes walks(1000);
    for (auto _ : state) {
        ChartTextChart lane(series);
        lane.resize(1000, lane.sizeHint().height());
        lane.show();
        QCoreApplication::processEvents();
        walks.start();
        const std::size_t read = walk(lane, series->textIntervals.size());
        walks.stop(state);
        if (read != series->textIntervals.size()) {
            state.SkipWithError("a mark was not found at its index");
        }
    }
    walks.report(state);
    state.counters["marks"] = static_cast<double>(series->textIntervals.size());
}

BENCHMARK(BM_TextLaneMarksWalk)->Arg(16'000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_NumberLaneMarksWalk(benchmark::State& state)
{
    const std::shared_ptr<const ChartSeries> series = numberSegments(static_cast<int>(state.range(0)));
    bench::FrameTimes walks(1000);
    std::size_t marks = 0;
    for (auto _ : state) {
        ChartNumberChart lane(series);
        lane.resize(1000, lane.sizeHint().height());
        lane.show();
        while (lane.drawing().points.empty()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        marks = numberLaneMarkCount(lane.drawnSegments(), lane.drawing().points);
        walks.start();
        const std::size_t read = walk(lane, marks);
        walks.stop(state);
        if (read != marks) {
            state.SkipWithError("a mark was not found at its index");
        }
    }
    walks.report(state);
    state.counters["marks"] = static_cast<double>(marks);
}

BENCHMARK(BM_NumberLaneMarksWalk)->Arg(8'000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
} // namespace tavlen::ui
