#include "WindowPlacement.h"

#include "ScreenKeeper.h"
#include "WindowPixels.h"

#include <QScreen>
#include <QWidget>
#include <qpa/qplatformscreen.h>

#include <algorithm>
#include <utility>

namespace tavlen::ui {

namespace {

int placedStart(int start, int length, int areaStart, int areaLength)
{
    return std::clamp(start, areaStart, areaStart + std::max(0, areaLength - length));
}

// The screen's pixels for a window as it is now, with its frame or, before the desktop framed it, the one it will
// have.
std::optional<ScreenPixels> currentPixelsOf(const QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen || !screen->handle()) {
        return std::nullopt;
    }
    ScreenPixels pixels = pixelsOf(window, *screen, {});
    if (ScreenKeeper* keeper = keeperOf(window)) {
        pixels.frame = keeper->frame(pixels.scale);
    } else {
        const QWidget* parent = window.parentWidget();
        pixels.frame = expectedDeviceFrame(window, parent ? parent->window() : nullptr, pixels.scale);
    }
    return pixels;
}

} // namespace

QRect placedWindowRect(const QRect& frame, const QRect& available, const std::optional<QRect>& over)
{
    QRect placed(frame.topLeft(), frame.size().boundedTo(available.size()));
    if (over) {
        placed.moveTopLeft(
            {over->x() + (over->width() - placed.width()) / 2, over->y() + (over->height() - placed.height()) / 2});
    }
    placed.moveTopLeft({placedStart(placed.x(), placed.width(), available.x(), available.width()),
                        placedStart(placed.y(), placed.height(), available.y(), available.height())});
    return placed;
}

QSize availableWindowSize(const QWidget& window)
{
    const auto pixels = currentPixelsOf(window);
    return pixels ? pixels->room() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

QSize availableWindowSizeInPlace(const QWidget& window)
{
    const QSize whole = availableWindowSize(window);
    const auto pixels = currentPixelsOf(window);
    if (!window.isVisible() || !pixels) {
        return whole;
    }
    const QSize room = pixels->roomFrom(deviceGeometryOf(window, *pixels).topLeft());
    // A window the desktop left partly outside keeps its size; keepOnScreen moves it.
    return whole.boundedTo(room.expandedTo(window.size().boundedTo(whole)));
}

QSize windowSizeOnSteps(const QWidget& window, QSize size)
{
    const auto pixels = currentPixelsOf(window);
    return pixels ? pixels->onSteps(size, size) : size;
}

void growWindowTo(QWidget& window, QSize least)
{
    if (ScreenKeeper* keeper = keeperOf(window)) {
        keeper->growTo(least);
    }
}

namespace {

void fixWindowLengths(QWidget& window, QSize size, Qt::Orientations lengths)
{
    ScreenKeeper* keeper = keeperOf(window);
    if (keeper && keeper->fixAt(size, lengths)) {
        return;
    }
    // Not mapped yet: hidden, or in its show event as the keeper places it. QWidget resizes it before the length is
    // fixed, too early for the keeper to take the length to the steps, so it is fixed on the steps of the screen it is
    // on, which its placing keeps (or takes to another screen's).
    if (const auto pixels = keeper ? currentPixelsOf(window) : std::nullopt) {
        size = withFixedLengthsOnSteps(size, lengths, *pixels);
    }
    if (lengths == Qt::Vertical) {
        window.setFixedHeight(size.height());
    } else {
        window.setFixedSize(size);
    }
}

} // namespace

void setFixedWindowSize(QWidget& window, QSize size)
{
    fixWindowLengths(window, size, Qt::Horizontal | Qt::Vertical);
}

void setFixedWindowHeight(QWidget& window, int height)
{
    fixWindowLengths(window, QSize(window.width(), height), Qt::Vertical);
}

void keepOnScreen(QWidget& window, std::function<QWidget*()> over)
{
    new ScreenKeeper(window, std::move(over));
}

} // namespace tavlen::ui
