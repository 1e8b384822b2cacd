#pragma once

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

namespace tavlen {

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), 0 when absent.
inline std::uint64_t statusKilobytes(std::string_view field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) {
            return std::stoull(line.substr(field.size()));
        }
    }
    return 0;
}

// The most resident memory `work` adds to the process while it runs once, measured in a forked child, in bytes;
// -1 when it could not be measured. `work` keeps what it made, so it is counted while resident.
inline double peakBytesOf(const std::function<void()>& work)
{
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // Memory the parent freed but kept in its heap would be used again unseen.
        ::malloc_trim(0);
        // The high-water mark starts again from what the child holds now.
        std::ofstream("/proc/self/clear_refs") << "5";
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

} // namespace tavlen
