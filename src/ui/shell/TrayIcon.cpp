#include "TrayIcon.h"

#include "AppIcon.h"
#include "ShellCommands.h"
#include "ShellText.h"

namespace tavlen::ui {

TrayIcon::TrayIcon(ShellCommands& commands, QObject* parent)
    : QObject(parent)
{
    m_menu.setTitle(shell_text::appName);
    m_menu.addAction(&commands.openTavlen());
    m_menu.addSeparator();
    m_menu.addAction(&commands.quit());
    m_icon.setIcon(appIcon());
    m_icon.setToolTip(shell_text::appName);
    m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, [&commands](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            commands.openTavlen().trigger();
        }
    });
}

// The menu's items on the desktop's tray (the platform's) are freed only as its actions are removed: going with the
// menu and the icon, they were left behind.
TrayIcon::~TrayIcon()
{
    m_menu.clear();
}

} // namespace tavlen::ui
