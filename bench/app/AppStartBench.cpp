#include "AppDelegate.h"
#include "BrowserClient.h"
#include "FrameTimes.h"
#include "MainBundle.h"
#include "MainWindow.h"
#include "MonitorDatabase.h"
#include "MonitorWorkspace.h"
#include "PaintCounter.h"
#include "SqliteConnection.h"
#include "StepsStore.h"
#include "TavlenApp.h"
#include "TavlenScenes.h"
#include "Uuid.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QListWidget>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace tavlen {
namespace {

constexpr int monitorCount = 100;
constexpr int checksPerMonitor = 1'000;

// Runs the event loop until done() holds or the limit passes; false on the limit. done() is checked every
// pollMs: 0 checks after every turn of the loop, for a measured wait that must not end up to a poll late.
template <class Done> bool runUntil(Done done, int limitMs = 30000, int pollMs = 5)
{
    if (done()) {
        return true;
    }
    // A nested loop that sleeps between checks, so waiting costs the process no processor time of its own.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    poll.start(pollMs);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

template <class T> T finish(QCoro::Task<T> task)
{
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto drive = [&]() -> QCoro::Task<void> {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            result = true;
        } else {
            result = co_await task;
        }
    };
    auto running = drive();
    // Storing the 100 monitors' checks takes longer than a minute on a busy machine; giving up while the task runs
    // would leave it to resume into a finished frame.
    if (!runUntil([&] { return result.has_value(); }, 15 * 60 * 1000)) {
        std::fputs("a task the benchmark waits for did not finish\n", stderr);
        std::abort();
    }
    if constexpr (!std::is_void_v<T>) {
        return *result;
    }
}

// A home of its own with a workspace of 100 monitors whose schedules are on, 1,000 stored checks each (one reading
// each, every tenth check failed), and a bundle identifier of its own.
struct BenchHome
{
    BenchHome()
    {
        char pattern[] = "/tmp/tavlen-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        for (const auto& [name, folder] : {std::pair{"HOME", ""},
                                           {"XDG_DATA_HOME", "data"},
                                           {"XDG_CONFIG_HOME", "config"},
                                           {"XDG_RUNTIME_DIR", "runtime"}}) {
            std::filesystem::create_directories(root / folder);
            ::setenv(name, (root / folder).c_str(), 1);
        }
        identifier = "org.tavlen.bench." + Uuid::random().lowercaseString();
        std::filesystem::create_directories(root / "bundle");
        std::ofstream(root / "bundle" / "Info.json") << R"({"CFBundleIdentifier":")" << identifier << R"("})";
        MonitorDatabase database(MonitorDatabase::defaultFileURL(identifier));
        finish(database.write([](SqliteConnection& connection) {
            for (int i = 0; i < monitorCount; ++i) {
                const std::string id = Uuid::random().lowercaseString();
                connection.execute(
                    "INSERT INTO monitors (id, name, version, created_at_ms, schedule_enabled) VALUES ('" + id +
                    "', 'Monitor " + std::to_string(i) + "', 1, 1000, 1)");
                connection.execute(
                    "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < " +
                    std::to_string(checksPerMonitor) +
                    ") INSERT INTO monitor_checks (id, monitor_id, started_at_ms, completed_at_ms, error_code, "
                    "error_message) SELECT lower(printf('%08x-%04x-4000-8000-000000000000', k, " +
                    std::to_string(i) + ")), '" + id +
                    "', 1000 + k * 300000, 1900 + k * 300000, CASE WHEN k % 10 = 0 THEN 'failed' END, "
                    "CASE WHEN k % 10 = 0 THEN 'Failed.' END FROM n");
                connection.execute("INSERT INTO check_readings SELECT id, 0, '3e8a6f12-7b9d-4c05-a1e4-5d2c8b9f0a63', "
                                   "'Price', 'number', k, NULL FROM (SELECT id, started_at_ms AS k FROM "
                                   "monitor_checks WHERE monitor_id = '" +
                                   id + "' AND error_code IS NULL)");
            }
        }));
    }

    ~BenchHome() { std::filesystem::remove_all(root); }

    std::filesystem::path root;
    std::string identifier;
};

// The application as the program builds it, ended as quitting ends it.
struct RunningApp
{
    explicit RunningApp(const BenchHome& home)
        : app([&] {
            TavlenAppEnvironment environment;
            environment.bundleDirectory = home.root / "bundle";
            return environment;
        }())
        , scenes(app)
    {}

    ~RunningApp()
    {
        finish(app.appDelegate().prepareForTermination());
        finish(app.stepsStore().waitUntilIdle(true));
    }

    TavlenApp app;
    TavlenScenes scenes;
};

// Notes when the sidebar's list has been painted with every monitor listed: at the turn of the event loop after
// that paint, so the paint itself counts.
class ListedWatch : public QObject
{
public:
    explicit ListedWatch(const QElapsedTimer& elapsed)
        : m_elapsed(elapsed)
    {}

    std::optional<std::int64_t> listedAt;
    QListWidget* list = nullptr;

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && list != nullptr && list->count() == monitorCount && !m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, [this] { listedAt = m_elapsed.nsecsElapsed(); });
        }
        return false;
    }

private:
    const QElapsedTimer& m_elapsed;
    bool m_pending = false;
};

// Budget: from the start to the main window painted with its 100 monitors listed, at most 300 ms every time (max_ms;
// first_paint_ms is the last start's first frame, which still says "Loading workspace…").
void startToMainWindowPainted(benchmark::State& state)
{
    overrideMainBundleDirectory(std::filesystem::path(TAVLEN_BUNDLE_DIR));
    BenchHome home;
    tavlen::bench::FrameTimes starts(300);
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        auto running = std::make_unique<RunningApp>(home);
        running->app.appDelegate().applicationDidFinishLaunching(false);
        ui::MainWindow* window = running->scenes.mainWindow();
        tavlen::bench::PaintCounter painted;
        window->installEventFilter(&painted);
        ListedWatch listed(elapsed);
        if (!runUntil([&] { return painted.paints > 0; }, 30000, 0)) {
            state.SkipWithError("the main window was never painted");
        }
        state.counters["first_paint_ms"] = static_cast<double>(elapsed.nsecsElapsed()) / 1e6;
        runUntil(
            [&] {
                if (listed.list == nullptr) {
                    listed.list = window->findChild<QListWidget*>(QStringLiteral("monitor-list"));
                    if (listed.list != nullptr) {
                        listed.list->viewport()->installEventFilter(&listed);
                        listed.list->viewport()->update();
                    }
                }
                return listed.listedAt.has_value();
            },
            30000,
            0);
        if (!listed.listedAt) {
            state.SkipWithError("the monitors were never listed");
        }
        starts.add(state, static_cast<double>(listed.listedAt.value_or(0)) / 1e6);
        state.counters["monitors"] = static_cast<double>(listed.list ? listed.list->count() : 0);
        window->removeEventFilter(&painted);
        if (listed.list != nullptr) {
            listed.list->viewport()->removeEventFilter(&listed);
        }
        running.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    starts.report(state);
}

BENCHMARK(startToMainWindowPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

double residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Budget: idle, at most 80 MB resident with the window open (rss_window_open_MB) and under 0.5 % of a processor
// with it hidden (cpu_window_hidden_percent): the resident size with the window open, then the processor's share
// over ten seconds with it hidden while the scheduler's one-second passes run over 100 scheduled monitors.
void idleWith100ScheduledMonitors(benchmark::State& state)
{
    overrideMainBundleDirectory(std::filesystem::path(TAVLEN_BUNDLE_DIR));
    BenchHome home;
    for (auto _ : state) {
        RunningApp running(home);
        running.app.appDelegate().applicationDidFinishLaunching(false);
        runUntil([&] { return running.app.workspace().loadState().isReady() && !running.app.workspace().isBusy(); });
        QEventLoop settle;
        QTimer::singleShot(2000, &settle, &QEventLoop::quit);
        settle.exec();
        state.counters["rss_window_open_MB"] = residentMegabytes();
        running.scenes.mainWindow()->hide();
        const double cpuBefore = cpuSeconds();
        QElapsedTimer idle;
        idle.start();
        QEventLoop idleLoop;
        QTimer::singleShot(10000, &idleLoop, &QEventLoop::quit);
        idleLoop.exec();
        state.counters["cpu_window_hidden_percent"] =
            100.0 * (cpuSeconds() - cpuBefore) / (static_cast<double>(idle.elapsed()) / 1000.0);
        state.counters["scheduled"] = static_cast<double>(running.app.scheduler().snapshot().states.size());
        state.SetIterationTime(static_cast<double>(idle.elapsed()) / 1000.0);
    }
}

BENCHMARK(idleWith100ScheduledMonitors)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
} // namespace tavlen
