// The Steps editor's screenshot of a long page captured at device scale 2 (2560 × 30000 pixels), made as the capture
// path makes it: the snapshot handed to a background job that checks the page tree, decodes the base64 text and the
// PNG whole, and the screenshot back on the main thread. Beside it, in the same run, the bare PNG decode of the same
// bytes. Budget: the screenshot ready within 15 % of Chromium's own capture of that page (2,102 ms measured, so
// 315 ms; TAVLEN_CHROMIUM_CAPTURE_MS=<ms> sets another figure), as p50_ms, p95_ms and max_ms of the runs. The first
// run, usually the slowest, stands for a process's first screenshot: it starts some seconds after the setup.
// TAVLEN_CAPTURE_PNGS=<folder> decodes Chromium's capture (catalogue-scale2.png, see CONTRIBUTING) instead of the
// benchmark's page.
#include "Background.h"
#include "Base64.h"
#include "BenchPage.h"
#include "BenchPageTree.h"
#include "BenchWorkspace.h"
#include "FrameTimes.h"
#include "MainBundle.h"
#include "Png.h"
#include "StepsScreenshot.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

namespace tavlen {
namespace {

constexpr std::uint32_t scale = 2;
constexpr std::uint32_t cssHeight = 15000;
constexpr double chromiumCaptureMilliseconds = 2102;

double budgetMilliseconds()
{
    const char* asked = std::getenv("TAVLEN_CHROMIUM_CAPTURE_MS");
    return 0.15 * (asked && *asked ? std::atof(asked) : chromiumCaptureMilliseconds);
}

// The bench page at device scale 2, cut to 15000 CSS pixels; or Chromium's capture when one is given.
const std::string& capturePng()
{
    static const std::string png = [] {
        if (const char* folder = std::getenv("TAVLEN_CAPTURE_PNGS"); folder && *folder) {
            std::ifstream file(std::string(folder) + "/catalogue-scale2.png", std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        return scaledBenchPagePng(scale, cssHeight);
    }();
    return png;
}

// A catalogue's tree: a document over 800 rows of five cells with text.
BrowserPageTree pageTree()
{
    BrowserPageTree tree = bench::pageTreeWithDocument(benchPageWidth, cssHeight);
    for (int row = 0; row < 800; ++row) {
        const double y = 100 + 18.0 * row;
        const std::string rowID = "r" + std::to_string(row);
        tree.nodes[0].children.push_back(rowID);
        tree.nodes.push_back(bench::pageTreeElement(rowID, "row", {40, y, 1200, 18}));
        const std::size_t rowAt = tree.nodes.size() - 1;
        for (int column = 0; column < 5; ++column) {
            const std::string id = rowID + "c" + std::to_string(column);
            tree.nodes[rowAt].children.push_back(id);
            const BrowserRect box{40 + 240.0 * column, y + 1, 200, 16};
            BrowserPageTree::Node cell = bench::pageTreeElement(id, "cell", box);
            cell.text = "Item " + std::to_string(row) + ", column " + std::to_string(column) + ": 42.50";
            cell.fragments = {{0, static_cast<std::int64_t>(cell.text->size()), box}};
            tree.nodes.push_back(cell);
        }
    }
    return tree;
}

const BrowserSnapshot& captureSnapshot()
{
    static const BrowserSnapshot snapshot = [] {
        overrideMainBundleDirectory(std::filesystem::path(TAVLEN_BUNDLE_DIR));
        const std::optional<PngSize> size = readPngSize(capturePng());
        BrowserSnapshot made;
        made.url = "https://shop.example/catalogue";
        made.contentRect = {0, 0, double(size->width) / scale, double(size->height) / scale};
        made.imageWidth = size->width;
        made.imageHeight = size->height;
        made.imageBase64 = base64Encode(capturePng());
        made.pageTree = pageTree();
        made.snapshotID = "snapshot";
        made.capturedAt = "2026-03-01T10:00:01.500Z";
        return made;
    }();
    return snapshot;
}

// How long the first run waits after the setup. Reused at once, the pages the setup's bitmaps freed are still
// backed; but nothing of that size is freed just before an application's first screenshot, and by then the kernel
// may have handed such memory back (a virtual machine reporting free pages to its host does within seconds), so
// that every page of the bitmap is fetched afresh.
constexpr auto settleAfterSetup = std::chrono::seconds(10);

// From the snapshot handed over to the screenshot back on the main thread, as the capture service decodes.
void BM_EditorScreenshotReady_CapturePath(benchmark::State& state)
{
    bench::FrameTimes runs(budgetMilliseconds());
    (void)captureSnapshot();
    std::this_thread::sleep_for(settleAfterSetup);
    for (auto _ : state) {
        BrowserSnapshot snapshot = captureSnapshot(); // what Chrome's frame gave, moved into the job as there
        runs.start();
        auto decode = [snapshot = std::move(snapshot)]() mutable { return StepsScreenshot::make(std::move(snapshot)); };
        std::shared_ptr<const StepsScreenshot> screenshot = bench::finish(runInBackground(std::move(decode)));
        runs.stop(state);
        benchmark::DoNotOptimize(screenshot);
    }
    runs.report(state);
    state.counters["png_MB"] = static_cast<double>(capturePng().size()) / (1024.0 * 1024.0);
}

// The bare operation beside it: the PNG alone decoded whole on the benchmark's thread.
void BM_Baseline_PngDecodeWhole(benchmark::State& state)
{
    bench::FrameTimes runs(budgetMilliseconds());
    const std::string& png = capturePng();
    for (auto _ : state) {
        runs.start();
        RgbaImage image = decodePng(png, StepsScreenshot::maximumPixels);
        runs.stop(state);
        benchmark::DoNotOptimize(image);
    }
    runs.report(state);
}

BENCHMARK(BM_EditorScreenshotReady_CapturePath)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_Baseline_PngDecodeWhole)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace
} // namespace tavlen
