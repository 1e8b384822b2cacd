#include "BoundedWait.h"
#include "MainAppLoginItemService.h"
#include "OutOfProcessFixture.h"
#include "TavlenApp.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

using OutOfProcessTest = OutOfProcessFixture;

TEST_F(OutOfProcessTest, StartsWithTrayAndWindowForwardsASecondStartAndEndsOnSigterm)
{
    start({});
    ASSERT_TRUE(waitUntil([&] { return !m_watcher.registeredItems().isEmpty(); }, 60s)) << "no tray item registered";
    const QString menu = trayMenu();
    EXPECT_TRUE(menu.contains(QStringLiteral("'Open Tavlen'"))) << menu.toStdString();
    EXPECT_TRUE(menu.contains(QStringLiteral("'Quit'"))) << menu.toStdString();
    EXPECT_TRUE(waitUntil([&] { return mainWindowVisible(); }, 60s)) << "the main window did not show";

    EXPECT_EQ(startAgain({QStringLiteral("tavlen://open")}), 0);
    EXPECT_EQ(m_tavlen.state(), QProcess::Running);
    terminate();
}

TEST_F(OutOfProcessTest, ALoginStartShowsOnlyTheTrayUntilAskedToOpen)
{
    start({QStringLiteral("--launched-at-login")});
    ASSERT_TRUE(waitUntil([&] { return !m_watcher.registeredItems().isEmpty(); }, 60s)) << "no tray item registered";
    EXPECT_FALSE(mainWindowVisible());

    EXPECT_EQ(startAgain({QStringLiteral("tavlen://open")}), 0);
    EXPECT_TRUE(waitUntil([&] { return mainWindowVisible(); }, 60s)) << "the forwarded URL opened no window";
    terminate();
}

// At login the login item and the session manager's restore (an old saved session's `-session <id>`) may both start
// Tavlen, in either order: the first stays in the tray without its window, the second ends and shows nothing. A
// start by the user still brings the window.
TEST_F(OutOfProcessTest, TwoStartsAtLoginLeaveOneTavlenInTheTray)
{
    const auto program = builtBundle / "bin" / "tavlen";
    MainAppLoginItemService(m_home / "config" / "autostart" / (TavlenApp::bundleIdentifierOf(builtBundle) + ".desktop"),
                            program)
        .registerLoginItem();
    const QStringList loginItem{QStringLiteral("--launched-at-login")};
    const QStringList restore{QStringLiteral("-session"), QStringLiteral("10d1e5c0a5b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6")};

    struct Case
    {
        const char* name;
        QStringList first;
        QStringList second;
    };

    for (const Case& row : {Case{"the login item, then the restore", loginItem, restore},
                            Case{"the restore, then the login item", restore, loginItem}}) {
        SCOPED_TRACE(row.name);
        const auto registered = m_watcher.registeredItems().size();
        start(row.first);
        ASSERT_TRUE(waitUntil([&] { return m_watcher.registeredItems().size() > registered; }, 60s)) << "no tray item";

        EXPECT_EQ(startAgain(row.second), 0);
        EXPECT_TRUE(trayMenu().contains(QStringLiteral("'Quit'")));
        EXPECT_FALSE(mainWindowVisible()) << "the second start at login showed the window";
        EXPECT_EQ(m_watcher.registeredItems().size(), registered + 1);
        EXPECT_EQ(m_tavlen.state(), QProcess::Running);

        EXPECT_EQ(startAgain({}), 0);
        EXPECT_TRUE(waitUntil([&] { return mainWindowVisible(); }, 60s)) << "a start by the user opened no window";
        terminate();
        std::filesystem::remove(m_home / "pid");
    }
}

// With the login item off, a session saved by an earlier Tavlen does not bring it back: the restored start ends.
TEST_F(OutOfProcessTest, ARestoreWithTheLoginItemOffEnds)
{
    start({QStringLiteral("-session"), QStringLiteral("10d1e5c0a5b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6")});
    ASSERT_TRUE(m_tavlen.waitForFinished(60000));
    EXPECT_EQ(m_tavlen.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_tavlen.exitCode(), 0);
    EXPECT_TRUE(m_watcher.registeredItems().isEmpty());
    EXPECT_FALSE(hostRunsWithHome(m_home.path()));
}

// A damaged installation (a copy of the bundle without one of the bridge's resources) starts with its tray and
// window; the Chrome connection reports the missing resources instead of the program aborting.
TEST_F(OutOfProcessTest, ABundleWithoutABrowserResourceStillStarts)
{
    for (const char* resource : {"config.json", "schema.json"}) {
        SCOPED_TRACE(resource);
        // Hard links: the copy's programs find the copy as their bundle, and nothing of the build is written.
        TemporaryDirectory copy;
        std::filesystem::copy(builtBundle,
                              copy / "Tavlen",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::create_hard_links);
        std::filesystem::remove(copy / "Tavlen" / "Resources" / resource);
        const auto registered = m_watcher.registeredItems().size();
        start({}, QString::fromStdString((copy / "Tavlen" / "bin" / "tavlen").string()));
        EXPECT_TRUE(waitUntil([&] { return m_watcher.registeredItems().size() > registered; }, 60s)) << "no tray item";
        EXPECT_TRUE(waitUntil([&] { return mainWindowVisible(); }, 60s)) << "the main window did not show";
        EXPECT_EQ(m_tavlen.state(), QProcess::Running);
        terminate();
        std::filesystem::remove(m_home / "pid");
    }
}

} // namespace
} // namespace tavlen::test
