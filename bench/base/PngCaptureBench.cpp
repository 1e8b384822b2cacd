// A long page's capture at scale 1 (1280 × 15000) and 2 (2560 × 30000): decoded whole, decoded only in the regions
// a check reads, beside libspng alone and a bare inflate (libdeflate in one pass as the whole decode does, ISA-L a
// batch at a time as the region decoder does), with the peak of memory each decode takes beyond the PNG bytes.
#include "BenchPage.h"
#include "Png.h"
#include "PngRegionDecoder.h"

#include <benchmark/benchmark.h>

#include <libdeflate.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <isa-l/igzip_lib.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavlen {
namespace {

// The bench page scaled by `scale` each way and cut to 15000 CSS pixels tall.
const std::string& capturePng(std::uint32_t scale)
{
    static std::string pngs[3];
    std::string& png = pngs[scale];
    if (png.empty()) {
        const RgbaImage page = decodePng(benchPagePng(), std::uint64_t{benchPageWidth} * benchPageHeight);
        RgbaImage capture{benchPageWidth * scale, 15000 * scale, {}};
        capture.pixels.resize(std::size_t{capture.width} * capture.height * 4);
        for (std::uint32_t y = 0; y < capture.height; ++y) {
            const std::uint8_t* source = &page.pixels[std::size_t{y / scale} * benchPageWidth * 4];
            std::uint8_t* target = &capture.pixels[std::size_t{y} * capture.width * 4];
            for (std::uint32_t x = 0; x < capture.width; ++x) {
                std::memcpy(target + std::size_t{x} * 4, source + std::size_t{x / scale} * 4, 4);
            }
        }
        png = encodePng(capture);
    }
    return png;
}

std::uint64_t pixelsOf(std::uint32_t scale)
{
    return std::uint64_t{benchPageWidth} * 15000 * scale * scale;
}

// Three Read regions of a check: a price near the top, a table in the middle, a line near the bottom (CSS pixels).
std::vector<PngRegion> checkRegions(std::uint32_t scale)
{
    std::vector<PngRegion> regions = {{200, 300, 400, 120}, {100, 7000, 1000, 600}, {40, 14500, 600, 40}};
    for (PngRegion& region : regions) {
        region = {region.x * scale, region.y * scale, region.width * scale, region.height * scale};
    }
    return regions;
}

std::string_view kilobytes(std::string_view line)
{
    line.remove_prefix(line.find(':') + 1);
    return line.substr(line.find_first_not_of(" \t"));
}

std::uint64_t statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) {
            return std::stoull(std::string(kilobytes(line)));
        }
    }
    return 0;
}

// The most resident memory `work` adds to the process while it runs once, measured in a forked child (whose high
// water mark starts at what it inherited), in bytes. `work` keeps what it made, so it is counted while resident.
double peakBytesOf(const std::function<void()>& work)
{
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // Memory the parent freed but kept in its heap would be used again unseen.
        ::malloc_trim(0);
        const std::uint64_t before = statusKilobytes("VmRSS:");
        work();
        const std::uint64_t peak = (std::max(statusKilobytes("VmHWM:"), statusKilobytes("VmRSS:")) - before) * 1024;
        [[maybe_unused]] const auto written = ::write(pipe[1], &peak, sizeof peak);
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::uint64_t peak = 0;
    const bool read = ::read(pipe[0], &peak, sizeof peak) == sizeof peak;
    ::close(pipe[0]);
    ::waitpid(child, nullptr, 0);
    return read ? static_cast<double>(peak) : -1;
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
    const std::vector<PngRegion> regions = checkRegions(scale);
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

BENCHMARK(BM_PngDecodeWhole_Capture)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PngDecodeRegions_Capture)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Baseline_BareInflate_Capture)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Baseline_SpngDecode_Capture)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Baseline_StreamingInflate_Capture)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace tavlen
