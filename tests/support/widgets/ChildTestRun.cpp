#include "ChildTestRun.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace tavlen::test {

void runInChildProcess(const QProcessEnvironment& environment, const QString& gtestFilter)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + gtestFilter});
    // Within the folder tests' bound: a settling walk took up to 250 s on a machine loaded well past its cores.
    ASSERT_TRUE(child.waitForFinished(840000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

} // namespace tavlen::test
