#include "AppRig.h"
#include "BoundedWait.h"
#include "BrowserClient.h"
#include "OutOfProcessFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* extensionMissing = "Tavlen's Chrome extension is missing from its installation. Reinstall "
                                         "Tavlen, then reload the extension at chrome://extensions. Restart Tavlen "
                                         "after correcting the problem.";

// Chrome keeps running an extension whose folder is gone and fails each check at the first file it reads again;
// the Chrome connection says so at start instead, and the application starts all the same.
TEST(DamagedInstallTest, ABundleWithoutItsExtensionStartsAndSaysToReinstall)
{
    AppRig rig({}, [](TavlenAppEnvironment& environment) {
        std::filesystem::remove_all(environment.bundleDirectory / "Resources" / "extension");
    });
    rig.delegate().applicationDidFinishLaunching(false);
    const BrowserClientState& client = rig.app().browser().state();
    ASSERT_TRUE(waitUntil([&] { return !client.isSettingUp(); }));
    EXPECT_EQ(client.errorMessage(), extensionMissing);
    EXPECT_EQ(client.connectionState(), "Chrome connection unavailable.");
    EXPECT_FALSE(rig.app().browser().isConnected());
    EXPECT_TRUE(rig.delegate().mainWindowOpenRequest().has_value());
    EXPECT_TRUE(rig.app().scheduler().isStarted());
}

using DamagedInstallOutOfProcessTest = OutOfProcessFixture;

// The program of a bundle copy without Resources/extension: its tray and window come up, and the damage is found
// at start and logged with the file that is missing.
TEST_F(DamagedInstallOutOfProcessTest, ABundleWithoutItsExtensionStartsAndReportsItAtOnce)
{
    // Hard links: the copy's programs find the copy as their bundle, and nothing of the build is written.
    TemporaryDirectory copy;
    const std::filesystem::path bundle = copy / "Tavlen";
    std::filesystem::copy(builtBundle,
                          bundle,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::create_hard_links);
    std::filesystem::remove_all(bundle / "Resources" / "extension");
    // Warnings reach the standard error output whatever logging backend Qt was built with.
    m_environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    start({}, QString::fromStdString((bundle / "bin" / "tavlen").string()), QProcess::ForwardedOutputChannel);

    const QString damage = QStringLiteral("Tavlen's installation is damaged: ") +
                           QString::fromStdString((bundle / "Resources" / "extension").string()) +
                           QStringLiteral(" is missing");
    QString errors;
    EXPECT_TRUE(waitUntil(
        [&] {
            errors += QString::fromUtf8(m_tavlen.readAllStandardError());
            return errors.contains(damage);
        },
        60s))
        << errors.toStdString();
    EXPECT_TRUE(waitUntil([&] { return !m_watcher.registeredItems().isEmpty(); }, 60s)) << "no tray item";
    EXPECT_TRUE(waitUntil([&] { return mainWindowVisible(); }, 60s)) << "the main window did not show";
    EXPECT_EQ(m_tavlen.state(), QProcess::Running);
    terminate();
}

} // namespace
} // namespace tavlen::test
