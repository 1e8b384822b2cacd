#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QScreen;
class QWindow;

namespace tavlen::test {

// Where the platform has a window, and a screen's free area, in device pixels: what the desktop sees, after Qt has
// scaled and rounded the logical geometry the widgets report.
QRect nativeGeometry(const QWindow& window);
QRect nativeAvailableGeometry(const QScreen& screen);
// The frame the platform draws around a window, in device pixels.
QMargins nativeFrameMargins(const QWindow& window);

// What Qt tells the desktop of a window's sizes (its WM_NORMAL_HINTS), in device pixels.
struct NativeSizeHints
{
    QSize least;
    QSize largest;
    QSize base;
    QSize increment;

    // Whether a desktop that keeps to the steps gives this size as asked: a whole number of them from their base.
    bool onSteps(QSize device) const;
};

NativeSizeHints nativeSizeHints(const QWindow& window);

// What a configure the desktop sends late does to Qt's copy of a window's geometry when it is the geometry Qt last
// reported: the copy, from which Qt fills what a later request leaves out, is overwritten, and no event comes.
void overwriteNativeGeometry(QWindow& window, const QRect& device);

} // namespace tavlen::test
