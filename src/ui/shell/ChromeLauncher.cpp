#include "ChromeLauncher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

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

void SystemChromeLauncher::showFolder(const QString& folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace tavlen::ui
