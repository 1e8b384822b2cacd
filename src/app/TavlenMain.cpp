#include "TavlenMain.h"

#include "CommandLine.h"
#include "KitStyle.h"
#include "MainBundle.h"
#include "QuitSignals.h"
#include "SessionEnd.h"
#include "SingleInstance.h"
#include "TavlenApp.h"
#include "TavlenScenes.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

#include <csignal>
#include <cstdio>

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

// A later start's message: a plain reopen, or a URL.
void deliver(AppDelegate& delegate, const QString& message)
{
    if (message.startsWith(QStringLiteral("open "))) {
        delegate.openURLs({message.mid(5).toStdString()});
    } else {
        delegate.applicationShouldHandleReopen();
    }
}

// The session manager of this session, as the session end is answered.
class QtSessionEndRequest final : public SessionEndRequest
{
public:
    explicit QtSessionEndRequest(QSessionManager& manager)
        : m_manager(manager)
    {}

    bool allowsInteraction() override { return m_manager.allowsInteraction(); }

    void cancel() override { m_manager.cancel(); }

    void release() override { m_manager.release(); }

private:
    QSessionManager& m_manager;
};

} // namespace

int runTavlen(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavlen"));
    QApplication::setDesktopFileName(QStringLiteral("org.tavlen.Tavlen"));
    QApplication::setQuitOnLastWindowClosed(false);
    ui::applyKitStyle();

    const auto parsed = CommandLine::parse(argumentsAfterProgram());
    if (const auto* usage = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "%s\n", usage->c_str());
        return 2;
    }
    const auto& line = std::get<CommandLine>(parsed);

    SingleInstance instance(SingleInstance::defaultDirectory(TavlenApp::bundleIdentifierOf(mainBundleDirectory())));
    switch (instance.claim(line.forwardedMessage())) {
    case SingleInstance::Claim::forwarded:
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
    QObject::connect(
        &application, &QGuiApplication::commitDataRequest, &delegate, [&delegate](QSessionManager& manager) {
            QtSessionEndRequest request(manager);
            answerSessionEnd(delegate, request);
        });

    if (line.url) {
        delegate.openURLs({*line.url});
    }
    QTimer::singleShot(
        0, &delegate, [&delegate, atLogin = line.launchedAtLogin] { delegate.applicationDidFinishLaunching(atLogin); });
    return QApplication::exec();
}

} // namespace tavlen
