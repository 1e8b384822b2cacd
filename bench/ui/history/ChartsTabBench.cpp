#include "BenchWorkspace.h"
#include "ChartNumberChart.h"
#include "ChartPanel.h"
#include "ChartSnapshotReader.h"
#include "ChartsDataSource.h"
#include "Date.h"
#include "FrameTimes.h"
#include "MonitorCharts.h"
#include "MonitorChartsView.h"
#include "MonitorDatabase.h"
#include "SqliteConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <string>

// The Charts tab of a monitor checked every five minutes for a year: 100,000 checks with random ids, every tenth
// failed, the others with three readings (two numbers and a text) stored with their check, in a real workspace file.
// Budget: from the tab shown to its first number lane drawn and painted at most 300 ms for every opening, the whole
// range and the last week: max_ms of the openings, and first_ms for the first one of a session.
namespace tavlen::ui {
namespace {

constexpr int storedChecks = 100'000;
constexpr double budgetMilliseconds = 300;
constexpr std::int64_t fiveMinutes = 300'000;
const std::string monitorID = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";

std::string seed(std::int64_t first)
{
    // Appended piece by piece: g++ 12 warns wrongly about a literal added to a temporary string.
    std::string at("(");
    at.append(std::to_string(first)).append(" + i * ").append(std::to_string(fiveMinutes)).append(")");
    return "INSERT INTO monitors (id, name, version, created_at_ms) VALUES ('" + monitorID +
           "', 'Prices', 1, 0);"
           "INSERT INTO monitor_steps VALUES ('" +
           monitorID +
           "', 1, 1, '{\"steps\":[{\"content\":{\"openPage\":{\"delay\":1,\"url\":\"https://example.com/\","
           "\"viewport\":{\"deviceScaleFactor\":2,\"height\":900,\"mobile\":false,\"width\":1280}}},"
           "\"id\":\"9C5B2D61-0E4F-4B7A-8D3C-2A1F6E9B7C40\"},"
           "{\"content\":{\"read\":{\"fields\":[{\"id\":\"3E8A6F12-7B9D-4C05-A1E4-5D2C8B9F0A63\",\"instruction\":\"\","
           "\"name\":\"Price\",\"type\":\"number\"},{\"id\":\"4E8A6F12-7B9D-4C05-A1E4-5D2C8B9F0A63\",\"instruction\":"
           "\"\",\"name\":\"Status\",\"type\":\"text\"},{\"id\":\"5E8A6F12-7B9D-4C05-A1E4-5D2C8B9F0A63\","
           "\"instruction\":\"\",\"name\":\"Rating\",\"type\":\"number\"}],"
           "\"modelID\":\"71D4C9B8-2A5E-4F36-9B1C-E0F7A3D65248\",\"timeoutSeconds\":60}},"
           "\"id\":\"B2F71E3A-5C84-4D9E-A6B0-1C3D7E8F9A25\",\"region\":{\"height\":48,\"width\":220,\"x\":640,"
           "\"y\":312.5},\"sourceID\":\"9C5B2D61-0E4F-4B7A-8D3C-2A1F6E9B7C40\"}]}');"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(storedChecks) +
           ") INSERT INTO monitor_checks (id, monitor_id, started_at_ms, completed_at_ms, error_code, "
           "error_message) SELECT lower(printf('%s-%s-4%s-8%s-%s', hex(randomblob(4)), hex(randomblob(2)), "
           "substr(hex(randomblob(2)), 2), substr(hex(randomblob(2)), 2), hex(randomblob(6)))), '" +
           monitorID + "', " + at + ", " + at +
           " + 900, CASE WHEN i % 10 = 0 THEN 'provider_http_500' END, "
           "CASE WHEN i % 10 = 0 THEN 'The model provider failed.' END FROM n;"
           // A check's readings are stored together, as a check writes them.
           "INSERT INTO check_readings SELECT c.id, f.position, f.id, f.name, f.type, CASE f.position "
           "WHEN 0 THEN 1000 + (c.started_at_ms / 300000) % 577 WHEN 2 THEN (c.started_at_ms / 300000) % 50 / 10.0 "
           "END, CASE WHEN f.position = 1 THEN CASE WHEN c.started_at_ms % 7 = 0 THEN 'Sold out' ELSE 'In stock' END "
           "END FROM monitor_checks c, (SELECT 0 AS position, '3e8a6f12-7b9d-4c05-a1e4-5d2c8b9f0a63' AS id, "
           "'Price' AS name, 'number' AS type UNION ALL SELECT 1, '4e8a6f12-7b9d-4c05-a1e4-5d2c8b9f0a63', 'Status', "
           "'text' UNION ALL SELECT 2, '5e8a6f12-7b9d-4c05-a1e4-5d2c8b9f0a63', 'Rating', 'number') f "
           "WHERE c.error_code IS NULL ORDER BY c.started_at_ms, f.position";
}

// The snapshots straight from the reader, as the steps store reads them.
class ReaderSource final : public ChartsDataSource
{
public:
    explicit ReaderSource(MonitorDatabase& database)
        : m_reader(database)
    {}

    QCoro::Task<ChartSnapshot> loadSnapshot(Uuid monitor, ChartRange range, std::stop_token token) override
    {
        return m_reader.chartSnapshot(monitor, range, std::move(token));
    }

private:
    ChartSnapshotReader m_reader;
};

// The year of checks, ending a minute ago, in a workspace file made once.
struct StoredYear
{
    StoredYear()
    {
        const std::int64_t first = Date::now().milliseconds() - 60'000 - storedChecks * fiveMinutes;
        bench::finish(database.write([first](SqliteConnection& c) { c.execute(seed(first)); }));
    }

    bench::BenchDirectory directory;
    MonitorDatabase database{directory.path() / "Tavlen.sqlite"};
};

StoredYear& storedYear()
{
    static StoredYear year;
    return year;
}

// Every number lane of the view drawn with its marks.
bool allLanesDrawn(const MonitorChartsView& view)
{
    const std::vector<ChartPanel*> panels = view.panels();
    return !panels.empty() && std::all_of(panels.begin(), panels.end(), [](const ChartPanel* panel) {
        return panel->numberChart() == nullptr || panel->numberChart()->hasCurrentMarks();
    });
}

// From a new model and tab shown to its first number lane drawn and painted with its marks, in milliseconds; the
// view is left with all its lanes drawn, so nothing of it runs on into the next one. Nothing when the load failed.
std::optional<double> openToFirstLane(StoredYear& year, QWidget& window, ChartPreset preset, benchmark::State& state)
{
    ReaderSource source(year.database);
    const Uuid monitor = *Uuid::parse(monitorID);
    QElapsedTimer elapsed;
    elapsed.start();
    MonitorCharts model(monitor, source, preset);
    MonitorChartsView view(0, model);
    window.layout()->addWidget(&view);
    view.show();
    ChartNumberChart* lane = nullptr;
    while (lane == nullptr || !lane->hasCurrentMarks()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const std::vector<ChartPanel*> panels = view.panels();
        lane = panels.empty() ? nullptr : panels.front()->numberChart();
        if (model.error()) {
            state.SkipWithError(model.error()->c_str());
            return std::nullopt;
        }
    }
    // The marks are on screen once the paint they asked for has run.
    lane->repaint();
    const double milliseconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e6;
    state.counters["series"] = static_cast<double>(model.series().size());
    while (!allLanesDrawn(view)) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    view.hide();
    return milliseconds;
}

// A window of text shown and painted, as the main window is before any tab of it opens; each opening's tab is
// shown in it, in place of the text.
class MainWindow : public QWidget
{
public:
    MainWindow()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* text = new QLabel(QStringLiteral("Prices 12.50 Status Rating"), this);
        layout->addWidget(text);
        resize(900, 700);
        show();
        repaint();
        QCoreApplication::processEvents();
        text->hide();
    }
};

void chartsTabToFirstLane(benchmark::State& state, ChartPreset preset)
{
    StoredYear& year = storedYear();
    // In the application the main window has been painted before the Charts tab can open in it, so Qt's fonts,
    // styles and the window's buffer are warm, while the year's rows, the reader's threads and its memory are not:
    // that first opening is reported apart, then each later one.
    MainWindow window;
    const std::optional<double> first = openToFirstLane(year, window, preset, state);
    if (!first) {
        return;
    }
    state.counters["first_ms"] = *first;
    bench::FrameTimes openings(budgetMilliseconds);
    for (auto _ : state) {
        const std::optional<double> milliseconds = openToFirstLane(year, window, preset, state);
        if (!milliseconds) {
            return;
        }
        openings.add(state, *milliseconds);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    openings.report(state);
}

void BM_ChartsTabAllTimeToFirstLane(benchmark::State& state)
{
    chartsTabToFirstLane(state, ChartPreset::all);
}

void BM_ChartsTabLastWeekToFirstLane(benchmark::State& state)
{
    chartsTabToFirstLane(state, ChartPreset::week);
}

BENCHMARK(BM_ChartsTabAllTimeToFirstLane)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_ChartsTabLastWeekToFirstLane)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
} // namespace tavlen::ui
