/*
 * Runs a desktop script as a detached process group and turns the lines it prints into a record of
 * the window stack and the active window. The constructor reads the opening lines itself until the
 * user's window is known, then leaves the same pipe to a reader thread. That thread passes each
 * line to handle(), which updates the shared state under m_mutex and wakes waiting methods through
 * m_changed. The X tools behind run() and output() are ordinary children, awaited before the call
 * returns.
 */
#include "HeadedDesktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tavlen::test {

namespace {

using namespace std::chrono_literals;

constexpr auto startBound = 180s;
constexpr auto endBound = 20s;

// One line from the descriptor, or false at its end or after the bound.
bool readLine(int descriptor, std::string& buffer, std::string& line, std::chrono::steady_clock::time_point deadline)
{
    // Buffered lines are served before the deadline is looked at. With "group 7\ndisp" in buffer
    // the call yields "group 7" and keeps "disp" for the next one. On false, line keeps its
    // earlier value, and an unfinished last line is not returned.
    for (;;) {
        const auto newline = buffer.find('\n');
        if (newline != std::string::npos) {
            line = buffer.substr(0, newline);
            buffer.erase(0, newline + 1);
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) {
            return false;
        }
        // The 200 ms slice also keeps the cast to int in range: the reader thread passes
        // time_point::max(), whose remaining milliseconds would not fit.
        pollfd ready{descriptor, POLLIN, 0};
        const int polled =
            ::poll(&ready, 1, static_cast<int>(std::min<std::chrono::milliseconds>(left, 200ms).count()));
        if (polled < 0 && errno != EINTR) {
            return false;
        }
        if (polled <= 0) {
            continue;
        }
        char chunk[4096];
        const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        buffer.append(chunk, static_cast<std::size_t>(got));
    }
}

std::string describe(const std::vector<HeadedDesktop::Window>& stack)
{
    std::string text;
    for (const auto& window : stack) {
        text += (text.empty() ? "" : " ") + window.id + (window.hidden ? "/hidden" : "/shown");
    }
    return text;
}

// Starts command on the display with its standard output to output (when not -1); the process, or -1.
pid_t spawnOnDisplay(const std::string& display, std::vector<std::string> command, int output)
{
    // env changes DISPLAY for the child alone. A command it cannot find shows up as a non-zero
    // exit status, not as a failed spawn.
    command.insert(command.begin(), {"env", "DISPLAY=" + display});
    std::vector<char*> argv;
    for (auto& argument : command) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (output >= 0) {
        ::posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    }
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

bool exitedWell(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

HeadedDesktop::HeadedDesktop(const std::string& screen)
{
    // Close-on-exec matters most for the writing end of input: a copy inherited by another program
    // would keep the script from seeing its input end when m_input closes.
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipes for the desktop: ") + std::strerror(errno));
    }
    std::string script = std::string(TAVLEN_SOURCE_DIR) + "/tests/e2e/headed-desktop.sh";
    std::string screenArgument = screen;
    const char* chosen = std::getenv("TAVLEN_DESKTOP_WM");
    std::string manager = chosen != nullptr && *chosen != '\0' ? chosen : "openbox";
    char* argv[] = {script.data(), screenArgument.data(), manager.data(), nullptr};
    // The script is started through a child that exits at once, so that it is nobody's child here: a subreaper
    // (Chromium's stop makes this program one) would adopt it, so that is switched off while it is orphaned.
    int wasSubreaper = 0;
    ::prctl(PR_GET_CHILD_SUBREAPER, &wasSubreaper);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    const pid_t middle = ::fork();
    if (middle == 0) {
        if (::fork() == 0) {
            // If this or the exec fails, the exit closes the last writing end of output, and the
            // constructor meets end of file instead of waiting out startBound.
            if (::dup2(input[0], STDIN_FILENO) < 0 || ::dup2(output[1], STDOUT_FILENO) < 0) {
                ::_exit(127);
            }
            ::execv(argv[0], argv);
            ::_exit(127);
        }
        ::_exit(0);
    }
    // Once this wait returns, the script's process has already lost its parent, so restoring the
    // subreaper setting cannot draw it back here.
    if (middle > 0) {
        ::waitpid(middle, nullptr, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, wasSubreaper);
    ::close(input[0]);
    ::close(output[1]);
    m_input = input[1];
    m_output = output[0];
    if (middle < 0) {
        throw std::runtime_error(std::string("starting the desktop: ") + std::strerror(errno));
    }

    std::string buffer;
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + startBound;
    // The window line ends the loop, so the group and display lines must come before it. One
    // deadline covers all the lines together.
    while (m_userWindow.empty() && readLine(m_output, buffer, line, deadline)) {
        if (line.rfind("group ", 0) == 0) {
            m_group = std::stoi(line.substr(6));
        } else if (line.rfind("display ", 0) == 0) {
            m_display = line.substr(8);
        } else if (line.rfind("window ", 0) == 0) {
            m_userWindow = line.substr(7);
        } else if (line.rfind("failed ", 0) == 0) {
            break;
        }
    }
    // No destructor runs for an object whose constructor throws, so the group and pipes are dealt
    // with here. The group is signalled only when known: for the initial -1, -m_group would be
    // process 1.
    if (m_group <= 0 || m_display.empty() || m_userWindow.empty()) {
        if (m_group > 0) {
            ::kill(-m_group, SIGKILL);
        }
        ::close(m_input);
        ::close(m_output);
        throw std::runtime_error("the desktop did not start: " + line);
    }
    // buffer goes along because one read may have brought in lines that follow the window line.
    // The thread starts last, when m_userWindow and m_output have their final values.
    m_reader = std::thread([this, buffer]() mutable {
        std::string next;
        while (readLine(m_output, buffer, next, std::chrono::steady_clock::time_point::max())) {
            handle(next);
        }
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    });
}

HeadedDesktop::~HeadedDesktop()
{
    // The script ends everything it started once its input closes, and its output closes with it; should it not,
    // its whole group is killed, which closes the output too.
    ::close(m_input);
    std::unique_lock lock(m_mutex);
    if (!m_changed.wait_for(lock, endBound, [&] { return m_ended; })) {
        ::kill(-m_group, SIGKILL);
        m_changed.wait(lock, [&] { return m_ended; });
    }
    lock.unlock();
    // The reader uses m_output, m_mutex and m_changed, so it must finish before the descriptor
    // closes and the members are destroyed.
    m_reader.join();
    ::close(m_output);
}

void HeadedDesktop::handle(const std::string& line)
{
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    const std::lock_guard lock(m_mutex);
    if (kind == "stack") {
        m_stack.clear();
        for (std::string each; words >> each;) {
            const auto slash = each.find('/');
            m_stack.push_back({each.substr(0, slash), each.substr(slash + 1) == "hidden"});
        }
        // Only windows listed after the user's can be intrusions. With the user's window 0xa,
        // "stack 0xb/shown 0xa/shown 0xc/hidden 0xd/shown" records one, for 0xd. A list without
        // the user's window records none.
        if (m_watching) {
            bool aboveUser = false;
            for (const auto& window : m_stack) {
                if (window.id == m_userWindow) {
                    aboveUser = true;
                } else if (aboveUser && !window.hidden) {
                    m_intrusions.push_back(window.id + " shown above the user's window: " + describe(m_stack));
                }
            }
        }
    } else if (kind == "active") {
        words >> m_active;
        if (m_watching && m_active != m_userWindow) {
            m_intrusions.push_back(m_active + " became the active window");
        }
    }
    m_changed.notify_all();
}

std::vector<HeadedDesktop::Window> HeadedDesktop::stack() const
{
    const std::lock_guard lock(m_mutex);
    return m_stack;
}

std::vector<std::string> HeadedDesktop::otherWindows() const
{
    // xfwm4 sets the stacking list only once it has two windows; the client list is set from the first.
    std::string listed = output({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
    if (listed.find("# ") == std::string::npos) {
        listed = output({"xprop", "-root", "_NET_CLIENT_LIST"});
    }
    std::vector<std::string> others;
    const auto ids = listed.find("# ");
    if (ids == std::string::npos) {
        return others;
    }
    std::istringstream words(listed.substr(ids + 2));
    // From "window id # 0x1a, 0x2b" the words are "0x1a," and "0x2b". Identifiers are compared as
    // text, so m_userWindow must be spelt as xprop prints it.
    for (std::string id; words >> id;) {
        if (id.back() == ',') {
            id.pop_back();
        }
        if (id != m_userWindow) {
            others.push_back(id);
        }
    }
    return others;
}

// condition runs with m_mutex held, so it must not call stack(), intrusions() or another method
// that locks it. It is tried before the first wait, so a state already reached returns at once.
bool HeadedDesktop::waitFor(
    const std::function<bool(const std::vector<Window>& stack, const std::string& active)>& condition,
    std::chrono::seconds bound)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, bound, [&] { return condition(m_stack, m_active); });
}

// The caller must hold m_mutex. A stack that does not list the user's window gives false, even
// when that window is active.
bool HeadedDesktop::userOnTopLocked() const
{
    if (m_active != m_userWindow) {
        return false;
    }
    bool aboveUser = false;
    for (const auto& window : m_stack) {
        if (window.id == m_userWindow) {
            aboveUser = true;
        } else if (aboveUser && !window.hidden) {
            return false;
        }
    }
    return aboveUser;
}

bool HeadedDesktop::waitUntilUserOnTop(std::chrono::seconds bound)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, bound, [&] { return userOnTopLocked(); });
}

void HeadedDesktop::pauseWatch()
{
    const std::lock_guard lock(m_mutex);
    m_watching = false;
}

// The check and the switch happen under one lock, so no line is handled between them. On a timeout
// m_watching stays as it was.
bool HeadedDesktop::watch(std::chrono::seconds bound)
{
    std::unique_lock lock(m_mutex);
    if (!m_changed.wait_for(lock, bound, [&] { return userOnTopLocked(); })) {
        return false;
    }
    m_watching = true;
    return true;
}

std::vector<std::string> HeadedDesktop::intrusions() const
{
    const std::lock_guard lock(m_mutex);
    return m_intrusions;
}

bool HeadedDesktop::run(std::vector<std::string> command) const
{
    const pid_t pid = spawnOnDisplay(m_display, std::move(command), -1);
    return pid > 0 && exitedWell(pid);
}

std::string HeadedDesktop::output(std::vector<std::string> command) const
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        return {};
    }
    const pid_t pid = spawnOnDisplay(m_display, std::move(command), pipe[1]);
    ::close(pipe[1]);
    std::string text;
    char chunk[4096];
    // The pipe is drained before the child is awaited, since a child with more output than the
    // pipe holds would otherwise block for good. An interrupted read gives -1, appends nothing and
    // is repeated.
    for (ssize_t got; pid > 0 && (got = ::read(pipe[0], chunk, sizeof chunk)) != 0;) {
        if (got < 0 && errno != EINTR) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    }
    ::close(pipe[0]);
    return pid > 0 && exitedWell(pid) ? text : std::string();
}

} // namespace tavlen::test
