#pragma once

#include "PrivateBus.h"
#include "StandInTrayWatcher.h"
#include "TemporaryDirectory.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tavlen::test {

// The built bundle, whose tavlen the tests start.
inline const std::filesystem::path builtBundle{TAVLEN_BUNDLE_DIR};

inline QString builtProgram()
{
    return QString::fromStdString((builtBundle / "bin" / "tavlen").string());
}

// The first line of a text file; empty when there is none.
std::string firstLineOf(const std::filesystem::path& path);
// The whole text of a process's file under /proc; what was read when the process ends meanwhile, whose files then
// fail to read (a stream iterator throws there).
std::string textOfProcessFile(const std::filesystem::path& path);

// Whether a process runs a program of the bundle's Helpers with this home: other tests' hosts of the same bundle
// (the end-to-end ones, beside this one) have homes of their own.
bool hostRunsWithHome(const std::filesystem::path& home);

// The real tavlen under xvfb-run, with a home of its own and a private session bus on which a stand-in tray
// watcher listens.
class OutOfProcessFixture : public ::testing::Test
{
protected:
    OutOfProcessFixture();
    ~OutOfProcessFixture() override;

    // Starts tavlen (the built bundle's, or the one of another bundle) on a display of its own; waits until it
    // runs. Its output goes to the test's, its error output too unless the channel mode says otherwise.
    void start(const QStringList& arguments,
               const QString& tavlen = builtProgram(),
               QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels);

    // Starts xvfb-run with the options, then the launcher given the files for "$DISPLAY $XAUTHORITY" and its
    // process id, then tavlen with the arguments; waits until it runs. The launcher writes both files and becomes
    // tavlen.
    void startThroughXvfb(const QStringList& xvfbOptions,
                          const QStringList& launcher,
                          const QStringList& tavlenAndArguments,
                          QProcess::ProcessChannelMode channels);

    // A tool's standard output, or nothing when it failed.
    std::optional<QString> run(const QString& tool, const QStringList& arguments);

    bool mainWindowVisible();

    // The labels of the last registered tray item's menu, as the tray host reads them: tavlen's event loop answers,
    // so what it was handed before has been handled by then.
    QString trayMenu();

    // A second tavlen: it hands its message to the first and ends.
    int startAgain(const QStringList& arguments);

    // SIGTERM ends tavlen with status 0 and leaves no browser host of its bundle behind.
    void terminate();

    TemporaryDirectory m_home;
    PrivateBus m_bus;
    StandInTrayWatcher m_watcher{m_bus.address()};
    QProcessEnvironment m_environment;
    QProcess m_tavlen;
    QString m_display;
    QString m_authority; // xvfb-run's cookie for the display
    int m_pid = 0;
};

} // namespace tavlen::test
