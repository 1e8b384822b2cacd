/*
 * Puts two scripts in front of tavlen's PATH, one that starts Chromium and one that records folder
 * requests, then drives Chromium's windows through wmctrl and xdotool. The scripts and the test
 * communicate through files in the temporary home: each Chromium start appends a process group
 * number, which teardown reads back to kill and reap that group. Chromium's own output goes to a
 * log that is printed when a test has failed.
 */
#include "HeadedChromiumFixture.h"

#include "BoundedWait.h"

#include <QRegularExpression>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace tavlen::test {

using namespace std::chrono_literals;

HeadedChromiumFixture::HeadedChromiumFixture()
{
    const std::filesystem::path bin = m_home / "bin";
    std::filesystem::create_directories(bin);
    const char* chosen = std::getenv("TAVLEN_CHROMIUM");
    const std::string chromium = chosen && *chosen ? chosen : "/usr/lib/chromium/chromium";
    // The script restarts itself through setsid unless it already leads its process group, so the
    // number it notes is both its process and its group. The final exec keeps that number for
    // Chromium, and stopChromium can signal the whole group by it.
    writeScript(bin / "chromium",
                "#!/bin/sh\n"
                "[ \"$(ps -o pgid= -p $$ | tr -d ' ')\" = \"$$\" ] || exec setsid \"$0\" \"$@\"\n"
                "echo $$ >>'" +
                    m_chromiumStarts.string() + "'\nexec '" + chromium +
                    "' --no-sandbox --no-first-run --no-default-browser-check --password-store=basic "
                    "--disable-background-networking --disable-dev-shm-usage \"$@\" >>'" +
                    m_chromiumLog.string() + "' 2>&1\n");
    writeScript(bin / "xdg-open", "#!/bin/sh\necho \"$1\" >>'" + m_shownFolders.string() + "'\n");
    m_environment.insert(QStringLiteral("PATH"),
                         QString::fromStdString(bin.string()) + u':' + m_environment.value(QStringLiteral("PATH")));
    // Chromium outlives the launcher's start of it: it becomes this program's child, to be reaped at the end.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void HeadedChromiumFixture::TearDown()
{
    // Must come before the subreaper role is given up: only while this process holds it do
    // Chromium's orphans become its children, which waitpid can reap.
    stopChromium();
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    if (HasFailure()) {
        std::ifstream log(m_chromiumLog);
        std::cerr << "Chromium's log:\n" << log.rdbuf() << "\n";
    }
}

void HeadedChromiumFixture::writeScript(const std::filesystem::path& path, const std::string& text)
{
    // The temporary stream closes at the end of this statement, so the script is complete and no
    // longer open for writing before it can be run.
    std::ofstream(path) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// A file that does not exist yet counts as 0 lines, so nothing noted and no file look the same.
std::size_t HeadedChromiumFixture::linesOf(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::size_t count = 0;
    for (std::string line; std::getline(file, line);) {
        ++count;
    }
    return count;
}

std::vector<std::pair<QString, QString>> HeadedChromiumFixture::chromiumWindows()
{
    std::vector<std::pair<QString, QString>> windows;
    // "<id> <desktop> <instance.class> <host> <title>"
    static const QRegularExpression line(QStringLiteral(R"(^(0x[0-9a-f]+)\s+\S+\s+(\S+)\s+\S+\s?(.*)$)"));
    // A failed wmctrl gives an empty string and so no windows. A line "0x03a00007 0
    // chromium.Chromium host Extensions - Chromium" gives the id 0x03a00007 and the title
    // "Extensions - Chromium".
    for (const QString& each :
         run(QStringLiteral("wmctrl"), {QStringLiteral("-lx")}).value_or(QString()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(each);
        if (match.hasMatch() && match.captured(2).contains(QStringLiteral("chromium"), Qt::CaseInsensitive)) {
            windows.emplace_back(match.captured(1), match.captured(3));
        }
    }
    return windows;
}

bool HeadedChromiumFixture::oneChromiumWindowTitled(const QStringList& titles,
                                                    std::optional<QString>& id,
                                                    std::string& seen,
                                                    std::chrono::milliseconds bound)
{
    return waitUntil(
        [&] {
            const auto windows = chromiumWindows();
            seen.clear();
            for (const auto& [each, itsTitle] : windows) {
                seen += each.toStdString() + " \"" + itsTitle.toStdString() + "\" ";
            }
            // Set whenever exactly one window is listed, even under another title, so after a
            // false result id may still hold a window. With none or several it is empty.
            id = windows.size() == 1 ? std::optional(windows[0].first) : std::nullopt;
            return windows.size() == 1 && titles.contains(windows[0].second);
        },
        bound);
}

bool HeadedChromiumFixture::pasteOpensExtensionsPage(const QString& window, std::string& seen)
{
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (!run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window})) {
            seen = "Chromium's window did not become active";
            return false;
        }
        for (const char* keys : {"ctrl+l", "ctrl+v", "Return"}) {
            if (!run(QStringLiteral("xdotool"),
                     {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QString::fromLatin1(keys)})) {
                seen = std::string("xdotool did not press ") + keys;
                return false;
            }
        }
        std::optional<QString> opened;
        if (oneChromiumWindowTitled({QStringLiteral("Extensions - Chromium")}, opened, seen, 20s)) {
            // The page showing in a different window is a failure at once. Only a title that does
            // not appear within 20 seconds leads to another attempt, three in all.
            return opened == window;
        }
    }
    return false;
}

void HeadedChromiumFixture::stopChromium()
{
    std::vector<pid_t> groups;
    std::ifstream file(m_chromiumStarts);
    for (pid_t group = 0; file >> group;) {
        // Remembered because the scan below finds survivors by group; the negative number in the
        // kill addresses every process of the group.
        groups.push_back(group);
        ::kill(-group, SIGKILL);
    }
    const bool gone = waitUntil(
        [&] {
            bool left = false;
            for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
                const std::string name = entry.path().filename().string();
                if (name.find_first_not_of("0123456789") != std::string::npos) {
                    continue;
                }
                const std::string text = textOfProcessFile(entry.path() / "stat");
                // The process name stands in parentheses and may itself contain spaces or a ")",
                // so fields are read after the last one: "4711 (a) b) S 1 4700" gives state S,
                // parent 1 and group 4700.
                const auto end = text.rfind(')');
                if (end == std::string::npos) {
                    continue;
                }
                std::istringstream fields(text.substr(end + 1));
                char state = 0;
                pid_t parent = 0;
                pid_t group = 0;
                fields >> state >> parent >> group;
                if (std::find(groups.begin(), groups.end(), group) == groups.end()) {
                    continue;
                }
                // A killed process keeps its /proc entry until its parent reaps it, so it still
                // counts here, and a later round has to find it gone. Only this process's own
                // children can be reaped, without blocking on one that is still dying.
                left = true;
                if (parent == ::getpid()) {
                    ::waitpid(std::stoi(name), nullptr, WNOHANG);
                }
            }
            return !left;
        },
        60s);
    EXPECT_TRUE(gone) << "Chromium left processes behind";
}

} // namespace tavlen::test
