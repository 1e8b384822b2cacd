#pragma once

#include "HeadedTavlenFixture.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavlen::test {

// The real tavlen on its desktop, where Debian's Chromium is the user's Chrome. The launcher finds "chromium" on
// tavlen's PATH: a script of the test's that notes each start and starts Chromium as it has to run here (as root, so
// without the sandbox) in its default profile, in the test's home, where the launcher looks for a running one. A
// folder the desktop is asked to show goes to a stand-in that notes it, so that no file manager comes onto the desktop.
class HeadedChromiumFixture : public HeadedTavlenFixture
{
protected:
    HeadedChromiumFixture();

    void TearDown() override;

    static std::size_t linesOf(const std::filesystem::path& path);

    // Chromium's windows as the window manager lists them: id and title.
    std::vector<std::pair<QString, QString>> chromiumWindows();

    // Waits until Chromium shows one window with that title; false (with the windows last seen) when it never does.
    bool oneChromiumWindowTitled(const QStringList& titles,
                                 std::optional<QString>& id,
                                 std::string& seen,
                                 std::chrono::milliseconds bound = std::chrono::seconds(60));

    // In Chromium's window, what the clipboard holds pasted into the address bar, then Enter, opens the extensions
    // page; false (with Chromium's windows as last seen) when it does not. Pasted while the New Tab page moves on to
    // an address of its own, what was pasted can be lost, as a user would see it: pasted again.
    bool pasteOpensExtensionsPage(const QString& window, std::string& seen);

    // Kills every Chromium the launcher started and reaps what they left.
    void stopChromium();

    const std::filesystem::path m_chromiumStarts = m_home / "chromium-starts";
    const std::filesystem::path m_chromiumLog = m_home / "chromium.log";
    const std::filesystem::path m_shownFolders = m_home / "shown-folders";

private:
    static void writeScript(const std::filesystem::path& path, const std::string& text);
};

} // namespace tavlen::test
