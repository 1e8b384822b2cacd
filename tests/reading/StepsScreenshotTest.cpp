/*
 * Checks how StepsScreenshot::make turns a browser snapshot into a decoded picture, and in which
 * order it refuses what it cannot use. Helpers build a small sound snapshot around a real PNG; a
 * test then spoils one part of it and expects a particular failure. Chunks are also put together
 * by hand, so that a PNG header can declare a size nobody could hold in memory. The fixture points
 * the main bundle at the test's directory while a test runs.
 */
#include "StepsScreenshot.h"

#include "Base64.h"
#include "BridgeFailure.h"
#include "MainBundle.h"
#include "ReadingFailure.h"
#include "StepsText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlen {
namespace {

// Fills each channel, alpha included, with 0x80. The product is widened to size_t before
// multiplying; 3 × 2 gives 24 bytes.
RgbaImage solidImage(std::uint32_t width, std::uint32_t height)
{
    RgbaImage image{width, height, PixelBuffer(std::size_t{width} * height * 4, 0x80)};
    return image;
}

// CRC-32 as PNG chunks carry it: bits taken lowest first, the register starting as all ones and
// inverted at the end.
std::uint32_t crc32Of(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            // Subtracting the low bit from zero gives all ones or zero, so the polynomial is
            // applied only when the bit shifted out was 1.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// PNG stores its integers with the highest byte first: 3 becomes 00 00 00 03. The zero bytes stay
// in the string, as it is built from single characters.
std::string bigEndian(std::uint32_t value)
{
    return {static_cast<char>(value >> 24),
            static_cast<char>(value >> 16),
            static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// The length counts the data alone, while the checksum covers type and data. An empty IEND
// therefore has length 0 and still a checksum.
std::string chunk(std::string_view type, std::string_view data)
{
    const std::string typed = std::string(type) + std::string(data);
    return bigEndian(static_cast<std::uint32_t>(data.size())) + typed + bigEndian(crc32Of(typed));
}

// A well-formed PNG of a few dozen bytes that declares a width × height RGBA image and holds one empty
// compressed block: small enough for any frame, and a bitmap of width × height × 4 bytes once inflated.
std::string declaredPng(std::uint32_t width, std::uint32_t height)
{
    // The explicit length 5 keeps the zero bytes, at which a plain literal would end. With two
    // sizes of 4 bytes the header has the 13 bytes an IHDR needs.
    const std::string header = bigEndian(width) + bigEndian(height) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", "");
}

// The page rectangle is fixed at 3 × 2 to suit the image the tests pass. Both snapshot ids agree,
// so a test that wants a tree mismatch must change one of them.
BrowserSnapshot snapshotOf(const RgbaImage& image)
{
    BrowserSnapshot snapshot;
    snapshot.url = "https://example.com/";
    snapshot.contentRect = BrowserRect{0, 0, 3, 2};
    snapshot.imageWidth = image.width;
    snapshot.imageHeight = image.height;
    snapshot.imageBase64 = base64Encode(encodePng(image));
    snapshot.snapshotID = "snapshot-1";
    snapshot.capturedAt = "2026-01-02T03:04:05.678Z";
    snapshot.pageTree.snapshotId = "snapshot-1";
    snapshot.pageTree.startedAt = "2026-01-02T03:04:05.000Z";
    snapshot.pageTree.finishedAt = "2026-01-02T03:04:06.000Z";
    snapshot.pageTree.status = "unavailable";
    snapshot.pageTree.reasons = {"tree_unavailable"};
    return snapshot;
}

class StepsScreenshotTest : public testing::Test
{
protected:
    void SetUp() override { overrideMainBundleDirectory(std::filesystem::path(TAVLEN_BUNDLE_DIR)); }

    // The override lives outside the fixture, so it is withdrawn here lest it reach the tests that
    // run afterwards.
    void TearDown() override { overrideMainBundleDirectory(std::nullopt); }
};

TEST_F(StepsScreenshotTest, decodesTheImageAndKeepsThePageFacts)
{
    BrowserSnapshot snapshot = snapshotOf(solidImage(3, 2));
    auto first = StepsScreenshot::make(snapshot);
    // A second screenshot of the same snapshot shows that the id belongs to the screenshot, not to
    // the capture.
    auto second = StepsScreenshot::make(snapshot);
    EXPECT_EQ(first->image().width, 3u);
    EXPECT_EQ(first->image().height, 2u);
    EXPECT_EQ(first->image().pixels.size(), 24u);
    EXPECT_EQ(first->png(), *base64Decode(snapshot.imageBase64));
    EXPECT_EQ(first->capturedAt(), snapshot.capturedAt);
    EXPECT_EQ(first->snapshotID(), "snapshot-1");
    EXPECT_EQ(first->pageTree(), snapshot.pageTree);
    EXPECT_NE(first->id(), second->id());
}

// Each row spoils one thing in a snapshot that would otherwise be accepted, and all of them must
// end in the same message.
TEST_F(StepsScreenshotTest, refusesImagesThatCannotBeUsed)
{
    using Edit = std::function<void(BrowserSnapshot&)>;

    struct Row
    {
        const char* name;
        Edit edit;
    };

    const Row rows[] = {
        {"one pixel wider than announced", [](auto& s) { s.imageWidth += 1; }},
        {"one pixel lower than announced", [](auto& s) { s.imageHeight -= 1; }},
        {"much larger than announced", [](auto& s) { s.imageBase64 = base64Encode(encodePng(solidImage(400, 300))); }},
        {"data URL prefix", [](auto& s) { s.imageBase64 = "data:image/png;base64," + s.imageBase64; }},
        {"line break", [](auto& s) { s.imageBase64.insert(8, "\n"); }},
        {"not an image", [](auto& s) { s.imageBase64 = base64Encode("GIF89a not a png"); }},
        {"truncated PNG",
         [](auto& s) {
             std::string png = *base64Decode(s.imageBase64);
             // IEND takes the last 12 bytes, so cutting 20 also removes the end of the chunk
             // before it.
             s.imageBase64 = base64Encode(png.substr(0, png.size() - 20));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BrowserSnapshot snapshot = snapshotOf(solidImage(3, 2));
        row.edit(snapshot);
        try {
            StepsScreenshot::make(snapshot);
            // Does not stop the loop, so the remaining rows still run after one is wrongly
            // accepted.
            ADD_FAILURE() << "accepted";
        } catch (const ReadingFailure& error) {
            EXPECT_EQ(error.message(), steps_text::screenshotUnreadable);
        }
    }
}

// A PNG may declare any size in a few bytes; the limit is fixed, not the header's own size, so such a file is
// refused before its bitmap is allocated, whether whole or only regions are decoded. A page too tall for its
// device scale makes such an image too, sound as it is: the refusal says what helps.
TEST_F(StepsScreenshotTest, aTinyPngThatDeclaresAHugeImageIsRefusedBeforeAnythingIsAllocated)
{
    struct Row
    {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
    };

    // 46341 × 46341 × 4 is 8,589,953,124 bytes, which 32-bit arithmetic would wrap to 18,532. The
    // last row is 1280 × 2.625 = 3360 wide and 16,257 × 2.625 = 42,674.6 tall, rounded to 42675.
    const Row rows[] = {
        {"46341 × 46341, an 8.6 GB bitmap", 46341, 46341},
        {"100000 × 100000, beyond what can be allocated", 100000, 100000},
        {"one row beyond the limit", 16384, 8193},
        {"a single row of the widest size a PNG allows", 0x7FFFFFFF, 1},
        {"a 16,257 CSS px page at 1280 px and scale 2.625", 3360, 42675},
    };
    const std::optional<std::vector<BrowserRect>> wholeOrRegions[] = {std::nullopt,
                                                                      std::vector<BrowserRect>{{0, 0, 100, 40}}};
    for (const Row& row : rows) {
        for (const auto& onlyRegions : wholeOrRegions) {
            SCOPED_TRACE(std::string(row.name) + (onlyRegions ? ", regions only" : ", whole"));
            // Guards the table: a row within the limit would prove nothing. The product needs 64
            // bits, as 100000 × 100000 does not fit in 32.
            ASSERT_GT(std::uint64_t{row.width} * row.height, StepsScreenshot::maximumPixels);
            BrowserSnapshot snapshot = snapshotOf(solidImage(3, 2));
            // The announced size matches the PNG's header, so a size mismatch cannot be what gets
            // the image refused.
            snapshot.imageWidth = row.width;
            snapshot.imageHeight = row.height;
            snapshot.imageBase64 = base64Encode(declaredPng(row.width, row.height));
            try {
                StepsScreenshot::make(snapshot, onlyRegions);
                ADD_FAILURE() << "accepted";
            } catch (const ReadingFailure& error) {
                EXPECT_EQ(error.message(), steps_text::screenshotTooLarge);
            }
        }
    }
}

// Both the tree's id and the image are broken here; the type of the exception tells which was
// checked first.
TEST_F(StepsScreenshotTest, aTreeOfAnotherSnapshotFailsTheTreeCheckBeforeTheImageIsLookedAt)
{
    BrowserSnapshot snapshot = snapshotOf(solidImage(3, 2));
    snapshot.pageTree.snapshotId = "snapshot-2";
    snapshot.imageBase64 = "not base64";
    EXPECT_THROW(StepsScreenshot::make(snapshot), BridgeFailure);
}

} // namespace
} // namespace tavlen
