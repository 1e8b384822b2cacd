/*
 * Rounds a byte range inward to whole pages and passes what is left to madvise, whose result is
 * ignored, so a refusal goes unnoticed by the caller.
 */
#include "HugePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace tavlen {

void adviseHugePages(const void* data, std::size_t bytes) noexcept
{
    constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // The overflow test also covers the rounding up below, since bytes is at least hugePage once
    // it is reached.
    if (data == nullptr || bytes < hugePage || start > UINTPTR_MAX - bytes) {
        return;
    }
    // Start goes up and end goes down, so memory sharing an edge page is left out: 3 MiB starting
    // at 1 MiB gives 2 to 4 MiB, one huge page.
    const std::uintptr_t first = (start + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(hugePage - 1);
    if (first < end) {
        // Only advice: a kernel without huge pages refuses it and the pages come small, as before.
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
}

void populatePages(void* data, std::size_t bytes) noexcept
{
    const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    if (data == nullptr || start > UINTPTR_MAX - bytes) {
        return;
    }
    const std::uintptr_t first = (start + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t end = (start + bytes) & ~(pageSize - 1);
    if (first < end) {
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    }
}

} // namespace tavlen
