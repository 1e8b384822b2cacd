#include "MainThreadWatchdog.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <fstream>

namespace tavlen::test {

namespace {

constexpr std::chrono::milliseconds beatInterval{5};

// How long this thread has waited, runnable, for a processor (the kernel's scheduler statistics), or zero where
// the kernel keeps none.
std::chrono::nanoseconds runQueueWait()
{
    std::ifstream stats("/proc/thread-self/schedstat");
    long long running = 0;
    long long waiting = 0;
    if (!(stats >> running >> waiting)) {
        return {};
    }
    return std::chrono::nanoseconds(waiting);
}

// The page faults this thread has taken that needed no reading from disk.
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// What a first touch of a fresh page costs on this machine: the median of three runs over 4 MiB, the size of a
// window's backing store.
std::chrono::nanoseconds pageFaultCost()
{
    const std::size_t pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t pages = (std::size_t{4} << 20) / pageSize;
    std::array<std::chrono::nanoseconds, 3> costs{};
    for (auto& cost : costs) {
        void* memory = mmap(nullptr, pages * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            return {};
        }
        auto* bytes = static_cast<volatile char*>(memory);
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t page = 0; page < pages; ++page) {
            bytes[page * pageSize] = 1;
        }
        cost = (std::chrono::steady_clock::now() - start) / pages;
        munmap(memory, pages * pageSize);
    }
    std::sort(costs.begin(), costs.end());
    return costs[1];
}

} // namespace

MainThreadWatchdog::MainThreadWatchdog(std::chrono::milliseconds limit)
    : m_limit(limit)
    , m_pageFaultCost(pageFaultCost())
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(beatInterval);
    connect(&m_timer, &QTimer::timeout, this, &MainThreadWatchdog::beat);
    resume();
}

void MainThreadWatchdog::resume()
{
    m_last = Clock::now();
    m_lastWait = runQueueWait();
    m_lastFaults = minorFaults();
    m_timer.start();
}

void MainThreadWatchdog::beat()
{
    const Clock::time_point now = Clock::now();
    const std::chrono::nanoseconds wait = runQueueWait();
    const long faults = minorFaults();
    // The gap beyond the timer's own interval is the time the loop did not turn, less the machine's share: the
    // time spent runnable but waiting for a processor, and first touches of fresh memory, which on this
    // project's virtual machines cost tens of microseconds a page (a new window's backing store alone is hundreds
    // of pages; a bare machine takes well under one microsecond).
    const auto machine = (wait - m_lastWait) + (faults - m_lastFaults) * m_pageFaultCost;
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_last - machine) - beatInterval;
    m_longest = std::max(m_longest, gap);
    if (gap > m_limit) {
        m_stalls.push_back({m_phase, gap});
    }
    m_last = now;
    m_lastWait = wait;
    m_lastFaults = faults;
}

QString MainThreadWatchdog::report() const
{
    QString lines;
    for (const Stall& stall : m_stalls) {
        lines += QStringLiteral("%1 ms in %2\n").arg(stall.length.count()).arg(stall.phase);
    }
    return lines;
}

} // namespace tavlen::test
