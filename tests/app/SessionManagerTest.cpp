#include "MainAppLoginItemService.h"
#include "OutOfProcessFixture.h"
#include "TavlenApp.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

std::string contentsOf(const std::filesystem::path& path)
{
    std::ifstream file(path);
    return std::string{std::istreambuf_iterator<char>(file), {}};
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// How to run a program in a network namespace of its own, where nothing it listens on can be reached from beyond
// this machine: as root, or in a user namespace of its own; none where the system allows neither (a container
// without the capability).
const std::optional<QStringList>& networkNamespace()
{
    static const std::optional<QStringList> prefix = []() -> std::optional<QStringList> {
        for (const QStringList& candidate : {QStringList{QStringLiteral("unshare"), QStringLiteral("-n")},
                                             QStringList{QStringLiteral("unshare"), QStringLiteral("-rn")}}) {
            QProcess probe;
            probe.start(candidate.first(), candidate.mid(1) + QStringList{QStringLiteral("true")});
            if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) {
                return candidate;
            }
        }
        return std::nullopt;
    }();
    return prefix;
}

// Tavlen as a client of Debian's X session manager (xsm), driven from xsm's window by the scripts of tests/app
// (see xsm-common.sh), each on a display and in a network namespace of its own: xsm listens on TCP besides its
// local socket.
class SessionManagerTest : public OutOfProcessFixture
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xsm")).isEmpty()) {
            FAIL() << "xsm is missing: scripts/setup installs it (x11-session-utils)";
        }
        if (!networkNamespace()) {
            GTEST_SKIP() << "this system allows no network namespace (unshare -n or -rn) to hold xsm, which would "
                            "listen on TCP beyond this machine";
        }
    }

    // Runs the script, which writes its results into m_results; false when it did not end within limit.
    bool runSession(const char* script, std::chrono::milliseconds limit)
    {
        std::filesystem::create_directories(m_results);
        QProcess session;
        session.setProcessEnvironment(m_environment);
        session.setProcessChannelMode(QProcess::ForwardedChannels);
        // A group of its own, so that a session that hangs ends whole: xvfb-run, its X server, xsm and tavlen.
        session.setChildProcessModifier([] { ::setsid(); });
        const QStringList& prefix = *networkNamespace();
        session.start(prefix.first(),
                      prefix.mid(1) +
                          QStringList{QStringLiteral("xvfb-run"),
                                      QStringLiteral("-a"),
                                      // Keys that do not repeat, as startThroughXvfb's: the script types.
                                      QStringLiteral("-s"),
                                      QStringLiteral("-screen 0 1280x1024x24 -r"),
                                      QStringLiteral("sh"),
                                      QStringLiteral(TAVLEN_SOURCE_DIR "/tests/app/") + QString::fromLatin1(script),
                                      builtProgram(),
                                      QString::fromStdString(m_results.string())});
        if (!session.waitForFinished(static_cast<int>(limit.count()))) {
            ::kill(-static_cast<pid_t>(session.processId()), SIGKILL);
            session.waitForFinished(30000);
            return false;
        }
        return true;
    }

    std::string result(const char* file) const { return contentsOf(m_results / file); }

    std::string firstLine(const char* file) const { return firstLineOf(m_results / file); }

    std::filesystem::path m_results = m_home / "session";
};

// A user logs out from xsm's window with the interaction style Any: tavlen, with nothing to ask, lets the session
// end, and exits with status 0 when xsm ends it; xsm ends the session.
TEST_F(SessionManagerTest, ALogoutEndsTavlen)
{
    ASSERT_TRUE(runSession("xsm-logout.sh", 240s)) << "the logout did not end";
    const std::string log = result("xsm.log");
    EXPECT_TRUE(contains(log, "Interact Style = Any")) << log;
    EXPECT_TRUE(contains(log, "INTERACT DONE [Cancel Shutdown = False]")) << log;
    EXPECT_TRUE(contains(log, "sent DIE")) << log;
    EXPECT_EQ(firstLine("tavlen-status"), "0") << log << result("tavlen.log");
    EXPECT_EQ(firstLine("xsm-status"), "0") << log;
    EXPECT_FALSE(hostRunsWithHome(m_home.path()));
}

// A checkpoint from xsm's window ends nothing and holds no check; xsm killed leaves tavlen running without session
// management. Tavlen asks never to be restarted, so the saved session does not name it and its restore starts no
// tavlen: at the next login the login item's start alone joins the session, as a new client, in the tray only.
TEST_F(SessionManagerTest, ACheckpointAndTheSessionManagersLossLeaveTavlenRunningAndOnlyTheLoginItemStartsItAgain)
{
    ASSERT_TRUE(runSession("xsm-checkpoint.sh", 300s)) << "the session did not end";
    const std::string log = result("xsm.log");
    const std::string tavlenLog = result("tavlen.log");
    const std::string restoreLog = result("restore.log");
    const std::string loginLog = result("login.log");
    EXPECT_TRUE(contains(log, "Shutdown = False, Interact Style = Any")) << log;
    EXPECT_TRUE(contains(log, "sent SAVE COMPLETE")) << log;
    EXPECT_EQ(firstLine("after-checkpoint"), "running") << log << tavlenLog;
    // SIGTERM pauses the checks as it ends tavlen; until then nothing did.
    EXPECT_FALSE(contains(tavlenLog.substr(0, tavlenLog.find("lost its connection")), "Checks paused")) << tavlenLog;
    EXPECT_EQ(firstLine("after-kill"), "running") << tavlenLog;
    EXPECT_EQ(firstLine("tavlen-status"), "0") << tavlenLog;

    EXPECT_EQ(firstLine("saved-session"), "absent") << contentsOf(m_home / ".XSM-restore");
    EXPECT_FALSE(contains(restoreLog, "joined the session")) << restoreLog;
    const auto joinedAs = [](const std::string& text) {
        return QRegularExpression(QStringLiteral("joined the session as (\\S+)"))
            .match(QString::fromStdString(text))
            .captured(1)
            .toStdString();
    };
    const std::string first = joinedAs(tavlenLog);
    const std::string again = joinedAs(loginLog);
    EXPECT_FALSE(first.empty()) << tavlenLog;
    EXPECT_FALSE(again.empty()) << loginLog;
    EXPECT_NE(again, first) << loginLog;
    EXPECT_EQ(firstLine("login-window"), "none") << loginLog;
    EXPECT_EQ(firstLine("login-status"), "0") << loginLog;
    EXPECT_EQ(m_watcher.registeredItems().size(), 2);
    EXPECT_FALSE(hostRunsWithHome(m_home.path()));
}

// A logout whose question nobody answers: tavlen cancels it once its bound has passed, the question closes as if
// cancelled, the checks resume, and the Return that would have answered it ends nothing; the change stays unsaved.
TEST_F(SessionManagerTest, ALogoutCancelledWhileItsQuestionWaitsKeepsTavlenRunning)
{
    ASSERT_TRUE(runSession("xsm-cancelled-logout.sh", 420s)) << "the session did not end";
    const std::string log = result("xsm.log");
    const std::string tavlenLog = result("tavlen.log");
    EXPECT_EQ(firstLine("prompt-at-logout"), "shown") << tavlenLog;
    EXPECT_TRUE(contains(log, "INTERACT DONE [Cancel Shutdown = True]")) << log;
    EXPECT_FALSE(contains(log, "sent DIE")) << log;
    EXPECT_TRUE(contains(tavlenLog, "Tavlen cancels the logout")) << tavlenLog;
    EXPECT_EQ(firstLine("prompt-after-cancel"), "none") << tavlenLog;
    const auto paused = tavlenLog.find("Checks paused");
    ASSERT_NE(paused, std::string::npos) << tavlenLog;
    EXPECT_TRUE(contains(tavlenLog.substr(paused), "Checks resumed")) << tavlenLog;
    EXPECT_EQ(firstLine("after-answer"), "running") << tavlenLog;
    EXPECT_EQ(firstLine("tavlen-status"), "0") << tavlenLog;
    EXPECT_FALSE(hostRunsWithHome(m_home.path()));
}

// At login the login item started Tavlen before the session manager, which then restores a session an earlier
// Tavlen was saved in. The restored start hands itself to the running Tavlen and, before it ends, registers under
// the client ID it was saved with, asks never to be restarted and leaves, so xsm drops it instead of waiting for it,
// as it does for a restored start with the login item off.
TEST_F(SessionManagerTest, ARestoredStartHandedToTheRunningTavlenLeavesTheSession)
{
    MainAppLoginItemService(m_home / "config" / "autostart" / (TavlenApp::bundleIdentifierOf(builtBundle) + ".desktop"),
                            builtBundle / "bin" / "tavlen")
        .registerLoginItem();
    ASSERT_TRUE(runSession("xsm-restore-while-running.sh", 300s)) << "the session did not end";
    const std::string log = result("xsm.log");
    const std::string restoredLog = result("restored.log");
    const std::string id = firstLine("client-id");
    EXPECT_TRUE(contains(log, "Restarting id '" + id + "'")) << log;
    EXPECT_TRUE(contains(log, "received REGISTER CLIENT [Previous Id = " + id + "]")) << log << restoredLog;
    EXPECT_TRUE(contains(log, "sent REGISTER CLIENT REPLY [Client Id = " + id + "]")) << log;
    EXPECT_TRUE(contains(log, "Client Id = " + id + ", received SET PROPERTIES")) << log;
    EXPECT_TRUE(contains(log, "Client Id = " + id + ", received CONNECTION CLOSED")) << log;
    EXPECT_TRUE(contains(restoredLog, "which already runs; this start ends")) << restoredLog;
    EXPECT_EQ(firstLine("restored-status"), "0") << restoredLog;
    EXPECT_EQ(m_watcher.registeredItems().size(), 1) << "the restored start stayed";
    EXPECT_EQ(firstLine("tavlen-status"), "0") << result("tavlen.log");
    EXPECT_FALSE(hostRunsWithHome(m_home.path()));
}

} // namespace
} // namespace tavlen::test
