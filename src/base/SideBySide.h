#pragma once

#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace tavlen {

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

} // namespace tavlen
