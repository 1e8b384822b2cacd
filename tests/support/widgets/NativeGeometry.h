#pragma once

#include <QRect>

class QScreen;
class QWindow;

namespace tavlen::test {

// Where the platform has a window, and a screen's free area, in device pixels: what the desktop sees, after Qt has
// scaled and rounded the logical geometry the widgets report.
QRect nativeGeometry(const QWindow& window);
QRect nativeAvailableGeometry(const QScreen& screen);

} // namespace tavlen::test
