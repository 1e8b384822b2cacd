/*
 * Measures PNG work on one bench page: decoding it whole, encoding it whole, and decoding it to
 * re-encode a cropped region. Each path runs through the project's codec and through bare libspng
 * on the same input, and decoding also has a libdeflate baseline that only inflates the rows.
 * Setup stays outside the timed loops. Decode rates count compressed PNG bytes and encode rates
 * count raw pixel bytes, so the two kinds of rate are not comparable with each other.
 */
#include "BenchPage.h"
#include "Png.h"

#include <benchmark/benchmark.h>

#include <libdeflate.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tavlen {
namespace {

constexpr std::uint32_t kWidth = benchPageWidth;
constexpr std::uint32_t kHeight = benchPageHeight;
// Widening the first factor makes the product 64-bit. The limit is exactly the page's own pixel
// count, so a larger bench page needs the constants to follow it.
constexpr std::uint64_t kMaxPixels = std::uint64_t{kWidth} * kHeight;
// A typical Read region: a block of a page in the second screen.
constexpr std::uint32_t kCropX = 200, kCropY = 1400, kCropW = 800, kCropH = 600;

void BM_PngDecodeCropEncode_Page(benchmark::State& state)
{
    const std::string& png = benchPagePng();
    std::size_t cropSize = 0;
    for (auto _ : state) {
        // The whole page is decoded before cropping, so the time includes rows and columns outside
        // the region.
        const RgbaImage image = decodePng(png, kMaxPixels);
        const std::string crop = encodePng(cropImage(image, kCropX, kCropY, kCropW, kCropH));
        cropSize = crop.size();
        benchmark::DoNotOptimize(crop);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * png.size()));
    state.counters["png_bytes"] = static_cast<double>(png.size());
    state.counters["crop_png_bytes"] = static_cast<double>(cropSize);
}

// Baseline: libspng alone, default encoder settings, decoding the same bytes and encoding the same region.
void BM_Baseline_SpngDecodeEncode_Page(benchmark::State& state)
{
    const std::string& png = benchPagePng();
    std::size_t cropSize = 0;
    // The region buffer is allocated once and overwritten in each iteration, so its allocation is
    // not timed, unlike that of the decoded pixels.
    std::vector<std::uint8_t> region(std::size_t{kCropW} * kCropH * 4);
    for (auto _ : state) {
        const std::vector<std::uint8_t> pixels = spngBareDecode(png);
        for (std::uint32_t row = 0; row < kCropH; ++row) {
            // Both buffers are tightly packed at 4 bytes per pixel. For row 2 the target offset is
            // 2 * 800 * 4 = 6400, and the source is column 200 of page row 1402; 3200 bytes are
            // copied. The page must be at least 1000 pixels wide and 2000 tall, or this reads past
            // its pixels.
            std::memcpy(&region[std::size_t{row} * kCropW * 4],
                        &pixels[(std::size_t{kCropY + row} * kWidth + kCropX) * 4],
                        std::size_t{kCropW} * 4);
        }
        const std::string crop = spngBareEncode(region.data(), region.size(), kCropW, kCropH);
        cropSize = crop.size();
        benchmark::DoNotOptimize(crop);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * png.size()));
    state.counters["png_bytes"] = static_cast<double>(png.size());
    state.counters["crop_png_bytes"] = static_cast<double>(cropSize);
}

// The whole page decoded, beside libspng alone and beside a bare inflate of its rows (libdeflate, no unfiltering):
// what is left above the inflate is the unfiltering and the spreading into RGBA.
void BM_PngDecode_Page(benchmark::State& state)
{
    const std::string& png = benchPagePng();
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodePng(png, kMaxPixels));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * png.size()));
}

void BM_Baseline_SpngDecode_Page(benchmark::State& state)
{
    const std::string& png = benchPagePng();
    for (auto _ : state) {
        benchmark::DoNotOptimize(spngBareDecode(png));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * png.size()));
}

void BM_Baseline_BareInflate_Page(benchmark::State& state)
{
    const std::string& png = benchPagePng();
    // The compressed rows: every IDAT chunk's body, in order.
    std::string rows;
    // The first 8 bytes are the PNG signature. A chunk takes at least 12 bytes: 4 for the length,
    // 4 for the type and 4 for the checksum.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        // The length is big-endian: bytes 0, 1, 0, 2 give 65,538. It counts the body alone.
        const std::size_t length = std::size_t{p[0]} << 24 | std::size_t{p[1]} << 16 | std::size_t{p[2]} << 8 | p[3];
        if (std::string_view(png.data() + at + 4, 4) == "IDAT") {
            rows.append(png.data() + at + 8, length);
        }
        // The 13-byte IHDR body, for example, moves at from 8 to 33, where the next chunk starts.
        at += 12 + length;
    }
    // Each row is one filter byte followed by 4 bytes per pixel, so this size holds only for a
    // non-interlaced, 8-bit RGBA page.
    std::vector<unsigned char> raw((std::size_t{kWidth} * 4 + 1) * kHeight);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        // With a null pointer for the output size, libdeflate reports success only if the data
        // fills raw exactly, so a wrong size for raw shows up as an error.
        if (libdeflate_zlib_decompress(decompressor, rows.data(), rows.size(), raw.data(), raw.size(), nullptr) !=
            LIBDEFLATE_SUCCESS) {
            state.SkipWithError("the rows did not inflate");
        }
        benchmark::DoNotOptimize(raw.data());
    }
    libdeflate_free_decompressor(decompressor);
    // Counted on the PNG's size rather than on the inflated rows, so the rate compares directly
    // with the two decoders above.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * png.size()));
}

BENCHMARK(BM_PngDecode_Page)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_SpngDecode_Page)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_BareInflate_Page)->Unit(benchmark::kMillisecond);

// The whole page encoded: our settings against libspng's defaults (size counter shows the trade).
void BM_PngEncode_Page(benchmark::State& state)
{
    // Decoded once before timing, so the loop measures encoding alone.
    const RgbaImage image = decodePng(benchPagePng(), kMaxPixels);
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string png = encodePng(image);
        size = png.size();
        benchmark::DoNotOptimize(png);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.pixels.size()));
    state.counters["png_bytes"] = static_cast<double>(size);
}

void BM_Baseline_SpngDefaultEncode_Page(benchmark::State& state)
{
    const RgbaImage image = decodePng(benchPagePng(), kMaxPixels);
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string png = spngBareEncode(image.pixels.data(), image.pixels.size(), kWidth, kHeight);
        size = png.size();
        benchmark::DoNotOptimize(png);
    }
    // Raw pixel bytes do not depend on how well an encoder compresses, so a smaller output does
    // not distort the rate; png_bytes shows the size separately.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.pixels.size()));
    state.counters["png_bytes"] = static_cast<double>(size);
}

BENCHMARK(BM_PngDecodeCropEncode_Page)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_SpngDecodeEncode_Page)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngEncode_Page)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_SpngDefaultEncode_Page)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavlen
