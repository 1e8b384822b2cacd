#include "BoundedWait.h"
#include "OutOfProcessFixture.h"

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
