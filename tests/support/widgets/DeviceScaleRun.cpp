#include "DeviceScaleRun.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace tavlen::test {

namespace {

constexpr const char* expectedScaleVariable = "TAVLEN_TEST_EXPECTED_DEVICE_SCALE";

} // namespace

bool isDeviceScaleRun()
{
    return qEnvironmentVariableIsSet(expectedScaleVariable);
}

double expectedDeviceScale()
{
    return qEnvironmentVariable(expectedScaleVariable).toDouble();
}

void runAtDeviceScaleTwo(const QString& gtestFilter)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    environment.insert(QString::fromUtf8(expectedScaleVariable), QStringLiteral("2"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + gtestFilter});
    ASSERT_TRUE(child.waitForFinished(240000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

} // namespace tavlen::test
