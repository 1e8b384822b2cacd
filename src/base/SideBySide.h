#pragma once

#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace tavlen {

// How many processors this process may run on: its affinity mask (taskset, a container's cpuset), not the machine's
// count, which threads beyond it only share.
inline std::size_t usableProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<std::size_t>(std::max(CPU_COUNT(&set), 1));
    }
    return std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
}

// Runs work(i) for each i below count side by side: 0 on this thread, the others each on a thread of their own, or
// here too where no thread is to be had. Returns once all have ended. work must not throw: a thread has no one to
// throw to.
template <typename Work> void eachSideBySide(std::size_t count, const Work& work)
{
    std::vector<std::jthread> threads;
    threads.reserve(count);
    for (std::size_t i = 1; i < count; ++i) {
        try {
            threads.emplace_back(work, i);
        } catch (const std::system_error&) {
            work(i);
        }
    }
    if (count > 0) {
        work(0);
    }
}

// eachSideBySide for work that may throw: once all have ended, rethrows the first failure by i.
template <typename Work> void eachSideBySideRethrowing(std::size_t count, const Work& work)
{
    std::vector<std::exception_ptr> failures(count);
    eachSideBySide(count, [&](std::size_t i) {
        try {
            work(i);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    });
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

} // namespace tavlen
