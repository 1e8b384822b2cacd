/*
 * Stands in for the browser that runs steps, with outcomes read from public fields the test sets
 * beforehand. A start or capture first records its call and then passes through one shared helper,
 * which holds, cancels, fails or lets it go on. Finishing a session skips that helper and returns
 * a set answer. No operation changes the connected, idle, state or connection fields: the test
 * sets them and then notifies the observers itself.
 */
#pragma once

#include "FakeExtension.h"
#include "Sleep.h"
#include "StepsBrowser.h"
#include "TimeSource.h"

#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace tavlen::test {

// A browser whose answers the test sets: each operation answers at once, fails with the error given, or holds
// until its stop token fires (a browser that never answers). Records every call in order.
class ScriptedStepsBrowser final : public StepsBrowser
{
public:
    // Keeps a reference, so the time source must outlive this object.
    explicit ScriptedStepsBrowser(const TimeSource& time)
        : m_time(time)
    {}

    bool isConnected() const override { return connected; }

    bool isIdle() const override { return idle; }

    std::string connectionState() const override { return state; }

    std::optional<std::string> connectionID() const override { return connection; }

    const StepsBrowserChanges& changes() const override { return m_changes; }

    // Tells the observers after the test changed connected, idle, state or connection.
    void notifyChanged() { m_changes.notify(); }

    QCoro::Task<void> startSession(std::string executionID,
                                   std::string url,
                                   std::optional<BrowserCaptureSettings> viewport,
                                   std::stop_token stop) override
    {
        calls.push_back("start " + url);
        startedExecutionID = executionID;
        startedViewport = viewport;
        co_await answer(startError, holdStart, stop);
    }

    QCoro::Task<BrowserSnapshot> captureSnapshot(int retries, std::stop_token stop) override
    {
        calls.push_back("capture " + std::to_string(retries));
        co_await answer(captureError, holdCapture, stop);
        // Follows the viewport of the latest start, or default settings if that start gave none or
        // there was no start.
        co_return snapshot.value_or(
            fakeSnapshot(startedViewport.value_or(BrowserCaptureSettings{}), "https://a.test/"));
    }

    QCoro::Task<bool> finishSession(std::string executionID, std::string connectionID) override
    {
        calls.push_back("finish " + connectionID);
        finishedExecutionID = executionID;
        // Runs before finishAnswer is read, so the callback can still change the answer or look at
        // the calls recorded so far.
        if (onFinish) {
            onFinish();
        }
        co_return finishAnswer;
    }

    bool connected = true;
    bool idle = true;
    std::string state = "Connected to Chrome";
    std::optional<std::string> connection = "connection-1";

    // A null pointer means no error. The pointer and the hold flag are copied when the operation
    // begins, so changing them later affects the next call and not one being held.
    std::exception_ptr startError;
    bool holdStart = false;
    std::exception_ptr captureError;
    bool holdCapture = false;
    std::optional<BrowserSnapshot> snapshot; // default: a good snapshot of the requested viewport
    bool finishAnswer = true;
    std::function<void()> onFinish;

    std::vector<std::string> calls;
    std::string startedExecutionID;
    std::optional<BrowserCaptureSettings> startedViewport;
    std::string finishedExecutionID;

private:
    // A requested stop wins over a set error, and it also cancels an operation that is not held.
    // With no stop and no error it simply returns, and the operation succeeds.
    QCoro::Task<void> answer(std::exception_ptr error, bool hold, std::stop_token stop)
    {
        if (hold) {
            // The sleep runs on the given time source, so a test that advances it by 24 hours ends
            // the hold without a stop; the operation then fails or succeeds as set.
            co_await sleepFor(std::chrono::hours(24), stop, m_time);
        }
        if (stop.stop_requested()) {
            throw CancelledError();
        }
        if (error) {
            std::rethrow_exception(error);
        }
    }

    const TimeSource& m_time;
    StepsBrowserChanges m_changes;
};

} // namespace tavlen::test
