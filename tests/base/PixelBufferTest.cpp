#include "PixelBuffer.h"

#include <gtest/gtest.h>

#include <cstddef>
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

// Large buffers are mapped on their own, starting at a huge page, and prepared ones have their pages touched by
// several threads first; either way every byte is the buffer's own, copies hold the same bytes, and truncating keeps
// the mapping. Small prepared buffers come as uninitialised ones do.
TEST(PixelBufferTest, largeAndPreparedBuffersHoldWhatIsWrittenAtEveryPage)
{
    constexpr std::size_t mebibyte = std::size_t{1} << 20;

    const struct
    {
        std::size_t size;
        bool prepared;
        bool ownMapping;
    } cases[] = {
        {3 * mebibyte + 1, true, false},
        {32 * mebibyte, false, true},
        {32 * mebibyte, true, true},
        {200 * mebibyte + 5, true, true},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << (c.prepared ? " prepared" : " uninitialised"));
        PixelBuffer buffer = c.prepared ? PixelBuffer::prepared(c.size) : PixelBuffer::uninitialised(c.size);
        ASSERT_EQ(buffer.size(), c.size);
        if (c.ownMapping) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % (2 * mebibyte), 0u);
        }
        for (std::size_t at = 0; at < c.size; at += 4093) {
            buffer[at] = static_cast<std::uint8_t>(at >> 12);
        }
        buffer[c.size - 1] = 0xA5;
        for (std::size_t at = 0; at < c.size; at += 4093) {
            ASSERT_EQ(buffer[at], static_cast<std::uint8_t>(at >> 12)) << at;
        }
        EXPECT_EQ(buffer[c.size - 1], 0xA5);

        const PixelBuffer copy = buffer;
        EXPECT_EQ(copy, buffer);
        PixelBuffer moved = std::move(buffer);
        moved.truncate(c.size - 1);
        EXPECT_EQ(moved.size(), c.size - 1);
        EXPECT_EQ(moved[c.size - 2], copy[c.size - 2]);
    }
}

} // namespace
} // namespace tavlen
