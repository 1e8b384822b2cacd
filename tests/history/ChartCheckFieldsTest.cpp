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

// Whatever it held, in place or spilled, a set moved from is empty, and so is a copy of it; it takes ids again.
TEST(ChartCheckFieldsTest, aSetMovedFromAndItsCopiesAreEmpty)
{
    for (const int count : {2, 3, 4, 6}) {
        std::vector<Uuid> ids;
        for (int n = 0; n < count; ++n) {
            ids.push_back(idOf(n));
        }
        const ChartCheckFields full(ids);

        struct Move
        {
            const char* name;
            ChartCheckFields (*into)(ChartCheckFields& from);
        };

        const Move moves[] = {
            {"constructed", [](ChartCheckFields& from) { return ChartCheckFields(std::move(from)); }},
            {"assigned",
             [](ChartCheckFields& from) {
                 ChartCheckFields to{idOf(50)};
                 to = std::move(from);
                 return to;
             }},
        };
        for (const Move& move : moves) {
            SCOPED_TRACE(std::to_string(count) + " ids, " + move.name);
            ChartCheckFields from = full;
            const ChartCheckFields to = move.into(from);
            EXPECT_TRUE(to == full);

            EXPECT_TRUE(from.empty());
            EXPECT_EQ(from.size(), 0u);
            EXPECT_EQ(from.begin(), from.end());
            EXPECT_FALSE(from.contains(idOf(0)));
            const ChartCheckFields copied = from;
            ChartCheckFields assigned = full;
            assigned = from;
            EXPECT_TRUE(copied == ChartCheckFields());
            EXPECT_TRUE(assigned == ChartCheckFields());
            EXPECT_TRUE(copied.empty());

            from.insert(idOf(7));
            EXPECT_EQ(std::vector<Uuid>(from.begin(), from.end()), std::vector<Uuid>{idOf(7)});
        }
    }
}

} // namespace
} // namespace tavlen
