#include "TavlenMain.h"

#include "AppLog.h"
#include "CommandLine.h"
#include "FieldWheelGuard.h"
#include "KitStyle.h"
#include "LoginItemStatus.h"
#include "MainAppLoginItemService.h"
#include "MainBundle.h"
#include "MonitorScheduler.h"
#include "QuitSignals.h"
#include "SessionEnd.h"
#include "SessionManagerClient.h"
#include "SingleInstance.h"
#include "TavlenApp.h"
#include "TavlenScenes.h"

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <optional>

namespace tavlen {

namespace {

std::vector<std::string> argumentsAfterProgram()
{
    std::vector<std::string> arguments;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i) {
        arguments.push_back(all[i].toStdString());
    }
    return arguments;
}

// A later start's message: a URL, a plain reopen, or a login start (the login item and the session manager's
// restore both start Tavlen at login, in either order), which leaves Tavlen as it is.
void deliver(AppDelegate& delegate, const QString& message)
{
    if (message.startsWith(QStringLiteral("open "))) {
        delegate.openURLs({message.mid(5).toStdString()});
    } else if (message == QStringLiteral("reopen")) {
        delegate.applicationShouldHandleReopen();
    } else {
        qCInfo(appLog) << "Tavlen was started again at login; it stays as it is.";
    }
}

// A start that the session manager restored and that goes no further: registering under the client ID it was
// restored as, with the hint never to restart Tavlen, and leaving at once tells the session manager to drop it from
// the session instead of waiting for it.
void leaveRestoredSession(const QByteArray& sessionManagerAddress,
                          const QGuiApplication& application,
                          const std::string& program,
                          const char* why)
{
    SessionManagerClient::connectTo(
        sessionManagerAddress.toStdString(), application.sessionId().toStdString(), program);
    qCInfo(appLog) << why;
}

} // namespace

int runTavlen(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    // Qt would answer the session manager itself: it cannot tell a checkpoint from a logout, never hears a logout
    // cancelled, and exits with the session manager's connection. Tavlen is its own client instead
    // (SessionManagerClient), so Qt's never connects; programs Tavlen starts still see the variable.
    const QByteArray sessionManagerAddress = qgetenv("SESSION_MANAGER");
    qunsetenv("SESSION_MANAGER");
    QApplication application(argc, argv);
    if (!sessionManagerAddress.isEmpty()) {
        qputenv("SESSION_MANAGER", sessionManagerAddress);
    }
    QApplication::setApplicationName(QStringLiteral("Tavlen"));
    QApplication::setDesktopFileName(QStringLiteral("org.tavlen.Tavlen"));
    QApplication::setQuitOnLastWindowClosed(false);
    ui::applyKitStyle();
    ui::guardFieldsFromWheel();

    const auto parsed = CommandLine::parse(argumentsAfterProgram());
    if (const auto* usage = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "%s\n", usage->c_str());
        return 2;
    }
    // Qt takes "-session <id>" off the arguments: the session manager restores the session at login, so such a
    // start is a login start, registered again under the client ID it had.
    const bool restored = application.isSessionRestored();
    CommandLine line = std::get<CommandLine>(parsed);
    line.launchedAtLogin = line.launchedAtLogin || restored;
    const std::string bundleIdentifier = TavlenApp::bundleIdentifierOf(mainBundleDirectory());
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    // Tavlen asks never to be restored (SessionManagerClient), but a session saved by an earlier version may still
    // start it: the login item is the one switch for starting at login.
    if (restored &&
        MainAppLoginItemService(MainAppLoginItemService::defaultEntryFile(bundleIdentifier), program).status() !=
            LoginItemStatus::enabled) {
        leaveRestoredSession(sessionManagerAddress,
                             application,
                             program,
                             "The session manager restored Tavlen, which does not start at login; it ends.");
        return 0;
    }

    SingleInstance instance(SingleInstance::defaultDirectory(bundleIdentifier));
    switch (instance.claim(line.forwardedMessage())) {
    case SingleInstance::Claim::forwarded:
        if (restored) {
            leaveRestoredSession(sessionManagerAddress,
                                 application,
                                 program,
                                 "The session manager restored Tavlen, which already runs; this start ends.");
        }
        return 0;
    case SingleInstance::Claim::failed:
        std::fprintf(
            stderr, "Tavlen could not tell whether it is already running (%s).\n", instance.socketPath().c_str());
        return 1;
    case SingleInstance::Claim::primary:
        break;
    }

    TavlenApp app;
    AppDelegate& delegate = app.appDelegate();
    TavlenScenes scenes(app);
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::interrupted, &delegate, [&delegate] { delegate.terminate(); });
    QObject::connect(
        &quitSignals, &QuitSignals::terminated, &delegate, [&delegate] { delegate.terminateWithoutAsking(); });
    QObject::connect(&instance, &SingleInstance::messageReceived, &delegate, [&delegate](const QString& message) {
        deliver(delegate, message);
    });
    QObject::connect(
        &application, &QGuiApplication::applicationStateChanged, &delegate, [&delegate](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) {
                delegate.applicationDidBecomeActive();
            }
        });

    const auto sessionManager = SessionManagerClient::connectTo(
        sessionManagerAddress.toStdString(), restored ? application.sessionId().toStdString() : std::string(), program);
    // A quit or a logout that waits on its question holds the checks: the log tells when.
    QObject::connect(&app.scheduler(), &MonitorScheduler::isPausedChanged, &delegate, [&app] {
        qCInfo(appLog) << (app.scheduler().isPaused() ? "Checks paused." : "Checks resumed.");
    });
    std::optional<SessionEnd> sessionEnd;
    if (sessionManager) {
        sessionEnd.emplace(delegate, *sessionManager);
        SessionEnd* end = &*sessionEnd;
        QObject::connect(
            sessionManager.get(), &SessionManagerClient::saveYourselfRequested, end, &SessionEnd::handleSaveYourself);
        QObject::connect(sessionManager.get(),
                         &SessionManagerClient::interactionGranted,
                         end,
                         &SessionEnd::handleInteractionGranted);
        QObject::connect(
            sessionManager.get(), &SessionManagerClient::shutdownCancelled, end, &SessionEnd::handleShutdownCancelled);
        QObject::connect(sessionManager.get(), &SessionManagerClient::dieRequested, end, &SessionEnd::handleDie);
        QObject::connect(
            sessionManager.get(), &SessionManagerClient::connectionLost, end, &SessionEnd::handleConnectionLost);
    }

    if (line.url) {
        delegate.openURLs({*line.url});
    }
    QTimer::singleShot(
        0, &delegate, [&delegate, atLogin = line.launchedAtLogin] { delegate.applicationDidFinishLaunching(atLogin); });
    return QApplication::exec();
}

} // namespace tavlen
