/*
 * Checks the application's windows and commands in-process, against real widgets rather than a
 * started program. A test builds an AppRig, lays TavlenScenes over its app and calls
 * applicationDidFinishLaunching, whose argument decides whether the launch opens the main window
 * (false) or stays without one (true). From there it triggers commands or sends key presses, and
 * reads the outcome from the windows, the delegate's activation policy and the workspace's editor.
 */
#include "AppRig.h"
#include "BoundedWait.h"
#include "MainWindow.h"
#include "MonitorWorkspace.h"
#include "SettingsView.h"
#include "ShellCommands.h"
#include "TavlenScenes.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace tavlen::test {
namespace {

TEST(ScenesTest, NewMonitorWaitsForTheWorkspaceAndOpensTheWindowWithTheEditor)
{
    // The scenes are built on the rig's app, so the rig is declared first and destroyed last.
    AppRig rig;
    TavlenScenes scenes(rig.app());
    EXPECT_EQ(scenes.mainWindow(), nullptr) << "no window before the first open request";
    EXPECT_FALSE(scenes.commands().newMonitor().isEnabled());
    EXPECT_FALSE(scenes.commands().checkForUpdates().isEnabled()) << "this build does not update itself";

    rig.delegate().applicationDidFinishLaunching(true);
    EXPECT_EQ(scenes.mainWindow(), nullptr) << "a login start opens no window";
    EXPECT_EQ(rig.delegate().activationPolicy(), ActivationPolicy::accessory);
    // The workspace becomes ready through the event loop, and triggering a disabled action does
    // nothing, so the trigger below needs this wait.
    ASSERT_TRUE(waitUntil([&] { return scenes.commands().newMonitor().isEnabled(); }));

    scenes.commands().newMonitor().trigger();
    ASSERT_NE(scenes.mainWindow(), nullptr);
    EXPECT_TRUE(scenes.mainWindow()->isVisible());
    EXPECT_EQ(rig.delegate().activationPolicy(), ActivationPolicy::regular);
    EXPECT_NE(rig.app().workspace().editor(), nullptr);
    EXPECT_FALSE(scenes.commands().newMonitor().isEnabled()) << "disabled while the editor is open";
}

TEST(ScenesTest, OpenTavlenRestoresAMinimizedWindow)
{
    AppRig rig;
    TavlenScenes scenes(rig.app());
    rig.delegate().applicationDidFinishLaunching(false);
    ui::MainWindow* window = scenes.mainWindow();
    ASSERT_NE(window, nullptr);
    window->showMinimized();
    scenes.commands().openTavlen().trigger();
    EXPECT_EQ(scenes.mainWindow(), window);
    // Qt counts a minimized window as visible, so this check, not the next one, shows that the
    // command restored it.
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
}

// Application commands work from the settings window too, also when the main window was never made.
TEST(ScenesTest, CommandShortcutsWorkInTheSettingsWindow)
{
    AppRig rig;
    TavlenScenes scenes(rig.app());
    rig.delegate().applicationDidFinishLaunching(true);
    ASSERT_TRUE(waitUntil([&] { return scenes.commands().newMonitor().isEnabled(); }));
    int quits = 0;
    QObject::connect(&scenes.commands().quit(), &QAction::triggered, [&] { ++quits; });
    // Cuts only the delegate's connections: the counter above stays connected, and Ctrl+Q is
    // counted without starting a real quit.
    scenes.commands().quit().disconnect(&rig.delegate());

    scenes.showSettings();
    ui::SettingsView& settings = scenes.settings();
    // Qt matches shortcuts against the active window, so keys sent before Settings is active could
    // trigger nothing.
    QApplication::setActiveWindow(&settings);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    QTest::keyClick(&settings, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);

    QTest::keyClick(&settings, Qt::Key_N, Qt::ControlModifier);
    ASSERT_NE(scenes.mainWindow(), nullptr) << "Ctrl+N opened no main window";
    EXPECT_TRUE(scenes.mainWindow()->isVisible());
    EXPECT_NE(rig.app().workspace().editor(), nullptr);
}

TEST(ScenesTest, TheWindowsLieOnTheScreenWithSettingsCentredOnTheMainWindow)
{
    AppRig rig;
    TavlenScenes scenes(rig.app());
    rig.delegate().applicationDidFinishLaunching(false);
    ui::MainWindow* window = scenes.mainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window->frameGeometry()));

    // Moved aside, then Settings: centred on it, both still on the screen.
    window->move(screen.topLeft());
    // A window system may apply a move later; Settings must be placed from the new position, not
    // the old one.
    ASSERT_TRUE(waitUntil([&] { return window->frameGeometry().topLeft() == screen.topLeft(); }));
    scenes.showSettings();
    ui::SettingsView& settings = scenes.settings();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    EXPECT_TRUE(screen.contains(settings.frameGeometry()));
    // With the main frame centred at (400, 320), the centre of Settings may lie at x 396 to 404
    // and y 304 to 336.
    const QPoint offset = settings.frameGeometry().center() - window->frameGeometry().center();
    EXPECT_LE(std::abs(offset.x()), 4);
    EXPECT_LE(std::abs(offset.y()), 16) << "the frame's title bar is estimated before it shows";
}

TEST(ScenesTest, EveryWindowCarriesTavlensIcon)
{
    AppRig rig;
    TavlenScenes scenes(rig.app());
    rig.delegate().applicationDidFinishLaunching(false);
    ASSERT_TRUE(waitUntil([&] { return scenes.commands().newMonitor().isEnabled(); }));
    scenes.showSettings();
    scenes.commands().newMonitor().trigger();
    std::vector<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Popups and tooltips also carry the Qt::Window bit, so the type is compared whole instead
        // of tested as a flag.
        if (widget->isVisible() && (widget->windowType() == Qt::Window || widget->windowType() == Qt::Dialog)) {
            windows.push_back(widget);
        }
    }
    // Without this minimum, the loop below would pass on an empty list.
    EXPECT_GE(windows.size(), 3u) << "the main window, Settings and the New monitor sheet";
    for (QWidget* widget : windows) {
        SCOPED_TRACE(widget->objectName().toStdString());
        ASSERT_NE(widget->windowHandle(), nullptr);
        EXPECT_FALSE(widget->windowHandle()->icon().isNull());
        // An icon made from an unreadable file is not null itself but yields a null pixmap, so
        // both are checked.
        EXPECT_FALSE(widget->windowHandle()->icon().pixmap(32).isNull());
    }
}

} // namespace
} // namespace tavlen::test
