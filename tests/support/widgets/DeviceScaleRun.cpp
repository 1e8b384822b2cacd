/*
 * Passes the expected scale to the child run in an environment variable, whose mere presence also
 * marks the run as a child.
 */
#include "DeviceScaleRun.h"

#include "ChildTestRun.h"

#include <QProcessEnvironment>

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
    // Gives 0 when the variable is unset, so the value means something only in a child run.
    return qEnvironmentVariable(expectedScaleVariable).toDouble();
}

void runAtDeviceScaleTwo(const QString& gtestFilter)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    environment.insert(QString::fromUtf8(expectedScaleVariable), QStringLiteral("2"));
    runInChildProcess(environment, gtestFilter);
}

} // namespace tavlen::test
