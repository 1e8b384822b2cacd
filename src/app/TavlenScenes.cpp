/*
 * Builds the commands, tray icon and settings window at once, and the main window on the first
 * open request. User actions travel from the commands to the delegate, the workspace or the
 * updater; state travels back through signals that re-read whether a command may be enabled. An
 * open request is consumed from the delegate, which is then told to show the window. The TavlenApp
 * is held by reference, so it must outlive this object.
 */
#include "TavlenScenes.h"

#include "AppIcon.h"
#include "AppUpdater.h"
#include "BrowserConnection.h"
#include "BrowserConnectionButton.h"
#include "ChromeLauncher.h"
#include "KeepAwakeSettings.h"
#include "MainWindow.h"
#include "MonitorWorkspace.h"
#include "ProviderKeySettings.h"
#include "SettingsPane.h"
#include "SettingsView.h"
#include "ShellCommands.h"
#include "TavlenApp.h"
#include "TrayIcon.h"
#include "WindowCloseGuard.h"
#include "WindowPlacement.h"
#include "WorkspaceView.h"

#include <QGuiApplication>

namespace tavlen {

TavlenScenes::TavlenScenes(TavlenApp& app)
    : m_app(app)
    , m_commands(std::make_unique<ui::ShellCommands>())
    , m_tray(std::make_unique<ui::TrayIcon>(*m_commands))
{
    QGuiApplication::setWindowIcon(ui::appIcon());
    AppDelegate& delegate = app.appDelegate();
    connect(&m_commands->openTavlen(), &QAction::triggered, &delegate, [&delegate] { delegate.requestMainWindow(); });
    connect(&m_commands->quit(), &QAction::triggered, &delegate, [&delegate] { delegate.terminate(); });
    // The window is requested before the new monitor begins, so the command also works from the
    // tray or the settings window while no main window exists.
    connect(&m_commands->newMonitor(), &QAction::triggered, this, [this, &delegate] {
        delegate.requestMainWindow();
        m_app.workspace().beginNewMonitor();
    });
    std::vector<ProviderKeySettings*> credentials;
    for (const auto& provider : app.credentials()) {
        credentials.push_back(provider.get());
    }
    m_settings = std::make_unique<ui::SettingsView>(ui::SettingsView::Parts{
        .credentials = std::move(credentials),
        .models = app.modelSettings(),
        .updater = app.updater(),
        .loginItem = app.loginItem(),
        .keepAwake = app.keepAwake(),
        .defaults = app.defaults(),
    });
    // The lambda reads m_mainWindow at each call, because the window doesn't exist yet; until it
    // does, the lambda returns null.
    ui::keepOnScreen(*m_settings, [this] { return m_mainWindow.get(); });
    // Ctrl+N, Ctrl+, and Ctrl+Q from the settings window too, even before the main window exists.
    m_settings->addActions({&m_commands->newMonitor(), &m_commands->openSettings(), &m_commands->quit()});
    QSettings& defaults = app.defaults();
    // Reads the stored pane at each call rather than once here, so a pane written just before, as
    // openModelSettings does, is the one that appears.
    showSettings = [settings = m_settings.get(), &defaults] {
        settings->setSelection(ui::readSettingsPane(defaults));
        settings->show();
        settings->raise();
        settings->activateWindow();
    };
    // The hook is looked up when the command fires, so a replacement assigned later takes effect;
    // the test matters because calling an empty std::function throws.
    connect(&m_commands->openSettings(), &QAction::triggered, this, [this] {
        if (showSettings) {
            showSettings();
        }
    });
    // The pane must be written before the trigger, since showSettings picks its selection from the
    // defaults.
    openModelSettings = [this, &defaults] {
        ui::writeSettingsPane(defaults, ui::SettingsPane::models);
        m_commands->openSettings().trigger();
    };

    MonitorWorkspace& workspace = app.workspace();
    // Listens to these signals and asks canStartAction again on each. They must share one
    // signature, because the braced list deduces a single type.
    for (const auto signal : {&MonitorWorkspaceState::loadStateChanged,
                              &MonitorWorkspaceState::isBusyChanged,
                              &MonitorWorkspaceState::editorChanged,
                              &MonitorWorkspaceState::deletionCandidateChanged}) {
        connect(&workspace, signal, this, &TavlenScenes::updateNewMonitorEnabled);
    }
    // The signals report only later changes, so the starting state is set by hand.
    updateNewMonitorEnabled();

    // Building the command reads the updater, which makes it.
    AppUpdater& updater = app.updater();
    connect(&updater, &AppUpdater::canCheckForUpdatesChanged, this, &TavlenScenes::updateCheckForUpdatesEnabled);
    // Asks the updater again at trigger time, so the check doesn't depend on the enabled state
    // alone.
    connect(&m_commands->checkForUpdates(), &QAction::triggered, &updater, [&updater] {
        if (updater.canCheckForUpdates()) {
            updater.checkForUpdates();
        }
    });
    updateCheckForUpdatesEnabled();

    connect(&delegate, &AppDelegate::mainWindowOpenRequestChanged, this, &TavlenScenes::handleOpenRequest);
    // Picks up a request made before the connection above existed, whose signal nobody here heard.
    // With no request waiting, the call returns without doing anything.
    handleOpenRequest();
    m_tray->icon().show();
}

// Defined here because the header only forward-declares the types behind the unique_ptr members,
// and deleting them needs the complete types.
TavlenScenes::~TavlenScenes() = default;

void TavlenScenes::handleOpenRequest()
{
    AppDelegate& delegate = m_app.appDelegate();
    // Consuming takes the request, so one request shows the window once; false leaves the windows
    // as they are.
    if (!delegate.consumeMainWindowOpenRequest()) {
        return;
    }
    if (!m_mainWindow) {
        createMainWindow();
    }
    m_mainWindow->show();
    delegate.showMainWindow();
}

void TavlenScenes::createMainWindow()
{
    m_mainWindow = std::make_unique<ui::MainWindow>(*m_commands);
    m_mainWindow->setContent(new ui::WorkspaceView(m_app.workspace(),
                                                   m_app.stepsStore(),
                                                   m_app.stepsNavigation(),
                                                   &m_app.scheduler(),
                                                   ui::standardMonitorTabViews([this] {
                                                       if (openModelSettings) {
                                                           openModelSettings();
                                                       }
                                                   })));
    // The button receives a reference to this connection, so a member keeps it. It is declared
    // before m_mainWindow and therefore destroyed after the window.
    m_browserConnection = std::make_unique<ui::ClientBrowserConnection>(m_app.browser());
    const std::filesystem::path extension = m_app.bundleDirectory() / "Resources" / "extension";
    m_mainWindow->setConnectionButton(new ui::BrowserConnectionButton(*m_browserConnection,
                                                                      std::make_shared<ui::SystemChromeLauncher>(),
                                                                      QString::fromStdString(extension.string())));
    m_closeGuard = std::make_unique<WindowCloseGuard>(m_app.appDelegate(), *m_mainWindow);
    // The window's close asks the guard; false keeps the window open while the decision runs.
    m_mainWindow->shouldClose = [guard = m_closeGuard.get()] { return guard->windowShouldClose(); };
    m_app.appDelegate().setMainWindow(m_mainWindow.get());
}

void TavlenScenes::updateNewMonitorEnabled()
{
    m_commands->newMonitor().setEnabled(m_app.workspace().canStartAction());
}

void TavlenScenes::updateCheckForUpdatesEnabled()
{
    m_commands->checkForUpdates().setEnabled(m_app.updater().canCheckForUpdates());
}

} // namespace tavlen
