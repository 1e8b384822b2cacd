#include "EndToEndTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

// The machine's load over the last minute.
double loadAverage()
{
    std::ifstream file("/proc/loadavg");
    double load = 0;
    file >> load;
    return load;
}

// In cells of this many device px: a cell all white in a capture where the page draws colour is a part Chrome left
// undrawn (its tiles are 256 px).
constexpr std::uint32_t cellSize = 32;

// The cells (x, y in cells) that are plain white in the capture and hold colour in a quarter or more of the
// reference's pixels.
std::vector<std::pair<std::uint32_t, std::uint32_t>> cellsLeftWhite(const RgbaImage& capture,
                                                                    const RgbaImage& reference)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;
    if (capture.width != reference.width || capture.height != reference.height) {
        return cells;
    }
    const auto white = [](const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* pixel = &image.pixels[(std::size_t{y} * image.width + x) * 4];
        return pixel[0] == 0xFF && pixel[1] == 0xFF && pixel[2] == 0xFF;
    };
    for (std::uint32_t top = 0; top + cellSize <= capture.height; top += cellSize) {
        for (std::uint32_t left = 0; left + cellSize <= capture.width; left += cellSize) {
            bool plain = true;
            std::uint32_t coloured = 0;
            for (std::uint32_t y = top; y < top + cellSize && plain; ++y) {
                for (std::uint32_t x = left; x < left + cellSize; ++x) {
                    plain = plain && white(capture, x, y);
                    coloured += white(reference, x, y) ? 0 : 1;
                }
            }
            if (plain && coloured * 4 >= cellSize * cellSize) {
                cells.emplace_back(left / cellSize, top / cellSize);
            }
        }
    }
    return cells;
}

// Captures of the end-to-end pages that do not move, through the executor's Open page step, each compared with a
// capture of the same page after a long delay; and what each capture phase cost (the capture and any second looks).
// A measurement, skipped unless TAVLEN_MEASURE_STILL_PAGES=<rounds> asks for it; TAVLEN_MEASURE_DELAY=<seconds> sets
// the step's delay (0 unless given). Run it beside the same with another extension (TAVLEN_EXTENSION) to compare.
class StillPagesMeasurement : public EndToEndTest
{
protected:
    void SetUp() override
    {
        const char* asked = std::getenv("TAVLEN_MEASURE_STILL_PAGES");
        m_rounds = asked ? std::atoi(asked) : 0;
        if (m_rounds <= 0) {
            GTEST_SKIP() << "a measurement: TAVLEN_MEASURE_STILL_PAGES=<rounds> runs it";
        }
        const char* delay = std::getenv("TAVLEN_MEASURE_DELAY");
        m_delay = delay ? delay : "0";
        EndToEndTest::SetUp();
    }

    // The capture of the page after the delay; null when the step failed (said on the output).
    std::shared_ptr<const StepsScreenshot>
    capture(const std::string& path, double scale, const std::string& delay, std::chrono::milliseconds& phase)
    {
        useOpenPage(m_pages.url(path), {1280, 800, scale, false});
        m_openPage->content().openPageSettings()->setScreenshotDelayText(delay);
        const auto before = m_browser->times().capture + m_browser->times().looks;
        const StepsExecutionResult result = testOpenPage();
        phase = std::chrono::duration_cast<std::chrono::milliseconds>(m_browser->times().capture +
                                                                      m_browser->times().looks - before);
        if (result.failure) {
            std::cout << path << " at scale " << scale << ": failed: " << result.failure->message() << "\n";
            return nullptr;
        }
        return screenshot();
    }

    int m_rounds = 0;
    std::string m_delay;
};

TEST_F(StillPagesMeasurement, undrawnTilesAndCapturePhase)
{
    const std::vector<std::pair<std::string, double>> pages{
        {"/prices.html", 1},
        {"/fixed.html", 1},
        {"/wide-bands.html", 1},
        {"/hero.html", 1},
        {"/gallery.html", 1},
        {"/catalogue.html", 1},
        {"/long.html", 1},
        {"/prices.html", 2},
        {"/fixed.html", 2},
        {"/wide-bands.html", 2},
        {"/hero.html", 2},
        {"/gallery.html", 2},
    };
    std::map<std::string, RgbaImage> references;
    std::map<std::string, std::vector<long long>> phases;
    int captures = 0;
    int withWhite = 0;
    int failed = 0;
    for (int round = 0; round < m_rounds; ++round) {
        for (const auto& [path, scale] : pages) {
            const std::string name = path + " at scale " + std::to_string(scale).substr(0, 3);
            std::chrono::milliseconds phase{};
            if (!references.contains(name)) {
                const auto reference = capture(path, scale, "8", phase);
                if (reference == nullptr) {
                    continue;
                }
                references[name] = reference->image();
            }
            const auto shot = capture(path, scale, m_delay, phase);
            if (shot == nullptr) {
                ++failed;
                continue;
            }
            ++captures;
            phases[name].push_back(phase.count());
            const auto cells = cellsLeftWhite(shot->image(), references[name]);
            if (!cells.empty()) {
                ++withWhite;
                std::cout << name << ": " << cells.size() << " cells of " << cellSize
                          << " px left white, the first at cell " << cells.front().first << "," << cells.front().second
                          << " (load " << loadAverage() << ")\n";
            }
        }
        std::cout << "round " << (round + 1) << " of " << m_rounds << " (load " << loadAverage() << ")\n";
    }
    for (auto& [name, times] : phases) {
        std::sort(times.begin(), times.end());
        long long sum = 0;
        for (const long long each : times) {
            sum += each;
        }
        std::cout << name << ": capture phase median " << times[times.size() / 2] << " ms, mean "
                  << sum / static_cast<long long>(times.size()) << " ms over " << times.size() << "\n";
    }
    std::cout << "Captures: " << captures << ", with a part left white: " << withWhite << ", failed: " << failed
              << "\n";
}

} // namespace
} // namespace tavlen::test
