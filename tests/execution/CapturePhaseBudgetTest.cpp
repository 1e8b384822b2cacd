/*
 * Checks when a capture phase still has time for a look or for a whole capture, by moving a
 * virtual clock on and asking the budget what is left. Each row gets its own clock and budget, so
 * no time carries over to the next.
 */
#include "CapturePhaseBudget.h"

#include "VirtualTime.h"

#include <gtest/gtest.h>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

TEST(CapturePhaseBudgetTest, aLookOrAWholeCaptureStartsOnlyWhereItCanEndWithinThePhase_countingThroughASuspend)
{
    struct Row
    {
        const char* name;
        std::chrono::milliseconds spent;
        bool suspended; // the time passed with the system asleep
        std::chrono::milliseconds left;
        bool look;
        bool wholeCapture;
    };

    // The limits are tested in pairs: 35,000 ms left still allows a whole capture and 34,999 does
    // not; for a look they are 10,000 and 9,999.
    const Row rows[] = {
        {"at the start", 0ms, false, 60'000ms, true, true},
        {"a capture's command may still take its whole wait", 25'000ms, false, 35'000ms, true, true},
        {"a millisecond less", 25'001ms, false, 34'999ms, true, false},
        {"a look's answer, pictures and frames still fit", 50'000ms, false, 10'000ms, true, false},
        {"a millisecond less", 50'001ms, false, 9'999ms, false, false},
        {"the phase is over", 61'000ms, false, 0ms, false, false},
        {"a suspend takes the phase's time too", 52'000ms, true, 8'000ms, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " after " + std::to_string(row.spent.count()) + " ms");
        VirtualTime time;
        // Built before the clock moves, so the row's time counts against it.
        const CapturePhaseBudget budget(time);
        if (row.suspended) {
            time.suspend(row.spent);
        } else {
            time.advance(row.spent);
        }
        EXPECT_EQ(budget.left(), row.left);
        EXPECT_EQ(budget.mayLook(), row.look);
        EXPECT_EQ(budget.mayCaptureWhole(), row.wholeCapture);
    }
}

} // namespace
} // namespace tavlen::test
