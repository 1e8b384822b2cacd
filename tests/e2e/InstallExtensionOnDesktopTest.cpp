#include "BoundedWait.h"
#include "BrowserConnectionButton.h"
#include "BrowserConnectionControls.h"
#include "BrowserConnectionPopover.h"
#include "ChromeLauncher.h"
#include "ChromiumProcess.h"
#include "DisplayClipboard.h"
#include "HeadedDesktop.h"
#include "KitPopup.h"
#include "PathLineBreaks.h"
#include "ScopedEnvironment.h"
#include "StandInBrowserConnection.h"
#include "TavlenButton.h"
#include "TemporaryDirectory.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tavlen::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const QString extensionFolder = QStringLiteral("/opt/tavlen/lib/tavlen/Resources/extension");
const QString usersClipboard = QStringLiteral("what the user had copied");
const std::string newTab = "New Tab - Chromium";
const std::string extensionsPage = "Extensions - Chromium";
// How long a paste into the address bar may show nothing before the test pastes again. Pasting again is harmless: a
// second paste of the address opens the same page.
constexpr std::chrono::milliseconds retryAfter = 20s;

void writeScript(const fs::path& path, const std::string& text)
{
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all);
}

unsigned long windowNumber(const std::string& id)
{
    return std::stoul(id, nullptr, 16);
}

// A tab of Chromium's as its DevTools endpoint lists it.
struct Tab
{
    std::string address;
    std::string title;

    bool operator==(const Tab&) const = default;
};

void PrintTo(const Tab& tab, std::ostream* out)
{
    *out << tab.address << " \"" << tab.title << "\"";
}

// A New Tab page loads twice as it shows: chrome://newtab, then its own address, which it leaves for a moment (no
// address) and loads again. What is pasted into the address bar before that second load ends is lost when it commits.
// Settled, it has its own address and its title.
bool settledNewTab(const Tab& tab)
{
    return tab.address.starts_with("chrome://new-tab-page") && tab.title == "New Tab";
}

// A window of Chromium's as the window manager lists it.
struct ChromiumWindow
{
    std::string id;
    std::string title;
};

// "Install Chrome extension" of the Chrome connection popover, with the real launcher, on a 1366x768 desktop of
// openbox where Debian's Chromium is the user's Chrome, without Tavlen's extension. The launcher finds "chromium" on
// the PATH: a script of the test's that starts Chromium so that it runs as root (no sandbox) in a profile of the
// test's, with its DevTools endpoint on a loopback port, and notes the process group of each start. A folder the
// desktop is asked to show goes to a stand-in, so that no file manager comes onto the desktop.
class InstallExtensionOnDesktopTest : public ::testing::Test
{
protected:
    InstallExtensionOnDesktopTest()
        : m_desktop("1366x768")
    {
        fs::create_directories(m_directory / "bin");
        const std::string groups = (m_directory / "groups").string();
        writeScript(m_directory / "bin" / "chromium",
                    "#!/bin/sh\n"
                    "[ \"$(ps -o pgid= -p $$ | tr -d ' ')\" = \"$$\" ] || exec setsid \"$0\" \"$@\"\n"
                    "echo $$ >>'" +
                        groups + "'\nexec '" + ChromiumProcess::executable().string() +
                        "' --no-sandbox --user-data-dir='" + m_profile.string() +
                        "' --no-first-run --no-default-browser-check --password-store=basic "
                        "--disable-background-networking --disable-dev-shm-usage "
                        "--remote-debugging-address=127.0.0.1 --remote-debugging-port=0 \"$@\" >>'" +
                        (m_directory / "chromium.log").string() + "' 2>&1\n");
        writeScript(m_directory / "bin" / "xdg-open", "#!/bin/sh\n");
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_desktop.waitUntilUserOnTop(hangBound)) << "the user's window did not come up active";
        // Chromium outlives the launcher's start of it: it becomes this program's child, to be reaped at the end.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        ASSERT_EQ(ui::SystemChromeLauncher().chromeProgram(), QString::fromStdString(chromiumScript()))
            << "a google-chrome on the PATH comes first";
    }

    void TearDown() override
    {
        m_button.reset();
        stopChromium();
        if (HasFailure()) {
            std::ifstream log(m_directory / "chromium.log");
            std::cerr << "Chromium's log:\n" << log.rdbuf() << "\n";
        }
    }

    std::string chromiumScript() const { return (m_directory / "bin" / "chromium").string(); }

    // Chromium's tabs as its DevTools endpoint lists them; nothing while it is not up.
    std::optional<std::vector<Tab>> pageTabs() const
    {
        int port = 0;
        if (!(std::ifstream(m_profile / "DevToolsActivePort") >> port) || port <= 0) {
            return std::nullopt;
        }
        httplib::Client endpoint("127.0.0.1", port);
        const auto answer = endpoint.Get("/json/list");
        if (!answer || answer->status != 200) {
            return std::nullopt;
        }
        std::vector<Tab> tabs;
        for (const auto& target : nlohmann::json::parse(answer->body)) {
            if (target.value("type", "") == "page") {
                tabs.push_back({target.value("url", ""), target.value("title", "")});
            }
        }
        return tabs;
    }

    // Chromium's windows as the window manager lists them (every window but the user's), with the titles the
    // desktop shows for them.
    std::vector<ChromiumWindow> chromiumWindows() const
    {
        QProcess wmctrl;
        wmctrl.start(QStringLiteral("wmctrl"), {QStringLiteral("-l")});
        if (!wmctrl.waitForFinished(30000) || wmctrl.exitCode() != 0) {
            return {};
        }
        std::vector<ChromiumWindow> windows;
        // "<id> <desktop> <host> <title>"
        static const QRegularExpression line(QStringLiteral(R"(^(0x[0-9a-f]+)\s+\S+\s+\S+\s?(.*)$)"));
        for (const QString& each : QString::fromUtf8(wmctrl.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = line.match(each);
            if (match.hasMatch() &&
                windowNumber(match.captured(1).toStdString()) != windowNumber(m_desktop.userWindow())) {
                windows.push_back({match.captured(1).toStdString(), match.captured(2).toStdString()});
            }
        }
        return windows;
    }

    // Waits until Chromium shows that many windows, each titled after a page it has loaded, and returns them as they
    // were then. Chrome's New Tab page moves on to an address of its own after it shows, and again when another
    // window opens, each time "Untitled" for a moment.
    std::vector<ChromiumWindow> awaitChromiumWindows(std::size_t count)
    {
        std::vector<ChromiumWindow> windows;
        std::vector<ChromiumWindow> shown;
        (void)waitUntil(
            [&] {
                windows = chromiumWindows();
                if (windows.size() == count && std::all_of(windows.begin(), windows.end(), [](const auto& window) {
                        return window.title == newTab || window.title == extensionsPage;
                    })) {
                    shown = windows;
                }
                return !shown.empty();
            },
            hangBound);
        std::string titles;
        for (const auto& window : windows) {
            titles += window.id + " \"" + window.title + "\" ";
        }
        EXPECT_FALSE(shown.empty()) << "Chromium's windows: " << titles;
        return shown.empty() ? windows : shown;
    }

    // The user starts Chrome from their menu, which opens its window.
    void startChromeAsTheUser()
    {
        ASSERT_TRUE(QProcess::startDetached(QString::fromStdString(chromiumScript()), {}));
        ASSERT_EQ(awaitChromiumWindows(1).size(), 1u);
    }

    // The toolbar's Chrome connection button with nothing connected, its popover open, and Install Chrome extension
    // pressed; returns once the launcher has started Chrome.
    void pressInstall()
    {
        m_button = std::make_unique<QWidget>();
        auto* button = new ui::BrowserConnectionButton(
            m_connection, std::make_shared<ui::SystemChromeLauncher>(), extensionFolder, m_button.get());
        new QVBoxLayout(m_button.get());
        m_button->layout()->addWidget(button);
        m_button->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_button.get()));
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(button->popup().isVisible());
        m_popover = button->popover();
        EXPECT_EQ(guidance(),
                  QStringLiteral("Open Chrome. If needed, install the Tavlen extension in the profile you want to use: "
                                 "choose Install Chrome extension to copy the address chrome://extensions, paste it "
                                 "into Chrome's address bar and press Enter, turn on Developer mode, choose Load "
                                 "unpacked and select the folder %1. When it appears here, choose Use this profile.")
                      .arg(extensionFolder)
                      .toStdString());
        QGuiApplication::clipboard()->setText(usersClipboard);
        auto* install = m_popover->findChild<ui::TavlenButton*>(QStringLiteral("chrome-connection-install"));
        ASSERT_NE(install, nullptr);
        QTest::mouseClick(install, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return install->isEnabled(); })) << "the launcher did not come back";
        EXPECT_FALSE(m_popover->findChild<QLabel*>(QStringLiteral("chrome-connection-link-error"))->isVisible())
            << m_popover->findChild<QLabel*>(QStringLiteral("chrome-connection-link-error"))->text().toStdString();
    }

    std::string guidance() const
    {
        return ui::withoutBreakMarks(
                   m_popover->findChild<QLabel*>(QStringLiteral("chrome-connection-guidance"))->text())
            .toStdString();
    }

    // What the popover says after the click is the way to the extensions page from the window Chrome opened: the
    // user pastes what it copied into that window's address bar and presses Enter, and the page opens.
    void followTheGuidanceIn(const ChromiumWindow& window)
    {
        EXPECT_EQ(guidance(),
                  QStringLiteral("The address chrome://extensions was copied. In Chrome, in the profile you want to "
                                 "use, paste it into the address bar and press Enter, turn on Developer mode, choose "
                                 "Load unpacked and select the folder %1. When the extension appears here, choose Use "
                                 "this profile.")
                      .arg(extensionFolder)
                      .toStdString());
        const std::string copied = QGuiApplication::clipboard()->text().toStdString();
        EXPECT_EQ(copied, "chrome://extensions");
        // The views run offscreen: what they copied goes onto the desktop's clipboard, from where Chromium pastes.
        const DisplayClipboard clipboard(m_desktop.display(), copied);
        ASSERT_TRUE(clipboard.owns()) << "the display's clipboard went to another program";
        m_desktop.pauseWatch();
        ASSERT_TRUE(m_desktop.run({"wmctrl", "-i", "-a", window.id}));
        ASSERT_TRUE(m_desktop.waitFor(
            [&](const auto&, const std::string& active) {
                return !active.empty() && windowNumber(active) == windowNumber(window.id);
            },
            hangBound))
            << "Chromium's window did not become active";
        std::vector<Tab> tabs;
        std::string title; // the window's
        // Every change of the tabs and of the window's title, and every key pressed, for the message of a failure.
        std::string story;
        const auto seen = [&] {
            auto now = pageTabs().value_or(std::vector<Tab>{});
            if (now != tabs) {
                story += "\n  tabs " + ::testing::PrintToString(now);
            }
            tabs = std::move(now);
            const auto windows = chromiumWindows();
            const auto shown =
                std::find_if(windows.begin(), windows.end(), [&](const auto& each) { return each.id == window.id; });
            const std::string shownTitle = shown == windows.end() ? std::string("(gone)") : shown->title;
            if (shownTitle != title) {
                story += "\n  title \"" + shownTitle + "\"";
            }
            title = shownTitle;
        };
        const auto press = [&](std::vector<std::string> command) {
            story += "\n  " + command[1] + " " + command.back();
            return m_desktop.run(std::move(command));
        };
        const auto settled = [&] {
            seen();
            return !tabs.empty() && std::all_of(tabs.begin(), tabs.end(), settledNewTab);
        };
        const auto opened = [&] {
            return std::count_if(tabs.begin(),
                                 tabs.end(),
                                 [](const Tab& tab) { return tab.address == "chrome://extensions/"; }) == 1 &&
                   title == extensionsPage;
        };
        // Another page than the extensions page (what was pasted searched for or opened) ends the wait at once.
        const auto elsewhere = [&] {
            return std::any_of(tabs.begin(), tabs.end(), [](const Tab& tab) {
                return !tab.address.empty() && !tab.address.starts_with("chrome://new") &&
                       tab.address != "chrome://extensions/";
            });
        };
        ASSERT_TRUE(waitUntil(settled)) << "the New Tab pages did not settle:" << story;
        // The New Tab page can still load once more after it looked settled, and what was pasted is lost when that
        // load commits: the address bar is empty again, and the user pastes again. Each try waits for Chromium to
        // have taken the address from the clipboard before Return, and for the page to change after it.
        const auto deadline = std::chrono::steady_clock::now() + hangBound;
        while (!opened() && !elsewhere() && std::chrono::steady_clock::now() < deadline) {
            const int handed = clipboard.handedOut();
            ASSERT_TRUE(press({"xdotool", "key", "--clearmodifiers", "ctrl+l"}));
            ASSERT_TRUE(press({"xdotool", "key", "--clearmodifiers", "ctrl+v"}));
            if (!waitUntil([&] { return clipboard.handedOut() > handed; }, retryAfter)) {
                story += "\n  nothing was pasted";
                continue;
            }
            story += "\n  pasted";
            ASSERT_TRUE(press({"xdotool", "key", "--clearmodifiers", "Return"}));
            (void)waitUntil(
                [&] {
                    seen();
                    return opened() || elsewhere();
                },
                retryAfter);
        }
        EXPECT_TRUE(opened()) << story;
    }

    // What the launcher's start of Chrome left open: no extensions page.
    void expectNoExtensionsPage()
    {
        const auto tabs = pageTabs();
        ASSERT_TRUE(tabs.has_value()) << "Chromium's DevTools endpoint did not answer";
        EXPECT_TRUE(std::none_of(tabs->begin(), tabs->end(), [](const Tab& tab) {
            return tab.address.starts_with("chrome://extensions");
        })) << ::testing::PrintToString(*tabs);
        EXPECT_FALSE(tabs->empty());
    }

    // Kills every Chromium the test started and reaps what they left.
    void stopChromium()
    {
        std::vector<pid_t> groups;
        std::ifstream file(m_directory / "groups");
        for (pid_t group = 0; file >> group;) {
            groups.push_back(group);
            ::kill(-group, SIGKILL);
        }
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            while (::waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            if (std::none_of(groups.begin(), groups.end(), [](pid_t group) {
                    return ::kill(-group, 0) == 0 || errno != ESRCH;
                })) {
                return;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                ADD_FAILURE() << "Chromium left processes behind";
                return;
            }
            std::this_thread::sleep_for(20ms);
        }
    }

    HeadedDesktop m_desktop;
    TemporaryDirectory m_directory;
    fs::path m_profile = m_directory / "profile";
    ScopedEnvironment m_display{"DISPLAY", m_desktop.display().c_str()};
    ScopedEnvironment m_path{"PATH", ((m_directory / "bin").string() + ":" + std::getenv("PATH")).c_str()};
    StandInBrowserConnection m_connection;
    std::unique_ptr<QWidget> m_button;
    ui::BrowserConnectionPopover* m_popover = nullptr;
};

// Chromium opens no chrome:// address given on its command line: started by the click, it shows a New Tab, and the
// popover's sentence leads from there.
TEST_F(InstallExtensionOnDesktopTest, chromeNotRunning_opensWithANewTab_andThePopoversSentenceLeadsToTheExtensionsPage)
{
    pressInstall();
    const std::vector<ChromiumWindow> windows = awaitChromiumWindows(1);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].title, newTab);
    expectNoExtensionsPage();
    followTheGuidanceIn(windows[0]);
}

// A running Chromium, told by the one the click starts, opens a window of its own with a New Tab.
TEST_F(InstallExtensionOnDesktopTest,
       chromeRunning_opensANewWindowWithANewTab_andThePopoversSentenceLeadsToTheExtensionsPage)
{
    startChromeAsTheUser();
    ASSERT_FALSE(HasFatalFailure());
    const std::string usersWindow = chromiumWindows().at(0).id;
    pressInstall();
    const std::vector<ChromiumWindow> windows = awaitChromiumWindows(2);
    ASSERT_EQ(windows.size(), 2u);
    const auto opened = std::find_if(
        windows.begin(), windows.end(), [&](const ChromiumWindow& window) { return window.id != usersWindow; });
    ASSERT_NE(opened, windows.end());
    EXPECT_EQ(opened->title, newTab);
    expectNoExtensionsPage();
    followTheGuidanceIn(*opened);
}

} // namespace
} // namespace tavlen::test
