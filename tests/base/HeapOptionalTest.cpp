/*
 * Checks an optional that takes one pointer of space yet behaves as a value: it compares by
 * content, copies deeply, and can be emptied by assigning an empty one.
 */
#include "HeapOptional.h"

#include <gtest/gtest.h>

#include <string>

namespace tavlen {
namespace {

TEST(HeapOptionalTest, isAPointerWideValueThatComparesAndCopiesAsAnOptionalDoes)
{
    static_assert(sizeof(HeapOptional<std::string>) == sizeof(void*));
    const HeapOptional<std::string> empty;
    const HeapOptional<std::string> none = std::nullopt;
    const HeapOptional<std::string> text = std::string("Sold out");
    EXPECT_FALSE(empty);
    EXPECT_TRUE(empty == none);
    EXPECT_TRUE(empty == std::nullopt);
    EXPECT_FALSE(text == empty);
    EXPECT_TRUE(text == std::string("Sold out"));
    EXPECT_FALSE(text == std::string("In stock"));

    HeapOptional<std::string> copy = text;
    // Changing the copy would show up in the original if both shared one allocation.
    copy->append(" again");
    EXPECT_EQ(*text, "Sold out") << "a copy has a value of its own";
    copy = text;
    EXPECT_TRUE(copy == text);
    // The arguments go to the string's constructor, giving three letters.
    copy.emplace(3, 'a');
    EXPECT_EQ(*copy, "aaa");
    copy = empty;
    EXPECT_FALSE(copy.has_value());
}

} // namespace
} // namespace tavlen
