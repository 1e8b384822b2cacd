#pragma once

#include <QString>

namespace tavlen::test {

// A view test that must also hold at device scale 2 runs itself again in a child process with QT_SCALE_FACTOR=2,
// since Qt fixes the scale when the application starts.

// True in that child run.
bool isDeviceScaleRun();
// The device scale the child run was started for.
double expectedDeviceScale();
// Runs this test program again with only the tests the filter names, at device scale 2; a failure there is a
// failure here.
void runAtDeviceScaleTwo(const QString& gtestFilter);

} // namespace tavlen::test
