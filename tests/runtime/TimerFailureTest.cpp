#include "TimeSource.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// The kernel refuses a timer only where a test cannot make it do so safely (the descriptor limit is the whole
// program's), so this program's own timerfd_create and timerfd_settime stand in front of the C library's: they
// fail once with the error a test sets on its thread, and otherwise make the system call.
thread_local int failNextCreate = 0;
thread_local int failNextArm = 0;

} // namespace

extern "C" int timerfd_create(int clock, int flags) noexcept
{
    if (const int error = std::exchange(failNextCreate, 0)) {
        errno = error;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_timerfd_create, clock, flags));
}

extern "C" int timerfd_settime(int fd, int flags, const itimerspec* value, itimerspec* old) noexcept
{
    if (const int error = std::exchange(failNextArm, 0)) {
        errno = error;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_timerfd_settime, fd, flags, value, old));
}

namespace tavlen {
namespace {

using namespace std::chrono_literals;

// Collects what is logged while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }

    ~LogCapture() { qInstallMessageHandler(m_previous); }

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> messages() const
    {
        std::lock_guard lock(s_mutex);
        return s_messages;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        std::lock_guard lock(s_mutex);
        s_messages.push_back(message.toStdString());
    }

    static inline std::mutex s_mutex;
    static inline std::vector<std::string> s_messages;
    QtMessageHandler m_previous = nullptr;
};

// A refused timer ends the wait it served, and what() of that failure is what a check stores as its error: the
// user reads a sentence, and the system's reason goes to the log.
TEST(TimerFailureTest, aTimerTheSystemRefusesFailsWithASentenceAndLogsWhy)
{
    struct Case
    {
        const char* name;
        int* failNext;
        int error;
        const char* logged;
    };

    const Case cases[] = {
        {"creating it", &failNextCreate, EMFILE, "Cannot create a timer: Too many open files"},
        {"arming it", &failNextArm, EINVAL, "Cannot arm a timer: Invalid argument"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const LogCapture log;
        *row.failNext = row.error;
        const TimeSource& time = systemTime();
        try {
            const auto timer =
                time.startTimer(TimeSource::Clock::monotonic, time.now(TimeSource::Clock::monotonic) + 1h, [] {});
            ADD_FAILURE() << "the timer was armed";
        } catch (const std::exception& failure) {
            EXPECT_STREQ(
                failure.what(),
                "Tavlen could not set a timer it needs. Try again, and restart Tavlen if this keeps happening.");
        }
        EXPECT_EQ(log.messages(), std::vector<std::string>{row.logged});

        // The next timer is armed as usual.
        const auto timer =
            time.startTimer(TimeSource::Clock::monotonic, time.now(TimeSource::Clock::monotonic) + 1h, [] {});
        EXPECT_NE(timer, nullptr);
    }
}

} // namespace
} // namespace tavlen
