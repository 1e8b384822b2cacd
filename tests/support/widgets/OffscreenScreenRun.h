#pragma once

#include <QSize>
#include <QString>

namespace tavlen::test {

// A view test about how windows fit a screen runs itself again in a child process on an offscreen screen of the size
// and font resolution it names (a 1366×768 laptop screen at 120 dpi, for one), since Qt fixes its screens when the
// application starts and the default offscreen screen is 800×600 at 96 dpi.

// True in such a child run.
bool isOffscreenScreenRun();
// Runs this test program again with only the tests the filter names, on one screen of that size whose fonts are at
// that resolution (which scales every window as larger desktop fonts do); a failure there is a failure here.
void runOnOffscreenScreen(QSize size, int fontDpi, const QString& gtestFilter);
// The same for the test that is running.
void runCurrentTestOnOffscreenScreen(QSize size, int fontDpi);

} // namespace tavlen::test
