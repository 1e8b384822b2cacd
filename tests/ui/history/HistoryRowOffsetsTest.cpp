/*
 * Checks HistoryRowOffsets by keeping a plain vector of row heights beside it, making each change
 * to both, and comparing tops, the total and position lookups with sums taken over the vector. A
 * shared helper does the comparing after single height changes and after rows are inserted or
 * erased. The last test takes a hundred thousand equal rows instead and compares with sums worked
 * out by hand. The random heights come from generators with fixed seeds, so a failing case comes
 * back on the next run.
 */
#include "HistoryRowOffsets.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace tavlen::ui {
namespace {

// Tops and the row at every position, against plain prefix sums.
void expectAgreesWithPrefixSums(const HistoryRowOffsets& offsets, const std::vector<int>& heights)
{
    std::int64_t top = 0;
    for (int i = 0; i < static_cast<int>(heights.size()); ++i) {
        ASSERT_EQ(offsets.top(i), top) << "row " << i;
        // A row owns its top edge and the pixels down to top + height - 1. With heights 10 and 5,
        // positions 0 to 9 give row 0 and 10 to 14 give row 1. This needs heights of at least 1: a
        // row of height 0 would share its top with the next.
        ASSERT_EQ(offsets.indexAt(top), i) << "the top edge of row " << i;
        ASSERT_EQ(offsets.indexAt(top + heights[static_cast<std::size_t>(i)] - 1), i) << "the last pixel of row " << i;
        top += heights[static_cast<std::size_t>(i)];
    }
    EXPECT_EQ(offsets.total(), top);
    EXPECT_EQ(offsets.indexAt(top), offsets.count());
    EXPECT_EQ(offsets.indexAt(top + 1000), offsets.count());
    EXPECT_EQ(offsets.indexAt(-5), 0);
}

TEST(HistoryRowOffsetsTest, topsAndRowsAtPositionsMatchPrefixSumsAfterChanges)
{
    // With 0 or 1 rows, count / 2 is 0 and the change loop is skipped, so the index distribution
    // is not built with an upper bound of -1.
    for (const int count : {0, 1, 2, 7, 64, 1000, 1025}) {
        SCOPED_TRACE(count);
        std::mt19937 random(static_cast<unsigned>(count));
        std::vector<int> heights(static_cast<std::size_t>(count));
        for (int& height : heights) {
            height = std::uniform_int_distribution(1, 400)(random);
        }
        HistoryRowOffsets offsets(heights);
        expectAgreesWithPrefixSums(offsets, heights);
        for (int change = 0; change < count / 2; ++change) {
            const int index = std::uniform_int_distribution(0, count - 1)(random);
            heights[static_cast<std::size_t>(index)] = std::uniform_int_distribution(1, 400)(random);
            offsets.setHeight(index, heights[static_cast<std::size_t>(index)]);
        }
        expectAgreesWithPrefixSums(offsets, heights);
    }
}

TEST(HistoryRowOffsetsTest, rowsInsertedOrRemovedAnywhereMatchPrefixSumsAndTakeLaterChanges)
{
    struct Row
    {
        const char* name;
        int rows;
        bool inserting;
        int first;
        int count;
    };

    const std::vector<Row> rows{
        {"appended to no rows", 0, true, 0, 5},
        {"a few appended", 37, true, 37, 3},
        {"one appended after a power of two", 64, true, 64, 1},
        {"more appended than were there", 5, true, 5, 40},
        {"inserted at the top", 37, true, 0, 4},
        {"inserted in the middle", 37, true, 20, 6},
        {"removed from the end", 37, false, 34, 3},
        {"removed at the top", 37, false, 0, 1},
        {"removed from the middle", 37, false, 10, 5},
        {"every row removed", 8, false, 0, 8},
        {"nothing removed", 8, false, 3, 0},
    };
    std::mt19937 random(7);
    const auto randomHeights = [&](int count) {
        std::vector<int> heights(static_cast<std::size_t>(count));
        for (int& height : heights) {
            height = std::uniform_int_distribution(1, 400)(random);
        }
        return heights;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<int> heights = randomHeights(row.rows);
        HistoryRowOffsets offsets(heights);
        // Used once, by whichever branch runs: inserting or erasing may invalidate it.
        const auto at = heights.begin() + row.first;
        if (row.inserting) {
            const std::vector<int> added = randomHeights(row.count);
            offsets.insert(row.first, added);
            heights.insert(at, added.begin(), added.end());
        } else {
            offsets.erase(row.first, row.count);
            heights.erase(at, at + row.count);
        }
        ASSERT_EQ(offsets.count(), static_cast<int>(heights.size()));
        expectAgreesWithPrefixSums(offsets, heights);
        // Changes every third row and then appends one, to show that the offsets still take
        // updates after their row count has changed.
        for (int index = 0; index < offsets.count(); index += 3) {
            heights[static_cast<std::size_t>(index)] = std::uniform_int_distribution(1, 400)(random);
            offsets.setHeight(index, heights[static_cast<std::size_t>(index)]);
        }
        offsets.insert(offsets.count(), {25});
        heights.push_back(25);
        expectAgreesWithPrefixSums(offsets, heights);
    }
}

TEST(HistoryRowOffsetsTest, aHundredThousandRowsReachBeyondTheRangeOfAScreen)
{
    HistoryRowOffsets offsets(std::vector<int>(100'000, 60));
    EXPECT_EQ(offsets.total(), 6'000'000);
    EXPECT_EQ(offsets.indexAt(5'999'999), 99'999);
    offsets.setHeight(0, 600);
    // Row 0 grew by 540, which moves each later top by as much: 5,999,940 becomes 6,000,480.
    EXPECT_EQ(offsets.top(99'999), 99'999 * 60 + 540);
    EXPECT_EQ(offsets.indexAt(599), 0);
    EXPECT_EQ(offsets.indexAt(600), 1);
}

} // namespace
} // namespace tavlen::ui
