#include "BrowserClientState.h"
#include "BrowserConnection.h"
#include "BrowserConnectionButton.h"
#include "BrowserConnectionPopover.h"
#include "ChromeLauncher.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <memory>

// The Chrome connection popover open while a monitor checks: the client passes through its working, execution and
// status-checking states, each a property of its own and a signal of its own, most of them changing nothing the
// popover shows. One such step of the client, with the popover following it and the event loop turned, is timed
// with the desktop's own Chrome lookup (the PATH searched for two programs).
namespace tavlen::ui {
namespace {

// A connection whose client state the benchmark steps through; the benchmarks build without the tests' doubles.
class SteppedBrowserConnection final : public BrowserConnection
{
public:
    const BrowserClientState& state() const override { return clientState; }

    bool canSelectProfile() const override { return true; }

    QCoro::Task<void> selectProfile(std::string) override { co_return; }

    BrowserClientState clientState;
};

void BM_PopoverFollowsOneClientStep(benchmark::State& state)
{
    SteppedBrowserConnection connection;
    connection.clientState.setProfiles({BrowserProfile{
        .id = "11111111-aaaa", .profileName = "Work", .selected = true, .version = "0.1.0", .connectionID = "1"}});
    connection.clientState.setSelectedProfileID(std::string("11111111-aaaa"));
    QWidget window;
    auto* button = new BrowserConnectionButton(connection,
                                               std::make_shared<SystemChromeLauncher>(),
                                               QStringLiteral("/opt/tavlen/lib/tavlen/Resources/extension"));
    (new QVBoxLayout(&window))->addWidget(button);
    window.resize(300, 80);
    window.show();
    while (!window.windowHandle()->isExposed()) {
        QCoreApplication::processEvents();
    }
    button->setShowsConnection(true);
    QCoreApplication::processEvents();
    if (button->popover() == nullptr) {
        state.SkipWithError("the popover did not open");
        return;
    }
    BrowserClientState& client = connection.clientState;
    int step = 0;
    for (auto _ : state) {
        const bool working = ++step % 2 == 1;
        client.setWorking(working);
        client.setExecutionID(working ? std::optional<std::string>("execution") : std::nullopt);
        client.setCheckingStatus(working);
        client.setFinishingSession(!working);
        QCoreApplication::processEvents();
    }
}

BENCHMARK(BM_PopoverFollowsOneClientStep)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tavlen::ui
