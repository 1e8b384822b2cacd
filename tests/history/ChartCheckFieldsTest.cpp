#include "ChartCheckFields.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace tavlen {
namespace {

Uuid idOf(int n)
{
    Uuid::Bytes bytes{};
    bytes[0] = static_cast<std::uint8_t>(n * 37 % 251); // not in the order of n
    bytes[15] = static_cast<std::uint8_t>(n);
    return Uuid(bytes);
}

// A set of ids as std::set is one: built from a list with repeats or id by id, it holds each id once, in order,
// and answers contains and equality alike.
TEST(ChartCheckFieldsTest, holdsEachIdOnceInOrderAsASetDoes)
{
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<Uuid> ids;
        const int count = static_cast<int>(random() % 9);
        for (int i = 0; i < count; ++i) {
            ids.push_back(idOf(static_cast<int>(random() % 7)));
        }
        const std::set<Uuid> expected(ids.begin(), ids.end());
        const ChartCheckFields fromList(ids);
        ChartCheckFields oneByOne;
        for (const Uuid& id : ids) {
            oneByOne.insert(id);
        }
        const std::vector<Uuid> ordered(expected.begin(), expected.end());
        ASSERT_EQ(std::vector<Uuid>(fromList.begin(), fromList.end()), ordered);
        ASSERT_EQ(std::vector<Uuid>(oneByOne.begin(), oneByOne.end()), ordered);
        ASSERT_EQ(fromList.size(), expected.size());
        ASSERT_EQ(fromList.empty(), expected.empty());
        ASSERT_TRUE(fromList == oneByOne);
        for (int n = 0; n < 8; ++n) {
            ASSERT_EQ(fromList.contains(idOf(n)), expected.contains(idOf(n)));
        }
        ChartCheckFields more = fromList;
        more.insert({idOf(100), idOf(100)});
        ASSERT_FALSE(more == fromList);
        ASSERT_EQ(more.size(), fromList.size() + 1);
        // Copies own their ids: the one assigned over keeps them once the original is gone.
        ChartCheckFields assigned = oneByOne;
        {
            ChartCheckFields original = more;
            assigned = original;
        }
        ASSERT_TRUE(assigned == more);
    }
}

} // namespace
} // namespace tavlen
