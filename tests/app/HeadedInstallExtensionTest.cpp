#include "AccessibleApp.h"
#include "BoundedWait.h"
#include "HeadedChromiumFixture.h"

#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

// Install Chrome extension in the real tavlen, where Debian's Chromium is the user's Chrome: the address it copies is
// on the display's clipboard, which Tavlen owns, and Chromium pastes it from there.
class HeadedInstallExtensionTest : public HeadedChromiumFixture
{
protected:
    // The Chrome connection popover, opened from the toolbar of the main window: its guidance, once it shows with
    // Install Chrome extension.
    std::optional<AccessibleApp::Node> openPopover(AccessibleApp& app, const QString& main)
    {
        if (!run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), main})) {
            ADD_FAILURE() << "the main window did not become active";
            return std::nullopt;
        }
        const auto mainNode = app.window(QStringLiteral("Tavlen"));
        const auto button =
            mainNode ? app.find(*mainNode, [&](const QString& path) { return app.name(path) == connectionButton; })
                     : std::nullopt;
        if (!button) {
            ADD_FAILURE() << "no Chrome connection button in the toolbar";
            return std::nullopt;
        }
        app.press(button->path);
        // What shows in the popover is reached from the focus it takes: the nearest of the focused object and its
        // ancestors that holds Install Chrome extension.
        std::optional<AccessibleApp::Node> popover;
        if (!waitUntil(
                [&] {
                    const auto focus = app.focused();
                    if (!focus) {
                        return false;
                    }
                    std::vector<QString> chain = focus->ancestors;
                    chain.push_back(focus->path);
                    for (auto at = chain.size(); at-- > 0;) {
                        const AccessibleApp::Node node{chain[at], {chain.begin(), chain.begin() + at}};
                        if (app.find(node, [&](const QString& path) { return app.name(path) == install; })) {
                            popover = node;
                            return true;
                        }
                    }
                    return false;
                },
                60s)) {
            ADD_FAILURE() << "the popover did not show Install Chrome extension";
        }
        return popover;
    }

    // The popover's guidance, as a screen reader reads it.
    QString guidanceOf(AccessibleApp& app, const AccessibleApp::Node& popover)
    {
        const auto label = app.find(popover, [&](const QString& path) {
            return app.role(path) == QStringLiteral("label") && app.name(path).endsWith(QStringLiteral("profile."));
        });
        return label ? app.name(label->path) : QString();
    }

    void pressInstall(AccessibleApp& app, const AccessibleApp::Node& popover)
    {
        const auto button = app.find(popover, [&](const QString& path) { return app.name(path) == install; });
        ASSERT_TRUE(button) << "no Install Chrome extension";
        app.press(button->path);
    }

    // Chromium's window made active as the user clicks it: Tavlen loses the focus, and the popover, which holds the
    // keyboard while it shows, closes.
    void activateChromium(AccessibleApp& app, const AccessibleApp::Node& popover, const QString& window)
    {
        ASSERT_TRUE(
            run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
        ASSERT_TRUE(waitUntil([&] { return !app.isShown(popover.path); }, 60s)) << "the popover stayed open";
    }

    const QString connectionButton = QStringLiteral("Chrome connection");
    const QString install = QStringLiteral("Install Chrome extension");
    const QString extensionFolder = QString::fromStdString((builtBundle / "Resources" / "extension").string());
};

// Pressed as a user would: Chromium opens on a New Tab (it opens no chrome:// address given to it), and what Tavlen
// copied, pasted into its address bar, opens the extensions page. The popover, opened again, still says where to
// paste, and a further press while that Chromium runs opens no other window.
TEST_F(HeadedInstallExtensionTest, ChromiumPastesTheAddressTavlenCopiedAndOpensItsExtensionsPage)
{
    startAccessibilityBus();
    ASSERT_FALSE(HasFatalFailure());
    startOnSmallScreen();
    ASSERT_FALSE(HasFatalFailure());
    std::optional<QString> main;
    ASSERT_TRUE(waitUntil([&] { return (main = window(QStringLiteral("Tavlen"))).has_value(); }, 60s))
        << "the main window did not show";
    AccessibleApp app;
    app.connect(m_bus.address(), m_pid);
    ASSERT_TRUE(waitUntil([&] { return app.join(); }, 60s)) << "tavlen is not on the accessibility bus";
    app.followFocus();

    auto popover = openPopover(app, *main);
    ASSERT_TRUE(popover);
    EXPECT_TRUE(guidanceOf(app, *popover).contains(QStringLiteral("choose Install Chrome extension to copy")))
        << guidanceOf(app, *popover).toStdString();
    pressInstall(app, *popover);
    ASSERT_FALSE(HasFatalFailure());
    std::optional<QString> chromium;
    std::string seen;
    // Chromium's New Tab moves on to a page of its own after it shows, "Untitled" while it loads and, on a busy
    // machine, for as long as the test looked.
    ASSERT_TRUE(oneChromiumWindowTitled(
        {QStringLiteral("New Tab - Chromium"), QStringLiteral("Untitled - Chromium")}, chromium, seen))
        << "Chromium's windows: " << seen;
    ASSERT_TRUE(waitUntil([&] { return linesOf(m_shownFolders) == 1; }, 60s)) << "the extension folder was not shown";
    EXPECT_EQ(firstLineOf(m_shownFolders), "file://" + extensionFolder.toStdString());

    activateChromium(app, *popover, *chromium);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(pasteOpensExtensionsPage(*chromium, seen)) << "Chromium's windows: " << seen;
    EXPECT_EQ(m_tavlen.state(), QProcess::Running);

    // Back in Tavlen, the popover opened again still says where to paste.
    popover = openPopover(app, *main);
    ASSERT_TRUE(popover);
    const QString paste =
        QStringLiteral("The address chrome://extensions was copied. In Chrome, in the profile you want to use, "
                       "paste it into the address bar and press Enter, turn on Developer mode, choose Load "
                       "unpacked and select the folder %1. When the extension appears here, choose Use this "
                       "profile.")
            .arg(extensionFolder);
    EXPECT_EQ(guidanceOf(app, *popover), paste);

    // Pressed again while that Chromium runs: the folder shows again, Chromium is not started again.
    pressInstall(app, *popover);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return linesOf(m_shownFolders) == 2; }, 60s)) << "the extension folder was not shown";
    EXPECT_EQ(linesOf(m_chromiumStarts), 1U);
    EXPECT_EQ(chromiumWindows().size(), 1U);

    // Other text copied in Chromium: the popover goes back to its first guidance.
    activateChromium(app, *popover, *chromium);
    ASSERT_FALSE(HasFatalFailure());
    key(QStringLiteral("ctrl+l"));
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("copied elsewhere")}));
    key(QStringLiteral("ctrl+a"));
    key(QStringLiteral("ctrl+c"));
    key(QStringLiteral("Escape"));
    popover = openPopover(app, *main);
    ASSERT_TRUE(popover);
    const QString first =
        QStringLiteral("Open Chrome. If needed, install the Tavlen extension in the profile you want to use: "
                       "choose Install Chrome extension to copy the address chrome://extensions, paste it "
                       "into Chrome's address bar and press Enter, turn on Developer mode, choose Load "
                       "unpacked and select the folder %1. When it appears here, choose Use this profile.")
            .arg(extensionFolder);
    EXPECT_TRUE(waitUntil([&] { return guidanceOf(app, *popover) == first; }, 60s))
        << guidanceOf(app, *popover).toStdString();
    // Whatever a further start would have opened has had time to show.
    EXPECT_EQ(linesOf(m_chromiumStarts), 1U);
    EXPECT_EQ(chromiumWindows().size(), 1U);

    terminate();
}

} // namespace
} // namespace tavlen::test
