#include "ChromeLauncher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tavlen::ui {

std::optional<QString> SystemChromeLauncher::chromeProgram() const
{
    for (const QString& name : {QStringLiteral("google-chrome"), QStringLiteral("chromium")}) {
        const QString program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty()) {
            return program;
        }
    }
    return std::nullopt;
}

QCoro::Task<bool> SystemChromeLauncher::openChrome(QString program)
{
    // Starting a program is quick; a Chrome that already runs is told by the new one to open a window.
    co_return QProcess::startDetached(program, {});
}

bool SystemChromeLauncher::isChromeRunning(const QString& program) const
{
    // A running Chrome holds its profile folder with a link named SingletonLock to "<host name>-<process id>"; a
    // link left by a Chrome that ended names a process that is gone. The folder is where Chrome keeps it by default.
    QString configuration = qEnvironmentVariable("CHROME_CONFIG_HOME");
    if (configuration.isEmpty()) {
        configuration = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    }
    const QString profiles = QFileInfo(program).fileName() == QStringLiteral("google-chrome")
                                 ? QStringLiteral("google-chrome")
                                 : QStringLiteral("chromium");
    std::error_code error;
    const std::filesystem::path lock = std::filesystem::read_symlink(
        std::filesystem::path((configuration + u'/' + profiles).toStdString()) / "SingletonLock", error);
    if (error) {
        return false;
    }
    const QString holder = QString::fromStdString(lock.string());
    const qsizetype dash = holder.lastIndexOf(u'-');
    bool isNumber = false;
    const long process = holder.mid(dash + 1).toLong(&isNumber);
    if (dash <= 0 || !isNumber || process <= 0 || holder.left(dash) != QSysInfo::machineHostName()) {
        return false;
    }
    return ::kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
}

void SystemChromeLauncher::showFolder(const QString& folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace tavlen::ui
