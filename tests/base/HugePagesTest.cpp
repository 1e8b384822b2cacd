#include "HugePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace tavlen {
namespace {

// The advice changes how pages are backed, never what they hold: a buffer written before and after it reads back
// whole, at any alignment, and ranges holding no whole huge page are left alone.
TEST(HugePagesTest, advisedBuffersKeepWhatTheyHoldAndSmallRangesAreLeftAlone)
{
    std::vector<std::uint32_t> buffer(3 << 20); // 12 MiB, at the allocator's alignment
    std::iota(buffer.begin(), buffer.begin() + 1000, 0u);
    adviseHugePages(buffer.data() + 1000, (buffer.size() - 1000) * sizeof(std::uint32_t));
    std::iota(buffer.begin() + 1000, buffer.end(), 1000u);
    for (std::size_t i = 0; i < buffer.size(); i += 4093) {
        ASSERT_EQ(buffer[i], i);
    }
    EXPECT_EQ(buffer.back(), buffer.size() - 1);

    adviseHugePages(nullptr, 1 << 30);
    adviseHugePages(buffer.data(), 0);
    adviseHugePages(buffer.data() + 1, 4096);
    adviseHugePages(reinterpret_cast<const void*>(UINTPTR_MAX - 4096), 1 << 22);
    EXPECT_EQ(buffer[1], 1u);
}

} // namespace
} // namespace tavlen
