#include "WindowPixels.h"

#include "DesktopFrame.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>

#include <private/qhighdpiscaling_p.h>
#include <private/qwidget_p.h>

namespace tavlen::ui {

namespace {

// Until a window has been framed by the desktop its frame is unknown. This is more than desktops draw around a
// window (a title bar and thin borders), in logical pixels, so a window placed with it before its frame is known lies
// wholly inside.
constexpr QMargins typicalFrame{8, 40, 8, 8};

const QPlatformWindow* platformWindowOf(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle ? handle->handle() : nullptr;
}

// The frame expected before a window is framed, in device pixels.
QMargins typicalDeviceFrame(qreal scale)
{
    return {qRound(typicalFrame.left() * scale),
            qRound(typicalFrame.top() * scale),
            qRound(typicalFrame.right() * scale),
            qRound(typicalFrame.bottom() * scale)};
}

// A size the window accepts: no smaller than its least size (which keeps its top left corner inside), no larger than
// its largest.
QSize acceptedSize(const QWidget& window, QSize size)
{
    return size.expandedTo(window.minimumSize()).boundedTo(window.maximumSize());
}

} // namespace

// What is known of the frame the desktop drew around a shown window. Where the desktop publishes its frames, only a
// frame it published is one, a frame of nothing included (a manager that does not reparent): Qt reads a frame from the
// window tree, which can be one the desktop is still building, and keeps it until the window is next configured. With
// no window manager there is no frame. Elsewhere Qt's reading is all there is, where it reads one: a window not
// reparented reads as none, and so does a negative frame (the window smaller than it).
KnownFrame knownFrameOf(const QWidget& window)
{
    const QPlatformWindow* platform = platformWindowOf(window);
    if (!window.isVisible() || !platform) {
        return {};
    }
    const DesktopFrame told = desktopFrameOf(*window.windowHandle());
    switch (told.news) {
    case FrameNews::notYet:
        return {std::nullopt, true, true};
    case FrameNews::unmanaged:
        return {QMargins(), false, false};
    case FrameNews::told:
        return {told.margins, false, true};
    case FrameNews::none:
        break;
    }
    const QMargins margins = platform->frameMargins();
    if (margins.isNull() || margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0) {
        return {};
    }
    return {margins, false, true};
}

std::optional<QMargins> deviceFrameOf(const QWidget& window)
{
    return knownFrameOf(window).margins;
}

// A window the desktop draws a frame around. A tray icon in a panel that embeds it is a frameless window of ours
// too, and Qt reads its place in the panel as its frame: hundreds of pixels at its left.
bool isFramedByTheDesktop(const QWidget& window)
{
    return window.windowType() == Qt::Window &&
           !(window.windowFlags() & (Qt::FramelessWindowHint | Qt::BypassWindowManagerHint));
}

bool isPlacedByTheDesktop(const QWidget& window)
{
    return window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized);
}

// A screen's free area and scale, and a window's frame and size steps on it, in the screen's own pixels.
ScreenPixels pixelsOf(const QWidget& window, const QScreen& screen, const QMargins& frame)
{
    ScreenPixels pixels;
    const QHighDpiScaling::ScaleAndOrigin scaling = QHighDpiScaling::scaleAndOrigin(&screen);
    pixels.scale = scaling.factor;
    pixels.origin = scaling.origin;
    pixels.area =
        deviceArea(screen.handle()->availableGeometry(), screen.availableGeometry(), pixels.scale, pixels.origin);
    pixels.frame = frame;
    // The steps Qt tells the desktop, as it scales them for this screen (the window may be on another one yet): the
    // window's own, or one logical pixel where it sets none, scaled and rounded, from a base scaled alike. Unscaled,
    // Qt tells the window's own steps only.
    const QSize increment = window.sizeIncrement();
    if (QHighDpiScaling::isActive()) {
        pixels.increment = (increment.isEmpty() ? QSize(1, 1) : increment) * pixels.scale;
        pixels.base = window.baseSize() * pixels.scale;
    } else if (!increment.isEmpty()) {
        pixels.increment = increment;
        pixels.base = window.baseSize();
    }
    pixels.increment = pixels.increment.expandedTo(QSize(1, 1));
    return pixels;
}

// Where the window is in device pixels: what the desktop last said of it, or Tavlen last asked for since.
QRect deviceGeometryOf(const QWidget& window, const ScreenPixels& pixels)
{
    const QPlatformWindow* platform = platformWindowOf(window);
    return platform ? platform->geometry() : pixels.toDevice(window.geometry());
}

// The lengths of a window that are fixed: its least and its largest one are the same.
Qt::Orientations fixedLengthsOf(const QWidget& window)
{
    Qt::Orientations fixed;
    fixed.setFlag(Qt::Horizontal, window.minimumWidth() == window.maximumWidth());
    fixed.setFlag(Qt::Vertical, window.minimumHeight() == window.maximumHeight());
    return fixed;
}

// A size whose fixed lengths are taken to the desktop's steps, the others left as they are. A desktop applies its
// steps to a fixed size too, some taking it to the step below and some to the one above: the window would be another
// size than the one it drew at, and one below its least size.
QSize withFixedLengthsOnSteps(QSize size, Qt::Orientations fixed, const ScreenPixels& pixels)
{
    const QSize stepped = pixels.fixedOnSteps(size);
    return {fixed & Qt::Horizontal ? stepped.width() : size.width(),
            fixed & Qt::Vertical ? stepped.height() : size.height()};
}

// The size to ask the desktop for a window that wants `wanted` and needs at least `least`: within the room, and one
// the desktop gives as asked, on its size steps (a desktop that keeps to them can otherwise make it larger than the
// room, past the free area's edge). A fixed length stays near its size, taken to the steps; the window is fixed at it
// as it is asked for (fixLengths).
QSize askedSize(const QWidget& window, QSize wanted, QSize least, const ScreenPixels& pixels)
{
    const QSize needed = least.expandedTo(window.minimumSize());
    const QSize size = acceptedSize(window, pixels.onSteps(wanted.boundedTo(pixels.room()).expandedTo(needed), needed));
    return withFixedLengthsOnSteps(size, fixedLengthsOf(window), pixels);
}

// Fixes these lengths of the window at this size: QWidget::setFixedSize without its resize, which would ask the
// desktop for the size alone. The bounds reach the desktop in one change, so that it keeps the window one of fixed
// size throughout (bounds that let the user resize it, even for a moment, make a desktop draw grips and move it).
void fixLengths(QWidget& window, QSize size, Qt::Orientations lengths)
{
    const bool width = lengths & Qt::Horizontal;
    const bool height = lengths & Qt::Vertical;
    int leastWidth = width ? size.width() : window.minimumWidth();
    int leastHeight = height ? size.height() : window.minimumHeight();
    int largestWidth = width ? size.width() : window.maximumWidth();
    int largestHeight = height ? size.height() : window.maximumHeight();
    QWidgetPrivate* widget = QWidgetPrivate::get(&window);
    const bool least = widget->setMinimumSize_helper(leastWidth, leastHeight);
    const bool largest = widget->setMaximumSize_helper(largestWidth, largestHeight);
    if (least || largest) {
        widget->setConstraints_sys();
    }
}

QMargins expectedDeviceFrame(const QWidget& window, const QWidget* over, qreal scale)
{
    if (const auto own = deviceFrameOf(window)) {
        return *own;
    }
    if (const auto overs = over ? deviceFrameOf(*over) : std::nullopt) {
        return *overs;
    }
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &window || !isFramedByTheDesktop(*other)) {
            continue;
        }
        if (const auto others = deviceFrameOf(*other)) {
            return *others;
        }
    }
    return typicalDeviceFrame(scale);
}

} // namespace tavlen::ui
