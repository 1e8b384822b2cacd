#include "PixelBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace tavlen {
namespace {

// A value like the vector it replaces: a copy holds its own bytes, a move leaves the source empty, and truncating
// keeps the bytes before the cut.
TEST(PixelBufferTest, copiesAreIndependentMovesEmptyTheSourceAndTruncatingKeepsThePrefix)
{
    PixelBuffer filled(6, 0x7F);
    ASSERT_EQ(filled.size(), 6u);
    EXPECT_EQ(filled, (PixelBuffer{0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F}));

    PixelBuffer copy = filled;
    copy[0] = 1;
    EXPECT_EQ(filled[0], 0x7F);
    EXPECT_NE(copy, filled);
    copy = filled;
    EXPECT_EQ(copy, filled);
    EXPECT_NE(copy.data(), filled.data());

    PixelBuffer moved = std::move(copy);
    EXPECT_TRUE(copy.empty()); // NOLINT(bugprone-use-after-move): a moved-from buffer is specified empty
    EXPECT_EQ(moved, filled);

    moved.truncate(2);
    EXPECT_EQ(moved, (PixelBuffer{0x7F, 0x7F}));
    moved.truncate(10);
    EXPECT_EQ(moved.size(), 2u);

    PixelBuffer written = PixelBuffer::uninitialised(3);
    for (std::uint8_t& byte : written) {
        byte = 9;
    }
    EXPECT_EQ(written, (PixelBuffer{9, 9, 9}));
    EXPECT_TRUE(PixelBuffer::uninitialised(0).empty());
    EXPECT_EQ(PixelBuffer(), PixelBuffer::uninitialised(0));
}

} // namespace
} // namespace tavlen
