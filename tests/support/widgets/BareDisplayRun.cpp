/*
 * Runs the current test again in a child process, on a virtual X server started for it. The parent
 * waits for the display number, hands it over in the child's environment along with a marker
 * variable, and stops the server after the child's run. isBareDisplayRun reads that marker.
 */
#include "BareDisplayRun.h"

#include "ChildTestRun.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <string>

namespace tavlen::test {

namespace {

constexpr const char* bareDisplayRunVariable = "TAVLEN_TEST_BARE_DISPLAY_RUN";

} // namespace

bool isBareDisplayRun()
{
    // Only the variable's presence counts, not its value.
    return qEnvironmentVariableIsSet(bareDisplayRunVariable);
}

void runCurrentTestOnBareDisplay(QSize screen)
{
    // Xvfb picks a free display and writes its number to the descriptor named: its standard output here.
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"),
                QStringLiteral("1"),
                QStringLiteral("-screen"),
                QStringLiteral("0"),
                QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
    ASSERT_TRUE(xvfb.waitForStarted(30000)) << xvfb.errorString().toStdString();
    QByteArray number;
    // The number can arrive in pieces, so only the newline completes it: "1" may be the start of
    // "12". A server that exits, or 60 seconds without output, ends the wait.
    while (!number.endsWith('\n') && xvfb.state() == QProcess::Running) {
        if (xvfb.waitForReadyRead(60000)) {
            number += xvfb.readAllStandardOutput();
        } else {
            break;
        }
    }
    ASSERT_TRUE(number.endsWith('\n')) << "Xvfb told no display: " << xvfb.readAllStandardError().toStdString();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number.trimmed()));
    // Replaces an inherited platform choice such as offscreen, which would ignore DISPLAY.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QString::fromUtf8(bareDisplayRunVariable), QStringLiteral("1"));
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    runInChildProcess(environment, QString::fromStdString(std::string(test->test_suite_name()) + "." + test->name()));
    // Asks first and kills after 30 seconds. When an assertion above returns early, the QProcess
    // destructor ends the server instead.
    xvfb.terminate();
    if (!xvfb.waitForFinished(30000)) {
        xvfb.kill();
        xvfb.waitForFinished(30000);
    }
}

} // namespace tavlen::test
