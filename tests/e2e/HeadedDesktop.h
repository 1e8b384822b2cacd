#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavlen::test {

// A desktop of a window manager from Debian on its own Xvfb display (headed-desktop.sh), with a window of the user's
// standing maximised and active, and a record of every change of the window stack and of the active window from then
// on. The window manager is openbox unless TAVLEN_DESKTOP_WM names another the script knows (xfwm4,
// xfwm4-compositor: xfwm4 with its compositor on, as Xfce runs it, or metacity, as GNOME Flashback runs it).
// The script runs outside this program's children (Chromium's stop reaps and counts every child) and ends with
// everything it started when this object goes, or when the program dies.
class HeadedDesktop
{
public:
    // screen: "WIDTHxHEIGHT".
    explicit HeadedDesktop(const std::string& screen = "1920x1080");
    ~HeadedDesktop();
    HeadedDesktop(const HeadedDesktop&) = delete;
    HeadedDesktop& operator=(const HeadedDesktop&) = delete;

    // ":N", for DISPLAY.
    const std::string& display() const { return m_display; }

    const std::string& userWindow() const { return m_userWindow; }

    struct Window
    {
        std::string id;
        bool hidden = false; // minimised
    };

    // The stack as last seen, bottom to top.
    std::vector<Window> stack() const;
    // The windows other than the user's that the window manager lists now, bottom to top. The stack as last seen
    // can be seconds old on a busy machine, and a list read before a window went can be seen after one read since:
    // a window to act on is taken from here.
    std::vector<std::string> otherWindows() const;

    // Waits (bounded) until the recorded stack or active window satisfies the condition.
    bool waitFor(const std::function<bool(const std::vector<Window>& stack, const std::string& active)>& condition,
                 std::chrono::seconds bound);
    // Waits until the user's window is the active one and no window is shown above it.
    bool waitUntilUserOnTop(std::chrono::seconds bound);

    // Runs an X tool (xdotool, wmctrl) on the display and waits for it; false when it failed.
    bool run(std::vector<std::string> command) const;
    // Runs an X tool (xprop) on the display and returns what it printed; empty when it failed.
    std::string output(std::vector<std::string> command) const;

    // From now on, and until watch() again, the user acts: what changes meanwhile is theirs.
    void pauseWatch();
    // Watches again once the user's window is on top and active.
    bool watch(std::chrono::seconds bound);

    // Every moment, outside the pauses, at which a window was shown above the user's window or another window
    // was active, described; empty when there was none.
    std::vector<std::string> intrusions() const;

private:
    void readLines();
    void handle(const std::string& line);
    bool userOnTopLocked() const;

    pid_t m_group = -1; // the script's process group
    int m_input = -1;   // the script's standard input: closing it ends the desktop
    int m_output = -1;  // the script's standard output
    std::thread m_reader;
    std::string m_display;
    std::string m_userWindow;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Window> m_stack;
    std::string m_active;
    bool m_watching = true;
    bool m_ended = false;
    std::vector<std::string> m_intrusions;
};

} // namespace tavlen::test
