#pragma once

#include "ScreenPixels.h"

#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

class QScreen;
class QWidget;

namespace tavlen::ui {

// A top-level window in its screen's own pixels: the frame the desktop drew around it, the size steps it is told, and
// the sizes it is asked for. What keeping windows on screen measures with.

// What is known of the frame the desktop drew around a shown window.
struct KnownFrame
{
    std::optional<QMargins> margins; // in device pixels, once known
    bool building = false;           // the desktop publishes frames and has not yet published this window's
    bool told = false;               // the desktop tells of frames (publishes them, or reparents windows into them)
};

KnownFrame knownFrameOf(const QWidget& window);

// The frame the desktop drew around a shown window, in device pixels; none before it is framed.
std::optional<QMargins> deviceFrameOf(const QWidget& window);

// The frame in device pixels that a window has or, before the desktop framed it, the one it will have: that of the
// window it shows over, else of another of Tavlen's framed windows (a desktop frames them alike), else one larger than
// desktops draw, so that a window placed with it lies wholly inside.
QMargins expectedDeviceFrame(const QWidget& window, const QWidget* over, qreal scale);

// A window the desktop draws a frame around.
bool isFramedByTheDesktop(const QWidget& window);

// Maximised, full screen or minimised: where the desktop puts it is the desktop's.
bool isPlacedByTheDesktop(const QWidget& window);

// A screen's free area and scale, and a window's frame and size steps on it, in the screen's own pixels.
ScreenPixels pixelsOf(const QWidget& window, const QScreen& screen, const QMargins& frame);

// Where the window is in device pixels: what the desktop last said of it, or Tavlen last asked for since.
QRect deviceGeometryOf(const QWidget& window, const ScreenPixels& pixels);

// The lengths of a window that are fixed: its least and its largest one are the same.
Qt::Orientations fixedLengthsOf(const QWidget& window);

// A size whose fixed lengths are taken to the desktop's steps, the others left as they are.
QSize withFixedLengthsOnSteps(QSize size, Qt::Orientations fixed, const ScreenPixels& pixels);

// The size to ask the desktop for a window that wants `wanted` and needs at least `least`: within the room, and one
// the desktop gives as asked, on its size steps. A fixed length stays near its size, taken to the steps.
QSize askedSize(const QWidget& window, QSize wanted, QSize least, const ScreenPixels& pixels);

// Fixes these lengths of the window at this size: QWidget::setFixedSize without its resize, which would ask the
// desktop for the size alone.
void fixLengths(QWidget& window, QSize size, Qt::Orientations lengths);

} // namespace tavlen::ui
