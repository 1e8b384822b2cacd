/*
 * Holds the one lock and byte count that the shelves of all element types share.
 */
#include "ChartBufferPool.h"

namespace tavlen {

std::mutex& ChartBufferPool::mutex()
{
    static auto* lock = new std::mutex();
    return *lock;
}

std::size_t ChartBufferPool::keptBytes()
{
    const std::lock_guard lock(mutex());
    return heldBytes();
}

// Read and changed only with mutex() held.
std::size_t& ChartBufferPool::heldBytes()
{
    static std::size_t bytes = 0;
    return bytes;
}

} // namespace tavlen
