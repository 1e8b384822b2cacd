#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tavlen::test {

// Debian's Chromium started headless (or on a desktop) in a process group of its own, with a user-data directory of the
// test's and Tavlen's extension loaded unpacked, and its DevTools endpoint on a loopback port of its choosing, through
// which a test lists and closes tabs as a user would. Chromium reads native-messaging manifests from
// <userDataDirectory>/NativeMessagingHosts, where the browser client's registration for "chromium" writes them
// when XDG_CONFIG_HOME is the directory's parent. Stopped by killing the whole group; every process it left is
// reaped (the test program becomes their subreaper), so nothing outlives the test. Should the test program die,
// the browser is killed with it.
class ChromiumProcess
{
public:
    // The browser: $TAVLEN_CHROMIUM, else /usr/lib/chromium/chromium.
    static std::filesystem::path executable();
    // The extension's folder: $TAVLEN_EXTENSION (to compare another version of it), else the source tree's.
    static std::filesystem::path extensionDirectory();

    // Headless, or with its windows on the X display of $DISPLAY as a user's Chrome: started in the background
    // with no window of its own, so that only the extension's windows appear.
    enum class Screen
    {
        headless,
        desktop,
    };

    // Starts at once; stderr (with the extension's console lines) goes to log.
    ChromiumProcess(const std::filesystem::path& userDataDirectory,
                    const std::filesystem::path& log,
                    Screen screen = Screen::headless);
    // stop(), reporting a failure to the running test.
    ~ChromiumProcess();
    ChromiumProcess(const ChromiumProcess&) = delete;
    ChromiumProcess& operator=(const ChromiumProcess&) = delete;

    // A tab as the DevTools endpoint lists it.
    struct Page
    {
        std::string id;
        std::string url;
    };

    pid_t processGroup() const { return m_pid; }

    // The browser's tabs (page targets), in no particular order; waits for the endpoint when it is not up yet.
    std::vector<Page> pages() const;
    // Closes a tab as the user would; closing a window's last tab closes the window.
    void closePage(const std::string& id) const;

    bool running() const { return m_running; }

    // Kills the group and reaps every process it left; false (with a test failure) when one is still there after
    // the bound.
    bool stop(std::chrono::seconds bound = std::chrono::seconds(20));

    // The extension's console lines so far, for a failure message or a report.
    std::string extensionLog() const;
    // The last lines of everything the browser wrote, for a failure message.
    std::string logTail(std::size_t lines) const;

private:
    // The DevTools endpoint's port, from the file the browser writes into its user-data directory.
    int devToolsPort() const;
    std::string devToolsGet(const std::string& path) const;

    std::filesystem::path m_userData;
    std::filesystem::path m_log;
    pid_t m_pid = -1;
    bool m_running = false;
};

} // namespace tavlen::test
