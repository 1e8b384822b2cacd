#include "OutOfProcessFixture.h"

#include "BoundedWait.h"

#include <QRegularExpression>

#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>

namespace tavlen::test {

using namespace std::chrono_literals;

std::string firstLineOf(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

std::string textOfProcessFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    // Copying the buffer stops at a failed read instead of throwing.
    text << file.rdbuf();
    return text.str();
}

bool hostRunsWithHome(const std::filesystem::path& home)
{
    const std::string helpers = TAVLEN_BUNDLE_DIR "/Helpers/";
    const std::string variable = "HOME=" + home.string();
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string command = textOfProcessFile(entry.path() / "cmdline");
        if (command.find(helpers) == std::string::npos) {
            continue;
        }
        std::ifstream environment(entry.path() / "environ");
        for (std::string line; std::getline(environment, line, '\0');) {
            if (line == variable) {
                return true;
            }
        }
    }
    return false;
}

OutOfProcessFixture::OutOfProcessFixture()
{
    m_environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, folder] : {std::pair{"HOME", ""},
                                       {"XDG_DATA_HOME", "data"},
                                       {"XDG_CONFIG_HOME", "config"},
                                       {"XDG_RUNTIME_DIR", "runtime"}}) {
        const auto path = m_home / folder;
        std::filesystem::create_directories(path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        m_environment.insert(QString::fromLatin1(name), QString::fromStdString(path.string()));
    }
    m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    // No logind on this bus: no wake notices, and nothing of the machine's is touched.
    m_environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_bus.address());
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
}

OutOfProcessFixture::~OutOfProcessFixture()
{
    if (m_tavlen.state() != QProcess::NotRunning) {
        // tavlen first: xvfb-run killed alone would leave it and its X server running, holding the test's output.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
        }
        // Then all that was started with it, also when tavlen never said its process id.
        ::kill(-static_cast<pid_t>(m_tavlen.processId()), SIGKILL);
        m_tavlen.waitForFinished(30000);
    }
}

void OutOfProcessFixture::start(const QStringList& arguments,
                                const QString& tavlen,
                                QProcess::ProcessChannelMode channels)
{
    startThroughXvfb({},
                     {QStringLiteral("sh"),
                      QStringLiteral("-c"),
                      QStringLiteral("echo \"$DISPLAY $XAUTHORITY\" > \"$1\"; echo $$ > \"$2\"; shift 2; exec \"$@\""),
                      QStringLiteral("sh")},
                     QStringList{tavlen} + arguments,
                     channels);
}

void OutOfProcessFixture::startThroughXvfb(const QStringList& xvfbOptions,
                                           const QStringList& launcher,
                                           const QStringList& tavlenAndArguments,
                                           QProcess::ProcessChannelMode channels)
{
    // A launcher notes there each step of the desktop's start (desktop-session.sh does), and xvfb-run what the X
    // server said: both are printed when tavlen does not start.
    const auto launcherLog = m_home / "launcher.log";
    const auto serverLog = m_home / "xvfb.log";
    m_environment.insert(QStringLiteral("TAVLEN_SESSION_LOG"), QString::fromStdString(launcherLog.string()));
    m_tavlen.setProcessEnvironment(m_environment);
    m_tavlen.setProcessChannelMode(channels);
    // A group of its own, which the fixture ends whole.
    m_tavlen.setChildProcessModifier([] { ::setpgid(0, 0); });
    // -noreset: by default the server resets whenever its last client leaves, as the launcher's probes for the
    // window manager do before the manager has connected, and a client connecting meanwhile is refused (as the
    // end-to-end tests' desktop met). A manager refused so never starts, and the launcher waits for it until the
    // test's bound: one desktop in 84 did not start beside others at load 21.
    // -r: keys do not repeat. xdotool presses and releases each key in turn, and on a busy machine a key it held
    // down past the repeat delay was typed again ("chhhhrome://extensions").
    QStringList options = xvfbOptions;
    const qsizetype serverArguments = options.indexOf(QStringLiteral("-s")) + 1;
    if (serverArguments > 0 && serverArguments < options.size()) {
        options[serverArguments] += QStringLiteral(" -noreset -r");
    } else {
        options += {QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24 -noreset -r")};
    }
    m_tavlen.start(QStringLiteral("xvfb-run"),
                   QStringList{QStringLiteral("-a"), QStringLiteral("-e"), QString::fromStdString(serverLog.string())} +
                       options + launcher +
                       QStringList{QString::fromStdString((m_home / "display").string()),
                                   QString::fromStdString((m_home / "pid").string())} +
                       tavlenAndArguments);
    ASSERT_TRUE(m_tavlen.waitForStarted(30000));
    // Bounds a hang: under load xvfb-run and a window manager can take a while to start. A launcher that gave up
    // ends xvfb-run.
    (void)waitUntil([&] { return !firstLineOf(m_home / "pid").empty() || m_tavlen.state() == QProcess::NotRunning; },
                    120s);
    ASSERT_FALSE(firstLineOf(m_home / "pid").empty())
        << (m_tavlen.state() == QProcess::NotRunning ? "xvfb-run ended with " + std::to_string(m_tavlen.exitCode())
                                                     : std::string("nothing started within 120 s"))
        << "\nthe launcher's log:\n"
        << textOfProcessFile(launcherLog) << "\nxvfb-run's log:\n"
        << textOfProcessFile(serverLog);
    const auto display = QString::fromStdString(firstLineOf(m_home / "display")).split(QLatin1Char(' '));
    m_display = display.value(0);
    m_authority = display.value(1);
    m_pid = std::stoi(firstLineOf(m_home / "pid"));
}

std::optional<QString> OutOfProcessFixture::run(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    auto environment = m_environment;
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("XAUTHORITY"), m_authority);
    process.setProcessEnvironment(environment);
    process.start(tool, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool OutOfProcessFixture::mainWindowVisible()
{
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("search"),
                QStringLiteral("--onlyvisible"),
                QStringLiteral("--name"),
                QStringLiteral("^Tavlen$")})
        .has_value();
}

QString OutOfProcessFixture::trayMenu()
{
    const QStringList items = m_watcher.registeredItems();
    const QString item = items.isEmpty() ? QString() : items.last();
    const auto menuPath = run(QStringLiteral("gdbus"),
                              {QStringLiteral("call"),
                               QStringLiteral("--session"),
                               QStringLiteral("--dest"),
                               item,
                               QStringLiteral("--object-path"),
                               QStringLiteral("/StatusNotifierItem"),
                               QStringLiteral("--method"),
                               QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                               QStringLiteral("org.kde.StatusNotifierItem"),
                               QStringLiteral("Menu")});
    const auto path = QRegularExpression(QStringLiteral("'(/[^']*)'")).match(menuPath.value_or(QString()));
    if (!path.hasMatch()) {
        return QStringLiteral("no menu path: ") + item + QStringLiteral(" ") +
               menuPath.value_or(QStringLiteral("(failed)"));
    }
    return run(QStringLiteral("gdbus"),
               {QStringLiteral("call"),
                QStringLiteral("--session"),
                QStringLiteral("--dest"),
                item,
                QStringLiteral("--object-path"),
                path.captured(1),
                QStringLiteral("--method"),
                QStringLiteral("com.canonical.dbusmenu.GetLayout"),
                QStringLiteral("0"),
                QStringLiteral("int32 -1"),
                QStringLiteral("@as []")})
        .value_or(QStringLiteral("(GetLayout failed)"));
}

int OutOfProcessFixture::startAgain(const QStringList& arguments)
{
    QProcess second;
    auto environment = m_environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(builtProgram(), arguments);
    return second.waitForFinished(60000) && second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

void OutOfProcessFixture::terminate()
{
    ASSERT_EQ(::kill(m_pid, SIGTERM), 0);
    ASSERT_TRUE(m_tavlen.waitForFinished(60000));
    EXPECT_EQ(m_tavlen.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_tavlen.exitCode(), 0);
    EXPECT_FALSE(hostRunsWithHome(m_home.path()));
}

} // namespace tavlen::test
