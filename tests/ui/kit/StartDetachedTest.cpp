#include "StartDetached.h"

#include "BoundedWait.h"
#include "Completion.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace tavlen::ui {
namespace {

// The start function is a coroutine lambda: its captures live in the lambda, not in the coroutine's frame, so the
// work reads them after its wait only because the helper keeps the lambda until the work ends.
TEST(StartDetachedTest, workThatNothingHoldsRunsToItsEndWithItsCapturesKept)
{
    Completion<std::string> arrived;
    std::optional<std::string> seen;
    startDetached([prefix = std::string("captured by value: "), arrived, &seen]() -> QCoro::Task<void> {
        const std::string value = co_await arrived.wait();
        seen = prefix + value;
    });
    EXPECT_FALSE(seen.has_value());
    arrived.resume(std::string("resumed"));
    ASSERT_TRUE(test::waitUntil([&] { return seen.has_value(); }));
    EXPECT_EQ(*seen, "captured by value: resumed");
}

TEST(StartDetachedTest, aResultIsDroppedAndAnErrorStaysInTheTask)
{
    Completion<void> arrived;
    int finished = 0;
    startDetached([arrived, &finished]() -> QCoro::Task<bool> {
        co_await arrived.wait();
        ++finished;
        co_return true;
    });
    startDetached([arrived, &finished]() -> QCoro::Task<void> {
        ++finished;
        throw std::runtime_error("nobody waits for this");
        co_return;
    });
    EXPECT_EQ(finished, 1) << "started at once";
    arrived.resume();
    ASSERT_TRUE(test::waitUntil([&] { return finished == 2; }));
}

} // namespace
} // namespace tavlen::ui
