// Chromium's memory over a long run of captures through Tavlen's own path: Debian's Chromium with Tavlen's
// extension, the real TavlenBrowserHost of a test bundle and the browser client, each capture a session started,
// captured and finished as a check does. Reports the proportional set size of all of Chromium's processes after the
// first capture, after 50 and after the last, and the growth between the 50th and the last, in MB. Takes minutes:
// run it alone, `tavlen_chromium_bench --benchmark_filter=...` with TAVLEN_CHROMIUM_CAPTURES to change the count.
#include "BoundedWait.h"
#include "BrowserClient.h"
#include "BrowserConfiguration.h"
#include "BrowserRegistration.h"
#include "ChromiumProcess.h"
#include "HostHarness.h"
#include "InMemoryBrowserProfileRepository.h"
#include "MainBundle.h"
#include "ScopedEnvironment.h"
#include "TemporaryDirectory.h"
#include "TestPages.h"
#include "TimeSource.h"
#include "Uuid.h"

#include <benchmark/benchmark.h>

#include <sys/types.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace tavlen {
namespace {

using namespace std::chrono_literals;
using namespace tavlen::test;

// The process group of a /proc/<pid>/stat line: the fifth field, after the parenthesised command.
pid_t groupOf(const std::string& stat)
{
    const auto end = stat.rfind(')');
    if (end == std::string::npos) {
        return -1;
    }
    std::istringstream fields(stat.substr(end + 2));
    std::string state;
    pid_t parent = 0;
    pid_t group = -1;
    fields >> state >> parent >> group;
    return group;
}

// The proportional set size of every process in the group, in MB (smaps_rollup's "Pss:" lines, in kB).
double groupPssMegabytes(pid_t group)
{
    double kilobytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || groupOf(line) != group) {
            continue;
        }
        std::ifstream rollup(entry.path() / "smaps_rollup");
        for (std::string field; std::getline(rollup, field);) {
            if (field.starts_with("Pss:")) {
                kilobytes += std::stod(field.substr(4));
            }
        }
    }
    return kilobytes / 1024;
}

int captureCount()
{
    const char* chosen = std::getenv("TAVLEN_CHROMIUM_CAPTURES");
    return chosen && std::atoi(chosen) > 50 ? std::atoi(chosen) : 300;
}

void BM_ChromiumMemoryOverCaptures(benchmark::State& state)
{
    overrideMainBundleDirectory(std::filesystem::path(TAVLEN_BUNDLE_DIR));
    TemporaryDirectory home;
    ScopedEnvironment homeVariable{"HOME", home.path().c_str()};
    ScopedEnvironment configVariable{"XDG_CONFIG_HOME", (home.path() / "config").c_str()};
    TestBundle bundle;
    InMemoryBrowserProfileRepository profiles;
    TestPages pages;
    const BrowserBridgeResources resources = BrowserBridgeResources::load();
    BrowserClient::Options options;
    options.directory = bundle.rendezvous();
    options.registrations = BrowserRegistration::standard(bundle.root(), resources.configuration());
    BrowserClient client(profiles, systemTime(), resources, std::move(options));
    client.start();
    if (!waitUntil([&] { return !client.state().isSettingUp(); }, 90s)) {
        state.SkipWithError("the browser client did not set up");
        return;
    }
    ChromiumProcess chromium(home.path() / "config" / "chromium", home.path() / "chromium.log");
    if (!waitUntil([&] { return !client.state().profiles().empty(); }, 90s)) {
        state.SkipWithError("Chromium's extension never said hello");
        return;
    }
    waitBounded(client.selectProfile(client.state().profiles().front().id), 90s);
    if (!waitUntil([&] { return !client.state().checkingStatus() && client.isIdle(); }, 90s)) {
        state.SkipWithError("the browser client did not settle after choosing the profile");
        return;
    }

    const int captures = captureCount();
    const std::string url = pages.url("/prices.html");
    double first = 0;
    double atFifty = 0;
    double last = 0;
    for (auto _ : state) {
        for (int capture = 1; capture <= captures; ++capture) {
            const std::string execution = Uuid::random().uppercaseString();
            waitBounded(client.startSession(execution, url, std::nullopt, {}), 120s);
            benchmark::DoNotOptimize(waitBounded(client.captureSnapshot(2, {}), 120s));
            waitBounded(client.finishSession(execution, client.connectionID().value()), 120s);
            if (capture == 1 || capture % 50 == 0 || capture == captures) {
                last = groupPssMegabytes(chromium.processGroup());
                std::cerr << "capture " << capture << ": Chromium " << last << " MB PSS\n";
                if (capture == 1) {
                    first = last;
                }
                if (capture == 50) {
                    atFifty = last;
                }
            }
        }
    }
    state.counters["captures"] = captures;
    state.counters["pss_first_MB"] = first;
    state.counters["pss_at_50_MB"] = atFifty;
    state.counters["pss_last_MB"] = last;
    state.counters["growth_after_50_MB"] = last - atFifty;
    waitBounded(client.stop(), 30s);
    chromium.stop();
}

BENCHMARK(BM_ChromiumMemoryOverCaptures)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace tavlen
