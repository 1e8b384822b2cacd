// A long page's capture at scale 1 (1280 × 15000) and 2 (2560 × 30000): decoded whole, decoded only in the regions
// a check reads, beside libspng alone and a bare inflate (libdeflate in one pass as the whole decode does, ISA-L a
// batch at a time as the region decoder does), with the peak of memory each decode takes beyond the PNG bytes.
#include "BenchPage.h"
#include "PeakMemory.h"
#include "Png.h"
#include "PngRegionDecoder.h"

#include <benchmark/benchmark.h>

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <isa-l/igzip_lib.h>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace tavlen {
namespace {

// The bench page scaled by `scale` each way and cut to 15000 CSS pixels tall.
const std::string& capturePng(std::uint32_t scale)
{
    static std::string pngs[3];
    std::string& png = pngs[scale];
    if (png.empty()) {
        png = scaledBenchPagePng(scale, 15000);
    }
    return png;
}

std::uint64_t pixelsOf(std::uint32_t scale)
{
    return std::uint64_t{benchPageWidth} * 15000 * scale * scale;
}

// The Read regions of a check (CSS pixels): the benchmark's second argument 3 for a price near the top, a table in
// the middle and a line near the bottom; 1 for the price alone, where the rows below it need no unfiltering.
std::vector<PngRegion> checkRegions(std::uint32_t scale, std::int64_t count)
{
    std::vector<PngRegion> regions = {{200, 300, 400, 120}, {100, 7000, 1000, 600}, {40, 14500, 600, 40}};
    regions.resize(static_cast<std::size_t>(count));
    for (PngRegion& region : regions) {
        region = {region.x * scale, region.y * scale, region.width * scale, region.height * scale};
    }
    return regions;
}

void BM_PngDecodeWhole_Capture(benchmark::State& state)
{
    const auto scale = static_cast<std::uint32_t>(state.range(0));
    const std::string& png = capturePng(scale);
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodePng(png, pixelsOf(scale)));
    }
    state.counters["png_bytes"] = static_cast<double>(png.size());
    RgbaImage kept;
    state.counters["peak_bytes"] = peakBytesOf([&] { kept = decodePng(png, pixelsOf(scale)); });
}

void BM_PngDecodeRegions_Capture(benchmark::State& state)
{
    const auto scale = static_cast<std::uint32_t>(state.range(0));
    const std::string& png = capturePng(scale);
    const std::vector<PngRegion> regions = checkRegions(scale, state.range(1));
    double cropBytes = 0;
    for (const PngRegion& region : regions) {
        cropBytes += 4.0 * region.width * region.height;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodePngRegions(png, regions, pixelsOf(scale)));
    }
    state.counters["png_bytes"] = static_cast<double>(png.size());
    state.counters["crop_bytes"] = cropBytes;
    std::vector<RgbaImage> kept;
    state.counters["peak_bytes"] = peakBytesOf([&] { kept = decodePngRegions(png, regions, pixelsOf(scale)); });
}

// The compressed rows: every IDAT chunk's body, in order.
std::string compressedRows(const std::string& png)
{
    std::string rows;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        const std::size_t length = std::size_t{p[0]} << 24 | std::size_t{p[1]} << 16 | std::size_t{p[2]} << 8 | p[3];
        if (std::string_view(png.data() + at + 4, 4) == "IDAT") {
            rows.append(png.data() + at + 8, length);
        }
        at += 12 + length;
    }
    return rows;
}

// libspng alone, the general decoder.
void BM_Baseline_SpngDecode_Capture(benchmark::State& state)
{
    const std::string& png = capturePng(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(spngBareDecode(png));
    }
}

void BM_Baseline_BareInflate_Capture(benchmark::State& state)
{
    const auto scale = static_cast<std::uint32_t>(state.range(0));
    const std::string rows = compressedRows(capturePng(scale));
    std::vector<unsigned char> raw((std::size_t{benchPageWidth} * scale * 4 + 1) * 15000 * scale);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        if (libdeflate_zlib_decompress(decompressor, rows.data(), rows.size(), raw.data(), raw.size(), nullptr) !=
            LIBDEFLATE_SUCCESS) {
            state.SkipWithError("the rows did not inflate");
        }
        benchmark::DoNotOptimize(raw.data());
    }
    libdeflate_free_decompressor(decompressor);
}

void BM_Baseline_StreamingInflate_Capture(benchmark::State& state)
{
    const auto scale = static_cast<std::uint32_t>(state.range(0));
    std::string rows = compressedRows(capturePng(scale));
    std::vector<std::uint8_t> batch(256 * 1024);
    auto inflater = std::make_unique<inflate_state>();
    for (auto _ : state) {
        isal_inflate_init(inflater.get());
        inflater->crc_flag = ISAL_ZLIB;
        inflater->next_in = reinterpret_cast<std::uint8_t*>(rows.data());
        inflater->avail_in = static_cast<std::uint32_t>(rows.size());
        while (inflater->block_state != ISAL_BLOCK_FINISH) {
            inflater->next_out = batch.data();
            inflater->avail_out = static_cast<std::uint32_t>(batch.size());
            if (isal_inflate(inflater.get()) != ISAL_DECOMP_OK) {
                state.SkipWithError("the rows did not inflate");
                break;
            }
            benchmark::DoNotOptimize(batch.data());
        }
    }
}

// Chromium's own captures of a long catalogue page (1280 × 15000 CSS pixels), as the end-to-end measurement keeps
// them with TAVLEN_MEASURE_CAPTURE_SAVE=<folder>; TAVLEN_CAPTURE_PNGS=<folder> points here at them. Chromium chooses
// each row's filter, Paeth for many, where the captures above use Up throughout.
const std::string* chromiumCapture(benchmark::State& state)
{
    static std::string pngs[3];
    const auto scale = static_cast<std::uint32_t>(state.range(0));
    const char* folder = std::getenv("TAVLEN_CAPTURE_PNGS");
    if (!folder || !*folder) {
        state.SkipWithError("no Chromium capture: run the e2e test longCatalogue_decodeBesideChromesCapture with "
                            "TAVLEN_MEASURE_CAPTURE=1 TAVLEN_MEASURE_CAPTURE_SAVE=<folder>, then set "
                            "TAVLEN_CAPTURE_PNGS=<folder>");
        return nullptr;
    }
    if (pngs[scale].empty()) {
        std::ifstream file(std::string(folder) + "/catalogue-scale" + std::to_string(scale) + ".png", std::ios::binary);
        pngs[scale].assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    if (pngs[scale].empty()) {
        state.SkipWithError("TAVLEN_CAPTURE_PNGS holds no catalogue-scale<N>.png");
        return nullptr;
    }
    return &pngs[scale];
}

void BM_PngDecodeWhole_ChromiumCapture(benchmark::State& state)
{
    const std::string* png = chromiumCapture(state);
    const auto scale = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodePng(*png, pixelsOf(scale)));
    }
    if (png) {
        state.counters["png_bytes"] = static_cast<double>(png->size());
        RgbaImage kept;
        state.counters["peak_bytes"] = peakBytesOf([&] { kept = decodePng(*png, pixelsOf(scale)); });
    }
}

void BM_PngDecodeRegions_ChromiumCapture(benchmark::State& state)
{
    const std::string* png = chromiumCapture(state);
    const auto scale = static_cast<std::uint32_t>(state.range(0));
    const std::vector<PngRegion> regions = checkRegions(scale, state.range(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodePngRegions(*png, regions, pixelsOf(scale)));
    }
    if (png) {
        state.counters["png_bytes"] = static_cast<double>(png->size());
        std::vector<RgbaImage> kept;
        state.counters["peak_bytes"] = peakBytesOf([&] { kept = decodePngRegions(*png, regions, pixelsOf(scale)); });
    }
}

void BM_Baseline_SpngDecode_ChromiumCapture(benchmark::State& state)
{
    const std::string* png = chromiumCapture(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(spngBareDecode(*png));
    }
}

BENCHMARK(BM_PngDecodeWhole_Capture)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PngDecodeRegions_Capture)->ArgsProduct({{1, 2}, {3, 1}})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Baseline_BareInflate_Capture)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Baseline_SpngDecode_Capture)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Baseline_StreamingInflate_Capture)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PngDecodeWhole_ChromiumCapture)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PngDecodeRegions_ChromiumCapture)
    ->ArgsProduct({{1, 2}, {3, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_Baseline_SpngDecode_ChromiumCapture)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace tavlen
