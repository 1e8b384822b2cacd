/*
 * Times how long it takes to turn a region of a captured page into evidence, and sets beside it
 * what bare libspng needs for the same crop. A synthetic page and its node tree are built once, on
 * the first call to screenshot(), and that one result is shared by the benchmarks, which only read
 * it. Fetching it comes before each timed loop, so neither building the tree nor making the
 * screenshot counts. Results are kept in variables outside the loops, so the byte counters
 * describe the last iteration.
 */
#include "Base64.h"
#include "BenchPage.h"
#include "BenchPageTree.h"
#include "MainBundle.h"
#include "PageEvidenceProjection.h"
#include "Png.h"
#include "PreparedPageEvidence.h"
#include "StepsScreenshot.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace tavlen {
namespace {

// A typical Read region: a block of the page in the second screen.
constexpr BrowserRect region{200, 1400, 800, 600};
// The same rectangle as region, in whole pixels for cropPixels; change both together, or the
// baselines encode a different crop from the one the evidence is made of.
constexpr std::uint32_t cropX = 200, cropY = 1400, cropW = 800, cropH = 600;
// Each row adds six nodes, itself and five cells: 833 * 6 = 4,998, to which the footer and the
// document node are added.
constexpr int rowCount = 833;

// 5,000 nodes: a document with a table of 833 rows down the whole page, each a row header, three cells with
// text and a link named by its attribute, and a footer line.
BrowserPageTree pageTree()
{
    BrowserPageTree tree = bench::pageTreeWithDocument(benchPageWidth, benchPageHeight);
    for (int row = 0; row < rowCount; ++row) {
        // Rows are 18 high and 19 apart. The last one, row 832, starts at 100 + 19 * 832 = 15908
        // and ends at 15926, above the footer at 15950. The region from 1400 to 2000 meets rows 68
        // to 99.
        const double y = 100 + 19.0 * row;
        const std::string rowID = "r" + std::to_string(row);
        tree.nodes[0].children.push_back(rowID);
        tree.nodes.push_back(bench::pageTreeElement(rowID, "row", {40, y, 1200, 18}));
        // An index, not a reference: the push_back of each cell may move the nodes to new storage.
        const std::size_t rowAt = tree.nodes.size() - 1;
        for (int column = 0; column < 5; ++column) {
            const std::string id = rowID + "c" + std::to_string(column);
            tree.nodes[rowAt].children.push_back(id);
            // Columns start at 40, 280, 520, 760 and 1000, so the link column begins exactly at
            // the region's right edge (200 + 800).
            const BrowserRect box{40 + 240.0 * column, y + 1, 200, 16};
            BrowserPageTree::Node cell = bench::pageTreeElement(id,
                                                                column == 0   ? "rowheader"
                                                                : column == 4 ? "link"
                                                                              : "cell",
                                                                box);
            if (column == 4) {
                cell.name = "Details for item " + std::to_string(row);
                cell.nameSource = "attribute";
            } else {
                cell.text =
                    "Item " + std::to_string(row) + ", column " + std::to_string(column) + ": 42.50 \xE2\x82\xAC";
                // The euro sign takes three bytes in UTF-8 but is one character, hence the 2 taken
                // off: "Item 7, column 2: 42.50 €" has 27 bytes and 25 characters.
                cell.fragments = {{0, static_cast<std::int64_t>(cell.text->size()) - 2, box}};
                // Row and column numbers start at 1 here, and the list names the row's first cell,
                // which for column 0 is the cell itself.
                cell.structure = BrowserPageTree::Structure{
                    std::nullopt, row + 1, column + 1, 1, 1, std::vector<std::string>{rowID + "c0"}};
            }
            tree.nodes.push_back(cell);
        }
    }
    BrowserPageTree::Node footer = bench::pageTreeElement("footer", "paragraph", {40, 15950, 600, 16});
    footer.text = "Prices include VAT";
    footer.fragments = {{0, 18, {40, 15950, 600, 16}}};
    tree.nodes[0].children.push_back("footer");
    tree.nodes.push_back(footer);
    return tree;
}

const StepsScreenshot& screenshot()
{
    // A static local is initialised once, and the reference handed out stays valid until the
    // program ends.
    static const std::shared_ptr<const StepsScreenshot> shared = [] {
        overrideMainBundleDirectory(std::filesystem::path(TAVLEN_BUNDLE_DIR));
        BrowserSnapshot snapshot;
        snapshot.url = "https://shop.example/prices";
        snapshot.contentRect = {0, 0, benchPageWidth, benchPageHeight};
        // Image and content rectangle have the same size, one pixel to a page unit, which is why
        // page coordinates can serve as pixel offsets in cropPixels.
        snapshot.imageWidth = benchPageWidth;
        snapshot.imageHeight = benchPageHeight;
        snapshot.imageBase64 = base64Encode(benchPagePng());
        snapshot.pageTree = pageTree();
        snapshot.snapshotID = "snapshot";
        snapshot.capturedAt = "2026-03-01T10:00:01.500Z";
        return StepsScreenshot::make(snapshot);
    }();
    return *shared;
}

// Copies the crop row by row, because its rows are shorter than the image's. Nothing checks the
// bounds: the image must be at least 1000 pixels wide and 2000 high.
std::vector<std::uint8_t> cropPixels(const RgbaImage& image)
{
    std::vector<std::uint8_t> pixels(std::size_t{cropW} * cropH * 4);
    for (std::uint32_t row = 0; row < cropH; ++row) {
        // Four bytes a pixel: each copy moves 3,200 bytes, and row 1 of the crop is read from
        // pixel (200, 1401) and written at byte 3,200.
        std::memcpy(&pixels[std::size_t{row} * cropW * 4],
                    &image.pixels[(std::size_t{cropY + row} * image.width + cropX) * 4],
                    std::size_t{cropW} * 4);
    }
    return pixels;
}

// The whole evidence of the region: crop, PNG and projection of the 5,000-node tree.
void BM_PageEvidence_Region(benchmark::State& state)
{
    const StepsScreenshot& shot = screenshot();
    PreparedPageEvidence evidence;
    for (auto _ : state) {
        evidence = PreparedPageEvidence::make(shot, region);
        benchmark::DoNotOptimize(evidence);
    }
    state.counters["png_bytes"] = static_cast<double>(evidence.png.size());
    state.counters["tree_bytes"] = static_cast<double>(evidence.treeJSON.size());
}

// The projection alone, for the same region, and for the whole page (every node in the crop: the budget cuts).
void BM_PageEvidence_Projection(benchmark::State& state)
{
    const StepsScreenshot& shot = screenshot();
    // Argument 0 selects the region, any other value the whole page.
    const BrowserRect crop = state.range(0) == 0 ? region : BrowserRect{0, 0, benchPageWidth, benchPageHeight};
    std::string tree;
    for (auto _ : state) {
        tree = PageEvidenceProjection::project(shot, crop);
        benchmark::DoNotOptimize(tree);
    }
    state.counters["tree_bytes"] = static_cast<double>(tree.size());
}

// Baseline: libspng alone decoding the same crop's PNG and encoding its pixels again, default settings.
void BM_Baseline_SpngDecodeEncode_Crop(benchmark::State& state)
{
    // The crop and its first PNG are made before the loop, so only the decode and the second
    // encode are timed.
    const std::vector<std::uint8_t> pixels = cropPixels(screenshot().image());
    const std::string png = spngBareEncode(pixels.data(), pixels.size(), cropW, cropH);
    std::string encoded;
    for (auto _ : state) {
        const std::vector<std::uint8_t> decoded = spngBareDecode(png);
        encoded = spngBareEncode(decoded.data(), decoded.size(), cropW, cropH);
        benchmark::DoNotOptimize(encoded);
    }
    state.counters["png_bytes"] = static_cast<double>(encoded.size());
}

// Baseline: libspng alone cutting the crop out of the decoded page and encoding it, default settings.
void BM_Baseline_SpngEncode_Crop(benchmark::State& state)
{
    const RgbaImage& image = screenshot().image();
    std::string encoded;
    for (auto _ : state) {
        // The copy out of the page is inside the loop, so its cost and that of its 1,920,000-byte
        // buffer are part of the result.
        const std::vector<std::uint8_t> pixels = cropPixels(image);
        encoded = spngBareEncode(pixels.data(), pixels.size(), cropW, cropH);
        benchmark::DoNotOptimize(encoded);
    }
    state.counters["png_bytes"] = static_cast<double>(encoded.size());
}

BENCHMARK(BM_PageEvidence_Region)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageEvidence_Projection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_SpngDecodeEncode_Crop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_SpngEncode_Crop)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavlen
