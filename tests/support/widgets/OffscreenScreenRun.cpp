/*
 * Runs tests again under Qt's offscreen platform, on a screen described in a JSON file. The parent
 * writes that file, names it in QT_QPA_PLATFORM and sets a marker variable by which the child
 * knows itself. A test that runs itself again has to ask isOffscreenScreenRun first, since the
 * child reaches the same code and would start a child of its own.
 */
#include "OffscreenScreenRun.h"

#include "ChildTestRun.h"
#include "TemporaryDirectory.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <string>

namespace tavlen::test {

namespace {

constexpr const char* screenRunVariable = "TAVLEN_TEST_OFFSCREEN_SCREEN_RUN";

} // namespace

bool isOffscreenScreenRun()
{
    return qEnvironmentVariableIsSet(screenRunVariable);
}

void runOnOffscreenScreen(QSize size, int fontDpi, const QString& gtestFilter)
{
    // The offscreen platform's own description of its screens.
    const TemporaryDirectory directory;
    const QString configuration = QString::fromStdString((directory / "screens.json").string());
    QFile file(configuration);
    // A failed assertion returns from this function only, before any child is started; the caller
    // goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A fontDpi of 120 is 1.25 times the base of 96, while dpr stays 1.
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("screens"),
                                          QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("laptop")},
                                                                 {QStringLiteral("x"), 0},
                                                                 {QStringLiteral("y"), 0},
                                                                 {QStringLiteral("width"), size.width()},
                                                                 {QStringLiteral("height"), size.height()},
                                                                 {QStringLiteral("logicalDpi"), fontDpi},
                                                                 {QStringLiteral("logicalBaseDpi"), 96},
                                                                 {QStringLiteral("dpr"), 1}}}}})
                   .toJson());
    // Closing writes out what is still buffered, so the child finds the whole file.
    file.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + configuration);
    environment.insert(QString::fromUtf8(screenRunVariable), QStringLiteral("1"));
    runInChildProcess(environment, gtestFilter);
}

void runCurrentTestOnOffscreenScreen(QSize size, int fontDpi)
{
    // Null when no test is running, so this may be called only from within one.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    runOnOffscreenScreen(
        size, fontDpi, QString::fromStdString(std::string(test->test_suite_name()) + "." + test->name()));
}

} // namespace tavlen::test
