#include "ChartBufferPool.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tavlen {
namespace {

// A column type of this test's own, so that what other tests gave the pool stays apart.
struct Cell
{
    std::int64_t value = 0;
};

constexpr std::size_t large = ChartBufferPool::smallestBytes / sizeof(Cell);

TEST(ChartBufferPoolTest, aGivenColumnComesBackEmptyWithItsRoomAndOnlyWithinTheBound)
{
    std::vector<Cell> column = ChartBufferPool::take<Cell>(4 * large);
    column.assign(3 * large, Cell{7});
    const Cell* room = column.data();
    const std::size_t keptBefore = ChartBufferPool::keptBytes();
    ChartBufferPool::give(column);
    EXPECT_TRUE(column.empty());
    EXPECT_EQ(ChartBufferPool::keptBytes(), keptBefore + 4 * large * sizeof(Cell));

    // Too large a request, one under half the kept room, another element type or a small one get room of
    // their own.
    EXPECT_NE(ChartBufferPool::take<Cell>(5 * large).data(), room);
    EXPECT_NE(ChartBufferPool::take<Cell>(2 * large - 1).data(), room);
    EXPECT_EQ(ChartBufferPool::take<std::uint32_t>(2 * large).capacity(), 2 * large);
    std::vector<Cell> small = ChartBufferPool::take<Cell>(large / 2);
    EXPECT_EQ(small.capacity(), large / 2);
    ChartBufferPool::give(small);
    EXPECT_EQ(ChartBufferPool::keptBytes(), keptBefore + 4 * large * sizeof(Cell));

    const std::vector<Cell> again = ChartBufferPool::take<Cell>(2 * large);
    EXPECT_EQ(again.data(), room);
    EXPECT_TRUE(again.empty());
    EXPECT_GE(again.capacity(), 2 * large);
    EXPECT_EQ(ChartBufferPool::keptBytes(), keptBefore);

    // Past the bound a column is left to the allocator.
    std::vector<std::vector<Cell>> columns;
    for (std::size_t bytes = 0; bytes <= ChartBufferPool::maximumBytes; bytes += 4 * large * sizeof(Cell)) {
        columns.push_back(ChartBufferPool::take<Cell>(4 * large));
    }
    for (std::vector<Cell>& each : columns) {
        ChartBufferPool::give(each);
    }
    EXPECT_LE(ChartBufferPool::keptBytes(), ChartBufferPool::maximumBytes);
    EXPECT_GT(ChartBufferPool::keptBytes() + 4 * large * sizeof(Cell), ChartBufferPool::maximumBytes);
}

} // namespace
} // namespace tavlen
