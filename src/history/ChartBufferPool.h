#pragma once

#include "ChartWritableRoom.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace tavlen {

// The large columns of chart builds, kept once their series are gone for the builds after them. A build of
// 100,000 checks fills megabytes, and where the first touch of fresh memory costs tens of microseconds a page (a
// loaded virtual machine) touching them afresh costs more than the build computes; kept, they are reused warm.
// Holds at most maximumBytes; columns smaller than smallestBytes are left to the allocator. Thread-safe.
class ChartBufferPool
{
public:
    static constexpr std::size_t maximumBytes = std::size_t{24} << 20;
    static constexpr std::size_t smallestBytes = std::size_t{64} << 10;

    // The bytes of room the pool keeps now.
    static std::size_t keptBytes();

    // An empty vector with room for capacity elements, its pages backed (reserveWritable), a kept one when one is
    // large enough. A kept one over twice the room asked for stays kept: a small chart would otherwise hold a large
    // chart's room for its life, outside the pool's bound.
    template <class T> static std::vector<T> take(std::size_t capacity)
    {
        std::vector<T> vector;
        if (capacity * sizeof(T) >= smallestBytes) {
            const std::lock_guard lock(mutex());
            std::vector<std::vector<T>>& kept = shelf<T>();
            auto best = kept.end();
            for (auto it = kept.begin(); it != kept.end(); ++it) {
                if (it->capacity() >= capacity && it->capacity() / 2 <= capacity &&
                    (best == kept.end() || it->capacity() < best->capacity())) {
                    best = it;
                }
            }
            if (best != kept.end()) {
                vector = std::move(*best);
                kept.erase(best);
                heldBytes() -= vector.capacity() * sizeof(T);
            }
        }
        reserveWritable(vector, capacity);
        return vector;
    }

    // Keeps the vector's room for a later take, when it is large and the pool has room; leaves it empty.
    template <class T> static void give(std::vector<T>& vector)
    {
        const std::size_t bytes = vector.capacity() * sizeof(T);
        vector.clear();
        if (bytes < smallestBytes) {
            return;
        }
        const std::lock_guard lock(mutex());
        if (heldBytes() + bytes > maximumBytes) {
            return;
        }
        heldBytes() += bytes;
        shelf<T>().push_back(std::move(vector));
    }

private:
    static std::mutex& mutex();
    static std::size_t& heldBytes();

    // Never destroyed: series held by static objects may give their columns back during exit.
    template <class T> static std::vector<std::vector<T>>& shelf()
    {
        static auto* kept = new std::vector<std::vector<T>>();
        return *kept;
    }
};

} // namespace tavlen
