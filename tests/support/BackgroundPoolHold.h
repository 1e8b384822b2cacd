#pragma once

#include "Background.h"
#include "BoundedWait.h"

#include <condition_variable>
#include <mutex>

namespace tavlen::test {

// Occupies every thread of the background pool until released, so work queued meanwhile waits however the threads
// are scheduled: a test decides what comes first instead of the machine's load. The held jobs are gone before the
// hold.
class BackgroundPoolHold
{
public:
    // Returns once every thread is held (false: they were not all taken up within the hang bound).
    [[nodiscard]] bool take()
    {
        const int threads = backgroundPool().maxThreadCount();
        for (int i = 0; i < threads; ++i) {
            {
                const std::lock_guard lock(m_mutex);
                ++m_queued;
            }
            backgroundPool().start([this] {
                std::unique_lock lock(m_mutex);
                ++m_held;
                m_changed.notify_all();
                m_changed.wait(lock, [&] { return m_open; });
                --m_held;
                --m_queued;
                m_changed.notify_all();
            });
        }
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, hangBound, [&] { return m_held == threads; });
    }

    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

    ~BackgroundPoolHold()
    {
        release();
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_queued == 0; });
    }

    BackgroundPoolHold() = default;
    BackgroundPoolHold(const BackgroundPoolHold&) = delete;
    BackgroundPoolHold& operator=(const BackgroundPoolHold&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_held = 0;
    // Jobs started and not yet done, also those no thread has taken up yet.
    int m_queued = 0;
};

} // namespace tavlen::test
