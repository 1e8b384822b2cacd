// Judging a capture for parts Chrome had not drawn, as every check does before it uses one: a shop's long page at
// device scale 2 (2560 × 30000 pixels), whose tree nests its boxes as pages do (the page, its main part, sections,
// cards and their bodies) around pictures and lines of text. Reported beside the PNG decode that comes before it.
#include "BenchPage.h"
#include "BenchPageTree.h"
#include "CapturePixels.h"
#include "CaptureScale.h"
#include "Png.h"
#include "StepsScreenshot.h"
#include "UndrawnPart.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace tavlen {
namespace {

constexpr std::uint32_t scale = 2;
constexpr std::uint32_t cssHeight = 15000;
constexpr int sections = 25;
constexpr double sectionHeight = 600;

// 25 sections of 600 CSS px, each a heading and four cards of a picture, two lines of text and a price.
BrowserPageTree pageTree()
{
    BrowserPageTree tree = bench::pageTreeWithDocument(benchPageWidth, cssHeight);
    const auto add = [&](std::size_t parent, const std::string& id, const std::string& role, BrowserRect box) {
        tree.nodes[parent].children.push_back(id);
        tree.nodes.push_back(bench::pageTreeElement(id, role, box));
        return tree.nodes.size() - 1;
    };
    const auto line = [&](std::size_t parent, const std::string& id, const std::string& text, BrowserRect box) {
        const std::size_t at = add(parent, id, "paragraph", box);
        tree.nodes[at].text = text;
        tree.nodes[at].fragments = {{0, static_cast<std::int64_t>(text.size()), box}};
    };
    const std::size_t body = add(0, "body", "generic", {0, 0, benchPageWidth, cssHeight});
    add(body, "header", "banner", {0, 0, benchPageWidth, 96});
    const std::size_t main = add(body, "main", "main", {20, 0, benchPageWidth - 40, cssHeight});
    for (int s = 0; s < sections; ++s) {
        const double top = s * sectionHeight;
        const std::string id = "s" + std::to_string(s);
        const std::size_t section = add(main, id, "region", {20, top, benchPageWidth - 40, sectionHeight});
        line(section, id + "h", "Section " + std::to_string(s), {40, top + 20, 400, 32});
        for (int c = 0; c < 4; ++c) {
            const double left = 40 + 300.0 * c;
            const std::string card = id + "c" + std::to_string(c);
            const std::size_t cardAt = add(section, card, "article", {left, top + 80, 280, 480});
            add(cardAt, card + "p", "img", {left + 10, top + 90, 260, 200});
            const std::size_t cardBody = add(cardAt, card + "b", "generic", {left + 10, top + 300, 260, 250});
            line(cardBody, card + "t1", "A product with a long name", {left + 20, top + 310, 240, 20});
            line(cardBody, card + "t2", "that wraps onto a second line", {left + 20, top + 332, 240, 20});
            line(cardBody, card + "t3", "€ 49.90", {left + 20, top + 380, 100, 24});
        }
    }
    return tree;
}

void BM_UndrawnJudge_Suspects(benchmark::State& state)
{
    static const RgbaImage image = decodePng(scaledBenchPagePng(scale, cssHeight), StepsScreenshot::maximumPixels);
    static const CapturePixels pixels(image.width, image.height, {{PngRegion{0, 0, image.width, image.height}, image}});
    const BrowserPageTree tree = pageTree();
    std::vector<UndrawnPart> found;
    for (auto _ : state) {
        const UndrawnJudge judge(tree, CaptureScale(scale), image.width, image.height);
        found = judge.suspects(pixels);
        benchmark::DoNotOptimize(found);
    }
    state.counters["nodes"] = static_cast<double>(tree.nodes.size());
    state.counters["suspects"] = static_cast<double>(found.size());
    // What it suspected on this right page: the pictures lie where the page is plain white.
    std::string label;
    for (const UndrawnPart& part : found) {
        label += (label.empty() ? "" : "; ") + part.describe();
    }
    state.SetLabel(label);
}

// The decode that comes before judging, for scale.
void BM_Baseline_PngDecodeWhole(benchmark::State& state)
{
    const std::string png = scaledBenchPagePng(scale, cssHeight);
    for (auto _ : state) {
        RgbaImage image = decodePng(png, StepsScreenshot::maximumPixels);
        benchmark::DoNotOptimize(image);
    }
}

BENCHMARK(BM_UndrawnJudge_Suspects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_PngDecodeWhole)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavlen
