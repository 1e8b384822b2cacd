/*
 * Checks that a screenshot made for a few regions holds the same pixels as one decoded whole, and
 * on request measures what the two cost in time and memory. Both tests capture a page through the
 * Open page step, turn the resulting screenshot back into a snapshot, and pass that to
 * StepsScreenshot::make with and without regions, so the two decodes start from the same PNG. The
 * pixel test also compares them with libspng's own decode. The measurement prints medians beside
 * the times the extension logged, and is skipped unless an environment variable gives a number of
 * runs.
 */
#include "Base64.h"
#include "EndToEndTest.h"
// The measuring tool of the benchmarks.
#include "../../bench/support/PeakMemory.h"
#include "PreparedPageEvidence.h"
#include "ReadingFailure.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <regex>
#include <vector>

namespace tavlen::test {
namespace {

// The snapshot the screenshot was made from, as the browser client handed it over.
BrowserSnapshot snapshotOf(const StepsScreenshot& shot)
{
    BrowserSnapshot snapshot;
    snapshot.url = shot.url();
    snapshot.capturedAt = shot.capturedAt();
    snapshot.snapshotID = shot.snapshotID();
    snapshot.pageTree = shot.pageTree();
    snapshot.contentRect = shot.contentRect();
    snapshot.geometry = shot.geometry();
    snapshot.imageWidth = shot.image().width;
    snapshot.imageHeight = shot.image().height;
    // The PNG's own bytes are encoded again, not the decoded pixels, so a screenshot made from
    // this snapshot decodes the very stream the first one did.
    snapshot.imageBase64 = base64Encode(shot.png());
    return snapshot;
}

// The capture decoded by libspng alone, to RGBA8.
RgbaImage decodeWithLibspng(const std::string& png)
{
    spng_ctx* ctx = spng_ctx_new(0);
    // libspng reads from this buffer without copying it, so png has to outlive the context.
    spng_set_png_buffer(ctx, png.data(), png.size());
    spng_ihdr header{};
    std::size_t length = 0;
    RgbaImage image;
    // If the header or the size cannot be read, the image stays empty and the caller's comparison
    // with the real pixels fails.
    if (spng_get_ihdr(ctx, &header) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &length) == 0) {
        image = {header.width, header.height, PixelBuffer::uninitialised(length)};
        // SPNG_DECODE_TRNS applies a tRNS chunk to the alpha channel. EXPECT rather than ASSERT
        // lets a failed decode go on to free the context.
        EXPECT_EQ(spng_decode_image(ctx, image.pixels.data(), length, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS), 0);
    }
    spng_ctx_free(ctx);
    return image;
}

// The casts drop fractions and cannot hold negative values, so crop must already be in whole
// pixels inside the image, as wholePixelCrop's results are here.
RgbaImage cropOf(const RgbaImage& image, const BrowserRect& crop)
{
    return cropImage(image,
                     static_cast<std::uint32_t>(crop.x),
                     static_cast<std::uint32_t>(crop.y),
                     static_cast<std::uint32_t>(crop.width),
                     static_cast<std::uint32_t>(crop.height));
}

TEST_F(EndToEndTest, realCapture_theCropsACheckDecodesAreThoseOfTheWholeCapture)
{
    useOpenPage(m_pages.url("/catalogue.html"), {TestPages::catalogueWidth, 800, 2, false});
    const StepsExecutionResult result = testOpenPage();
    ASSERT_EQ(result.failure, std::nullopt) << result.failure->message();
    // The step test keeps the whole bitmap, as the steps editor shows it.
    const auto whole = screenshot();
    ASSERT_NE(whole, nullptr);
    // Image pixels, twice the page's CSS size because the capture is at scale 2. They are doubles
    // so that the table below can mix them with fractional regions.
    const double width = 2 * TestPages::catalogueWidth;
    const double height = 2 * TestPages::catalogueHeight;
    ASSERT_EQ(whole->image().width, width);
    ASSERT_EQ(whole->image().height, height);
    const RgbaImage reference = decodeWithLibspng(whole->png());
    // Settles that the whole decode agrees with libspng before any crop is compared with either.
    ASSERT_EQ(reference.pixels, whole->image().pixels);

    struct Row
    {
        const char* name;
        BrowserRect region; // in image pixels, as a Read step stores it
        // False where the region shares no pixel with the image: wholePixelCrop must then give
        // nothing, and cropping must throw.
        bool onImage = true;
    };

    // The edge cases of a stored region. The one drawn from its far corner has negative sizes:
    // from (1000, 2000) by (-400, -300) it spans x 600 to 1000 and y 1700 to 2000. The one at the
    // bottom right starts 40.5 pixels before the right edge and is 200 wide, so 159.5 of them hang
    // outside.
    const Row rows[] = {
        {"the first aisle's first card", {64, 150, 580, 520}},
        {"fractional", {10.4, 5.5, 300.2, 80.7}},
        {"across aisles", {300, 1100, 1700, 300}},
        {"partly outside at the bottom right", {width - 40.5, height - 30.2, 200, 200}},
        {"drawn from its far corner", {1000, 2000, -400, -300}},
        {"the whole page", {0, 0, width, height}},
        {"the first pixel", {0, 0, 1, 1}},
        {"the last pixel", {width - 1, height - 1, 1, 1}},
        {"a row", {0, height / 2 + 1, width, 1}},
        {"a column", {1234, 0, 1, height}},
        {"entirely outside", {width + 10, 0, 10, 10}, false},
    };
    // The region entirely outside goes in with the others, so make must accept it and still keep
    // the crops of the rest.
    std::vector<BrowserRect> regions;
    for (const Row& row : rows) {
        regions.push_back(row.region);
    }
    // A scheduled check asks for its regions only.
    const auto check = StepsScreenshot::make(snapshotOf(*whole), regions);
    // With regions given, the whole bitmap is not kept, yet the image still reports its full size.
    EXPECT_TRUE(check->image().pixels.empty());
    EXPECT_EQ(check->image().width, width);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<BrowserRect> crop = wholePixelCrop(row.region, width, height);
        ASSERT_EQ(crop.has_value(), row.onImage);
        if (!crop) {
            // The failure must be the same whether the screenshot holds crops or the whole bitmap.
            EXPECT_THROW(PreparedPageEvidence::croppedPNG(*check, row.region), ReadingFailure);
            EXPECT_THROW(PreparedPageEvidence::croppedPNG(*whole, row.region), ReadingFailure);
            continue;
        }
        // Looked up by the whole-pixel crop, while croppedPNG takes the region as stored. Null
        // would mean that no pixels were kept for this crop.
        const RgbaImage* pixels = check->regionPixels(*crop);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels->width, crop->width);
        EXPECT_EQ(pixels->height, crop->height);
        // Compared inside EXPECT_TRUE, so a mismatch does not print both pixel buffers.
        EXPECT_TRUE(pixels->pixels == cropOf(whole->image(), *crop).pixels) << "not the crop of the whole decode";
        EXPECT_TRUE(pixels->pixels == cropOf(reference, *crop).pixels) << "not libspng's pixels";
        // What the model is sent; the whole page's pixels are compared above, and encoding it twice would cost
        // seconds under the sanitizers.
        if (crop->width < width || crop->height < height) {
            EXPECT_TRUE(PreparedPageEvidence::croppedPNG(*check, row.region) ==
                        PreparedPageEvidence::croppedPNG(*whole, row.region))
                << "the model would see another picture";
        }
    }

    // A check that reads near the top alone: the rows below its region are checked but never unfiltered.
    const BrowserRect top = *wholePixelCrop(rows[1].region, width, height);
    // rows[1] is the fractional region, which ends near y 86 of the image. The index depends on
    // the table's order, so a row inserted before it would change what is tested here.
    const auto topOnly = StepsScreenshot::make(snapshotOf(*whole), std::vector<BrowserRect>{rows[1].region});
    ASSERT_NE(topOnly->regionPixels(top), nullptr);
    EXPECT_TRUE(topOnly->regionPixels(top)->pixels == cropOf(reference, top).pixels);
}

// What follows measures; it asserts no time. TAVLEN_MEASURE_CAPTURE=<runs> turns it on, best in an optimised build;
// TAVLEN_MEASURE_CAPTURE_SAVE=<folder> keeps the captures there for the PNG benchmarks:
//   TAVLEN_MEASURE_CAPTURE=5 build-opt/tests/tavlen_e2e_tests --gtest_filter='*decodeBesideChromesCapture*'

double milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper of the
// two middle values: 1, 2, 3, 4 gives 3. No values give 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double millisecondsOf(const std::function<void()>& work)
{
    const auto started = std::chrono::steady_clock::now();
    work();
    return milliseconds(std::chrono::steady_clock::now() - started);
}

// The first two fields of /proc/loadavg are the averages over one and five minutes. They are
// printed before and after the runs, to show whether other work on the machine may have disturbed
// the figures.
std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one;
    std::string five;
    file >> one >> five;
    return one + " " + five;
}

// Chrome's own figures of its last capture, as the extension logged them: the whole capture and its screenshot.
std::pair<double, double> chromeCaptureMilliseconds(const std::string& log)
{
    // Must match the extension's log line word for word; without a match the function returns
    // zeros.
    const std::regex line(
        R"(capture: ([0-9]+) ms in all: settle [0-9]+ ms, first pixel [0-9]+ ms, screenshot ([0-9]+) ms)");
    std::pair<double, double> last{};
    // Each match overwrites the one before, so the latest capture in the log wins.
    for (auto match = std::sregex_iterator(log.begin(), log.end(), line); match != std::sregex_iterator(); ++match) {
        last = {std::stod((*match)[1].str()), std::stod((*match)[2].str())};
    }
    return last;
}

// Unset or not a number gives 0, which skips the measurement.
int measuredRuns()
{
    const char* asked = std::getenv("TAVLEN_MEASURE_CAPTURE");
    return asked ? std::atoi(asked) : 0;
}

// Skipped before Chromium starts unless asked for.
class CaptureMeasurement : public EndToEndTest
{
protected:
    void SetUp() override
    {
        if (measuredRuns() <= 0) {
            // GTEST_SKIP returns from SetUp, so the base class's SetUp is not reached and the test
            // body does not run.
            GTEST_SKIP() << "a measurement: TAVLEN_MEASURE_CAPTURE=<runs> runs it";
        }
        EndToEndTest::SetUp();
    }
};

TEST_F(CaptureMeasurement, longCatalogue_decodeBesideChromesCapture)
{
    const int runs = measuredRuns();
    std::cout << "load average before: " << loadAverage() << "\n";
    for (const double scale : {1.0, 2.0}) {
        useOpenPage(m_pages.url("/catalogue-long.html"), {TestPages::catalogueWidth, 800, scale, false});
        std::vector<double> screenshots;
        std::vector<double> chromeCaptures;
        std::vector<double> roundTrips;
        for (int run = 0; run < runs; ++run) {
            const auto before = m_browser->times().capture;
            const StepsExecutionResult result = testOpenPage();
            ASSERT_EQ(result.failure, std::nullopt) << result.failure->message();
            // times().capture is read before and after the step, and the difference is this run's
            // round trip.
            roundTrips.push_back(milliseconds(m_browser->times().capture - before));
            const auto [capture, shot] = chromeCaptureMilliseconds(extensionLogThrough("capturePage"));
            chromeCaptures.push_back(capture);
            screenshots.push_back(shot);
        }
        const BrowserSnapshot snapshot = snapshotOf(*screenshot());
        if (const char* folder = std::getenv("TAVLEN_MEASURE_CAPTURE_SAVE")) {
            std::ofstream(std::string(folder) + "/catalogue-scale" + std::to_string(int(scale)) + ".png",
                          std::ios::binary)
                << screenshot()->png();
        }
        // A check's three Read regions: a price near the top, a table in the middle, a line near the bottom.
        std::vector<BrowserRect> regions = {{200, 300, 400, 120}, {100, 7000, 1000, 600}, {40, 14500, 600, 40}};
        // Size of the three crops as RGBA, four bytes a pixel. At scale 1 they are 48,000 +
        // 600,000 + 24,000 pixels, about 2.56 MB; at scale 2 four times that, about 10.25 MB.
        double cropMegabytes = 0;
        // By reference: the regions are written in CSS pixels and scaled in place to the image
        // pixels that make expects.
        for (BrowserRect& region : regions) {
            region = {region.x * scale, region.y * scale, region.width * scale, region.height * scale};
            cropMegabytes += region.width * region.height * 4 / 1048576.0;
        }
        std::vector<double> wholes;
        std::vector<double> checks;
        // The two kinds alternate, so a change in the machine's load during the runs falls on
        // both. Each screenshot is dropped within its timed call, so freeing it is part of the
        // time.
        for (int run = 0; run < runs; ++run) {
            wholes.push_back(millisecondsOf([&] { StepsScreenshot::make(snapshot); }));
            checks.push_back(millisecondsOf([&] { StepsScreenshot::make(snapshot, regions); }));
        }
        // Holds each result beyond its measured call. The whole decode therefore stays in memory
        // until the check's screenshot replaces it.
        std::shared_ptr<const StepsScreenshot> kept;
        constexpr double megabyte = 1024 * 1024;
        const double wholePeak = peakBytesOf([&] { kept = StepsScreenshot::make(snapshot); }) / megabyte;
        const double checkPeak = peakBytesOf([&] { kept = StepsScreenshot::make(snapshot, regions); }) / megabyte;
        const double pngMegabytes = static_cast<double>(screenshot()->png().size()) / megabyte;
        std::cout << "scale " << scale << ": " << snapshot.imageWidth << "x" << snapshot.imageHeight << " PNG "
                  << pngMegabytes << " MB, medians of " << runs << ": Chrome's screenshot " << median(screenshots)
                  << " ms (its capture in all " << median(chromeCaptures) << " ms, the round trip to Tavlen "
                  << median(roundTrips) << " ms); decoded whole " << median(wholes) << " ms ("
                  << 100 * median(wholes) / median(screenshots) << " % of the screenshot), a check's three regions "
                  << median(checks) << " ms (" << 100 * median(checks) / median(screenshots)
                  << " %); peak beyond the snapshot: whole " << wholePeak << " MB, the check " << checkPeak << " MB ("
                  << checkPeak / pngMegabytes << " x the PNG; its crops " << cropMegabytes
                  << " MB; the snapshot's base64 text " << static_cast<double>(snapshot.imageBase64.size()) / megabyte
                  << " MB)\n";
    }
    std::cout << "load average after: " << loadAverage() << "\n";
}

} // namespace
} // namespace tavlen::test
