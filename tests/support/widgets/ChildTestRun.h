#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace tavlen::test {

// Runs this test program again in a child process with this environment and only the tests the filter names, for
// what Qt fixes as the application starts (the device scale, the screens); a failure there is a failure here.
void runInChildProcess(const QProcessEnvironment& environment, const QString& gtestFilter);

} // namespace tavlen::test
