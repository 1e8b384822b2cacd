/*
 * Checks list comparison: equal length, equal order, and an element rule that depends on the type
 * or is passed in by the caller. Lists that share their storage count as equal before the rule is
 * asked, which matters for elements that are not equal to themselves.
 */
#include "ListEquality.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavlen {
namespace {

TEST(ListEquality, lengthOrderAndElementRule)
{
    EXPECT_TRUE(intArraysEqual({}, {}));
    EXPECT_TRUE(intArraysEqual({1, 2, 3}, {1, 2, 3}));
    EXPECT_FALSE(intArraysEqual({1, 2}, {1, 2, 3})) << "a prefix is not equal";
    EXPECT_FALSE(intArraysEqual({1, 2, 3}, {3, 2, 1})) << "order matters";
    EXPECT_TRUE(byteArraysEqual({0, 255}, {0, 255}));
    EXPECT_FALSE(byteArraysEqual({0}, {}));
    // The first text has one precomposed letter, C3 A9; the second has a plain e followed by the
    // combining accent CC 81. A byte comparison would call them different.
    EXPECT_TRUE(stringArraysEqual({"caf\xC3\xA9"}, {"cafe\xCC\x81"})) << "texts compare by canonical equivalence";
    EXPECT_FALSE(stringArraysEqual({"a", "b"}, {"b", "a"}));
}

TEST(ListEquality, sharedStorageIsEqualWithoutLookingAtTheElements)
{
    // Not-a-number differs from itself element by element, so only the shared-storage rule makes a list of it equal
    // to itself.
    const std::vector<double> withNan = {std::nan(""), 1.0, 2.0};
    const auto doubles = [](double x, double y) { return x == y; };
    EXPECT_TRUE(listsEqual(withNan, withNan, doubles)) << "the same list";
    const std::vector<double> copy = withNan;
    // The copy has its own storage, so the rule runs and fails at the first element.
    EXPECT_FALSE(listsEqual(withNan, copy, doubles)) << "an equal-looking copy is compared element by element";
    EXPECT_TRUE(listsEqual(std::vector<double>{0.0}, std::vector<double>{-0.0}, doubles)) << "0 equals -0";
    EXPECT_FALSE(listsEqual(std::vector<double>{1.0}, std::vector<double>{1.0, 2.0}, doubles)) << "a prefix";
}

} // namespace
} // namespace tavlen
