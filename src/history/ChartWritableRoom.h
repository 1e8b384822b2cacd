#pragma once

#include "HugePages.h"

#include <cstddef>

namespace tavlen {

// Room for capacity elements in a vector or string, its pages backed with memory at once. A chart read or build
// fills buffers of megabytes that are fresh the first time a process makes them, and where a page fault traps into
// a hypervisor (a virtual machine) each fresh 4 KiB page cost about ten microseconds at its first write, ten times
// what backing it in one call costs; room taken from memory that is backed already costs next to nothing more.
// Room smaller than this is left to fault in.
inline constexpr std::size_t smallestWritableRoom = std::size_t{64} << 10;

template <class Buffer> void reserveWritable(Buffer& buffer, std::size_t capacity)
{
    buffer.reserve(capacity);
    const std::size_t bytes = buffer.capacity() * sizeof(*buffer.data());
    if (bytes >= smallestWritableRoom) {
        adviseHugePages(buffer.data(), bytes);
        populatePages(buffer.data(), bytes);
    }
}

} // namespace tavlen
