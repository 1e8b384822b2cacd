/*
 * Pins down what callers may rely on when they hand work to the background pool: the job runs on a
 * pool thread, while its value or exception comes back through a QCoro task on the caller's event
 * loop. Tests start a job with runInBackground and drive the returned task with test::waitBounded.
 * Jobs share the pool behind backgroundPool(), so the test that fills it opens its gate and waits
 * for its blockers before it ends.
 */
#include "Background.h"

#include "BoundedWait.h"
#include "CancelledError.h"
#include "MainThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tavlen {
namespace {

TEST(BackgroundTest, theJobRunsOffTheCallingThreadAndItsResultComesBackThere)
{
    std::thread::id jobThread;
    auto job = [&jobThread] {
        jobThread = std::this_thread::get_id();
        return std::string("done");
    };
    bool resumedOnMain = false;
    // The thread a waiter resumes on can only be seen from inside a coroutine, right after its
    // co_await.
    auto run = [&]() -> QCoro::Task<std::string> {
        auto task = runInBackground(std::move(job));
        std::string value = co_await std::move(task);
        resumedOnMain = isMainThread();
        co_return value;
    };
    EXPECT_EQ(test::waitBounded(run()), "done");
    EXPECT_TRUE(resumedOnMain);
    // A default-constructed id stands for no thread, so this fails if the job never wrote
    // jobThread.
    EXPECT_NE(jobThread, std::thread::id());
    EXPECT_NE(jobThread, std::this_thread::get_id());
}

TEST(BackgroundTest, whatTheJobThrowsIsRethrownToTheWaiterAndMoveOnlyJobsAreTaken)
{
    auto owned = std::make_unique<int>(7);
    // The unique_ptr capture makes the closure move-only, so this compiles only while no step
    // copies the job. The return type is spelled out because a body that only throws would
    // otherwise deduce void.
    auto job = [owned = std::move(owned)]() -> int { throw std::runtime_error("job " + std::to_string(*owned)); };
    try {
        test::waitBounded(runInBackground(std::move(job)));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "job 7");
    }
}

// A job's inputs can be large (a chart's snapshot): freeing them must not hold up the thread the result goes to.
TEST(BackgroundTest, whatTheJobCapturedIsDestroyedOnThePoolsThreadNeverTheWaiters)
{
    struct Destroyed
    {
        // Moving the object leaves this pointer null, so only the last holder reports. A second
        // set_value on the same promise would throw out of a destructor and end the process.
        std::shared_ptr<std::promise<std::thread::id>> where = std::make_shared<std::promise<std::thread::id>>();
        Destroyed() = default;
        Destroyed(Destroyed&&) = default;
        Destroyed(const Destroyed&) = delete;

        ~Destroyed()
        {
            if (where) {
                where->set_value(std::this_thread::get_id());
            }
        }
    };

    Destroyed captured;
    // Taken before the move below, after which captured.where is null.
    std::future<std::thread::id> destroyedOn = captured.where->get_future();
    auto job = [captured = std::move(captured)] { return 3; };
    EXPECT_EQ(test::waitBounded(runInBackground(std::move(job))), 3);
    // The result may arrive before the pool thread has destroyed the closure, so its destruction
    // is polled for separately.
    ASSERT_TRUE(
        test::waitUntil([&] { return destroyedOn.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_NE(destroyedOn.get(), std::this_thread::get_id());
}

TEST(BackgroundTest, aCallerWithoutEventLoopIsRefusedAndNothingRuns)
{
    std::atomic<bool> ran = false;
    std::string refusal;
    std::thread([&] {
        auto start = [&]() -> QCoro::Task<void> {
            try {
                auto job = [&ran] { ran = true; };
                auto task = runInBackground(std::move(job));
                co_await std::move(task);
            } catch (const std::logic_error& error) {
                refusal = error.what();
            }
        };
        QCoro::Task<void> task = start();
    }).join();
    // A job queued despite the refusal would have finished by here, so ran can be trusted to show
    // it.
    backgroundPool().waitForDone();
    EXPECT_EQ(refusal, "runInBackground needs a caller with a running Qt event loop");
    EXPECT_FALSE(ran);
}

TEST(BackgroundTest, jobsBeyondThePoolsBoundWaitTheirTurnAndAJobStoppedWhileWaitingNeverRuns)
{
    const int bound = backgroundPool().maxThreadCount();
    EXPECT_NE(&backgroundPool(), QThreadPool::globalInstance());
    EXPECT_GE(bound, 1);
    EXPECT_LE(bound, 4);

    std::mutex mutex;
    std::condition_variable wake;
    int running = 0;
    int most = 0;
    bool open = false;
    auto blocker = [&] {
        std::unique_lock lock(mutex);
        most = std::max(most, ++running);
        wake.wait(lock, [&] { return open; });
        --running;
    };
    std::vector<QCoro::Task<void>> blocked;
    // With a bound of 4, six blockers are submitted: four hold every pool thread and two stay
    // queued.
    for (int i = 0; i < bound + 2; ++i) {
        blocked.push_back(runInBackground(blocker));
    }
    ASSERT_TRUE(test::waitUntil([&] {
        std::lock_guard lock(mutex);
        return running == bound;
    }));

    std::atomic<bool> ran = false;
    std::stop_source stop;
    // Every pool thread is held by a blocker, so this job is certain to be still queued when the
    // stop comes.
    auto skipped = runInBackground([&ran] { ran = true; }, stop.get_token());
    stop.request_stop();
    {
        std::lock_guard lock(mutex);
        open = true;
    }
    wake.notify_all();
    for (auto& task : blocked) {
        test::waitBounded(std::move(task));
    }
    EXPECT_THROW(test::waitBounded(std::move(skipped)), CancelledError);
    EXPECT_FALSE(ran);
    EXPECT_EQ(most, bound);
}

} // namespace
} // namespace tavlen
