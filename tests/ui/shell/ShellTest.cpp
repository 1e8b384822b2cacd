/*
 * Checks the main window and the tray icon as the user meets them: titles, menus, toolbar,
 * closing, and how the icon reads on a panel. Every test builds its own ShellCommands first and
 * hands it to the window or the tray, which show its actions in their menus and buttons. Clicks
 * and tray signals are then sent by hand, and a spy on the shared action tells whether they
 * arrived. The commands are declared before their user, so they are destroyed after it.
 */
#include "KitColors.h"
#include "MainWindow.h"
#include "ShellCommands.h"
#include "TrayIcon.h"

#include <QMenuBar>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

TEST(MainWindowTest, OpensAt960By640TitledTavlenWithItsMenus)
{
    ShellCommands commands;
    MainWindow window(commands);
    EXPECT_EQ(window.objectName(), QStringLiteral("main"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tavlen"));
    EXPECT_EQ(window.size(), QSize(960, 640));
    // The window lives on the stack here, and Qt deleting it on close would free memory it does
    // not own. Closing has to leave the object alive.
    EXPECT_FALSE(window.testAttribute(Qt::WA_DeleteOnClose));

    struct Item
    {
        QString menu;
        QString text;
        // An empty sequence means that the action must have no shortcut, as for the update check.
        QKeySequence shortcut;
    };

    const Item items[] = {
        {QStringLiteral("&File"), QStringLiteral("New monitor"), QKeySequence(QStringLiteral("Ctrl+N"))},
        {QStringLiteral("&File"), QStringLiteral("Settings\u2026"), QKeySequence(QStringLiteral("Ctrl+,"))},
        {QStringLiteral("&File"), QStringLiteral("Quit"), QKeySequence(QStringLiteral("Ctrl+Q"))},
        {QStringLiteral("&Help"), QStringLiteral("Check for Updates\u2026"), QKeySequence()},
    };
    for (const auto& item : items) {
        SCOPED_TRACE(item.text.toStdString());
        const auto menus = window.menuBar()->findChildren<QMenu*>();
        const auto menu = std::find_if(menus.begin(), menus.end(), [&](QMenu* m) { return m->title() == item.menu; });
        // Both searches stop the test when they find nothing, since the end iterator must not be
        // dereferenced below.
        ASSERT_NE(menu, menus.end());
        const auto actions = (*menu)->actions();
        const auto action =
            std::find_if(actions.begin(), actions.end(), [&](QAction* a) { return a->text() == item.text; });
        ASSERT_NE(action, actions.end());
        EXPECT_EQ((*action)->shortcut(), item.shortcut);
    }
    // Nothing may start before the application enables it.
    EXPECT_FALSE(commands.newMonitor().isEnabled());
    EXPECT_FALSE(commands.checkForUpdates().isEnabled());
}

TEST(MainWindowTest, TheSettingsButtonAndTheSlotsOfTheToolbarAndContent)
{
    ShellCommands commands;
    MainWindow window(commands);
    window.show();
    auto* settings = window.findChild<QToolButton*>(QStringLiteral("settings-button"));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->accessibleName(), QStringLiteral("Settings"));
    EXPECT_EQ(settings->toolTip(), QStringLiteral("Open Tavlen settings"));
    EXPECT_EQ(settings->size(), QSize(36, 36));
    // The spy has to exist before the click, as it counts only what is emitted after it was made.
    QSignalSpy opened(&commands.openSettings(), &QAction::triggered);
    QTest::mouseClick(settings, Qt::LeftButton);
    EXPECT_EQ(opened.count(), 1);

    ASSERT_NE(window.content(), nullptr) << "a placeholder until a view is put there";
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("workspace"));
    window.setContent(view);
    EXPECT_EQ(window.content(), view);

    auto* button = new QToolButton;
    window.setConnectionButton(button);
    EXPECT_EQ(window.connectionButton(), button);
    QCoreApplication::processEvents(); // the toolbar lays out on its next turn
    // Both positions are mapped to the window, so they compare even if the buttons have different
    // parents. The connection button belongs to the right of the settings button.
    EXPECT_GT(button->mapTo(&window, QPoint()).x(), settings->mapTo(&window, QPoint()).x());
    // Null empties the slot again, and the getter then returns null rather than the former button.
    window.setConnectionButton(nullptr);
    EXPECT_EQ(window.connectionButton(), nullptr);
}

TEST(MainWindowTest, ClosingAsksFirstAndOnlyHides)
{
    ShellCommands commands;
    MainWindow window(commands);
    bool allow = false;
    int asked = 0;
    // Captured by reference, so setting allow later changes the answer to the second close.
    window.shouldClose = [&] {
        ++asked;
        return allow;
    };
    window.show();
    window.close();
    EXPECT_TRUE(window.isVisible());
    allow = true;
    window.close();
    EXPECT_FALSE(window.isVisible());
    // One question for each close, the refused one included.
    EXPECT_EQ(asked, 2);
}

// The share of the icon's pixels that stand out from a panel of this colour by at least 3:1, the icon painted on
// the panel as a tray host paints it.
double shareStandingOut(const QIcon& icon, int size, const QColor& panel)
{
    // A format without alpha: where the icon is transparent the panel's own colour remains, which
    // has no contrast with itself and is not counted.
    QImage painted(size, size, QImage::Format_RGB32);
    painted.fill(panel);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&painted);
        painter.drawPixmap(0, 0, icon.pixmap(QSize(size, size)));
    }
    int standingOut = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            standingOut += contrastRatio(painted.pixelColor(x, y), panel) >= 3.0 ? 1 : 0;
        }
    }
    // The cast comes before the division, which in whole numbers would give 0 for nearly every
    // icon. The size must be above 0.
    return double(standingOut) / (size * size);
}

// The panel's colour is not Tavlen's to know: the icon reads on light and dark panels, whatever the palette.
TEST(TrayIconTest, StandsOutOnLightAndDarkPanels)
{
    ShellCommands commands;
    TrayIcon tray(commands);
    const QIcon icon = tray.icon().icon();
    for (const int size : {16, 22, 32}) {
        for (const QColor panel : {QColor(0xf6, 0xf5, 0xf4),
                                   QColor(0xde, 0xdd, 0xda),
                                   QColor(0x24, 0x24, 0x24),
                                   QColor(0x30, 0x30, 0x30),
                                   QColor(0x00, 0x00, 0x00)}) {
            SCOPED_TRACE(std::to_string(size) + " on " + panel.name().toStdString());
            // At 16 pixels a share of 0.12 means at least 31 of 256 pixels; at 32 it means 123 of
            // 1024.
            EXPECT_GE(shareStandingOut(icon, size, panel), 0.12);
        }
    }
}

TEST(TrayIconTest, ItsMenuOpensTavlenOrQuitsAndALeftClickOpens)
{
    ShellCommands commands;
    TrayIcon tray(commands);
    const auto actions = tray.menu().actions();
    // Stops the test on another count, as the lines below index the list.
    ASSERT_EQ(actions.size(), 3);
    // Compared by address: the menu holds the shared action itself, so its text and enabled state
    // cannot drift from those elsewhere.
    EXPECT_EQ(actions[0], &commands.openTavlen());
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Open Tavlen"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2], &commands.quit());
    EXPECT_EQ(actions[2]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(tray.icon().toolTip(), QStringLiteral("Tavlen"));
    EXPECT_FALSE(tray.icon().icon().isNull());

    QSignalSpy opened(&commands.openTavlen(), &QAction::triggered);
    // Trigger is a plain click and Context a request for the menu. Both are emitted, yet the count
    // must be 1, so asking for the menu does not open the window as well.
    Q_EMIT tray.icon().activated(QSystemTrayIcon::Trigger);
    Q_EMIT tray.icon().activated(QSystemTrayIcon::Context);
    EXPECT_EQ(opened.count(), 1);
}

} // namespace
} // namespace tavlen::ui
