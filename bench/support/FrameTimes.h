#pragma once

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tavlen::bench {

// The time of each frame of a benchmark, reported as the figures a frame budget is about: the 95th percentile
// and the slowest frame in milliseconds, the share of frames over the budget, and the budget itself. Each frame is
// also the iteration's manual time, so the benchmark's own time column is the mean frame.
class FrameTimes
{
public:
    explicit FrameTimes(double budgetMilliseconds)
        : m_budget(budgetMilliseconds)
    {}

    void start() { m_timer.start(); }

    // Ends the frame begun by start().
    void stop(benchmark::State& state) { add(state, static_cast<double>(m_timer.nsecsElapsed()) / 1e6); }

    // A frame timed by the caller.
    void add(benchmark::State& state, double milliseconds)
    {
        m_frames.push_back(milliseconds);
        state.SetIterationTime(milliseconds / 1e3);
    }

    void report(benchmark::State& state) const
    {
        if (m_frames.empty()) {
            return;
        }
        std::vector<double> sorted = m_frames;
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&sorted](double share) {
            const auto index = static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size()))) - 1;
            return sorted[std::min(index, sorted.size() - 1)];
        };
        const auto over = std::count_if(sorted.begin(), sorted.end(), [this](double ms) { return ms > m_budget; });
        state.counters["p50_ms"] = at(0.5);
        state.counters["p95_ms"] = at(0.95);
        state.counters["max_ms"] = sorted.back();
        state.counters["over_budget_pct"] = 100.0 * static_cast<double>(over) / static_cast<double>(sorted.size());
        state.counters["budget_ms"] = m_budget;
    }

private:
    double m_budget;
    QElapsedTimer m_timer;
    std::vector<double> m_frames;
};

} // namespace tavlen::bench
