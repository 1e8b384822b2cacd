#include "HistoryRowWidths.h"

#include <gtest/gtest.h>

#include <set>

namespace tavlen::ui {
namespace {

// The widest is the widest row now: a row that needs less since (collapsed, its readings changed) and a check that
// left take their width with them, and a width noted twice counts once per check.
TEST(HistoryRowWidthsTest, theWidestFollowsEachCheckAndTheChecksListed)
{
    const Uuid narrow = Uuid::random();
    const Uuid wide = Uuid::random();
    const Uuid twin = Uuid::random();
    HistoryRowWidths widths;
    EXPECT_EQ(widths.widest(), 0);

    widths.note(narrow, 400);
    widths.note(wide, 700);
    widths.note(twin, 700);
    EXPECT_EQ(widths.widest(), 700);

    widths.note(wide, 500);
    EXPECT_EQ(widths.widest(), 700) << "the other row of 700 is still there";
    widths.note(twin, 450);
    EXPECT_EQ(widths.widest(), 500);

    std::set<Uuid> listed{narrow, twin};
    widths.keepListed([&](const Uuid& id) { return listed.contains(id); });
    EXPECT_EQ(widths.widest(), 450);
    widths.note(wide, 900);
    EXPECT_EQ(widths.widest(), 900) << "made again, the row counts again";

    widths.clear();
    EXPECT_EQ(widths.widest(), 0);
}

} // namespace
} // namespace tavlen::ui
