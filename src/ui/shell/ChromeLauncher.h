#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tavlen::ui {

// How the connection popover reaches Chrome and the desktop: finding Chrome, opening it, and showing a folder.
class ChromeLauncher
{
public:
    virtual ~ChromeLauncher() = default;

    // The Chrome program when one is installed.
    virtual std::optional<QString> chromeProgram() const = 0;
    // Starts program, which opens a window (a running Chrome opens a new one of its own); false when it could not
    // be started. Chrome opens no chrome:// address given on its command line, so none is given.
    virtual QCoro::Task<bool> openChrome(QString program) = 0;
    // Whether that Chrome runs now in its usual profile folder.
    virtual bool isChromeRunning(const QString& program) const = 0;
    virtual void showFolder(const QString& folder) = 0;
};

// The desktop's: Chrome is a "google-chrome" or else a "chromium" program on the PATH.
class SystemChromeLauncher final : public ChromeLauncher
{
public:
    std::optional<QString> chromeProgram() const override;
    QCoro::Task<bool> openChrome(QString program) override;
    bool isChromeRunning(const QString& program) const override;
    void showFolder(const QString& folder) override;
};

} // namespace tavlen::ui
