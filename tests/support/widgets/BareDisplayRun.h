#pragma once

#include <QSize>

namespace tavlen::test {

// A test of what Tavlen reads from the X server runs itself again in a child process with Qt's X11 platform, on an
// Xvfb display of its own that no window manager manages: the test plays the desktop's part itself, step by step.

// True in such a child run.
bool isBareDisplayRun();
// Runs the test that is running again on such a display with a screen of that size; a failure there is a failure
// here.
void runCurrentTestOnBareDisplay(QSize screen);

} // namespace tavlen::test
