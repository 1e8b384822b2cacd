#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace tavlen::ui {

// A top-level window on its screen as the desktop sees it: in the screen's own pixels. Qt scales a window's logical
// place and size each on its own and rounds them to whole device pixels, and reads the desktop's frame and free area
// rounded to logical pixels; at a fractional scale (1.25, 1.5) a window fitted in logical pixels can end a device
// pixel past the free area. Here what fits is decided in device pixels, and the logical geometry asked for is one
// that Qt's own rounding lands inside.
struct ScreenPixels
{
    qreal scale = 1;       // device pixels per logical pixel
    QPoint origin;         // the screen's top left corner, the same in both: Qt scales around it
    QRect area;            // the free area, in device pixels
    QMargins frame;        // the desktop's frame around the window, in device pixels
    QSize increment{1, 1}; // the steps in which the desktop is told it may size the window, in device pixels
    QSize base;            // the size those steps count from, in device pixels

    // Where a logical geometry lands, as Qt converts it.
    QRect toDevice(const QRect& logical) const;
    // A device rectangle in logical pixels, rounded as Qt rounds it.
    QRect toLogical(const QRect& device) const;

    // Whether a window at this device geometry lies inside the free area, its frame too.
    bool holds(const QRect& device) const;

    // Whether the desktop gives a window this device size as asked: a whole number of its steps from their base. A
    // desktop that keeps to the steps gives another size than the one asked, some of them a larger one.
    bool isOnSteps(QSize device) const;
    // The largest logical size no larger than `logical` and no smaller than `least` whose device size is on the steps;
    // where there is none, the least one no smaller than `least`.
    QSize onSteps(QSize logical, QSize least = {}) const;
    // The same for a fixed length, whose least and largest size are one, so that a desktop keeping to its steps gives
    // no other size than the one the window drew at: the least on the steps no smaller than `logical` where the room
    // holds it, else the largest no larger.
    QSize fixedOnSteps(QSize logical) const;

    // The largest logical size a window can have with its frame inside the free area: the area less the frame, in a
    // device size on the desktop's steps, and only a size that some logical place also puts inside.
    QSize room() const;
    // The same for a window whose top left corner stays at this device point: the room to the right and bottom.
    QSize roomFrom(QPoint deviceTopLeft) const;

    // The logical top left corner for a window of this logical size whose frame's top left corner is wanted at this
    // device point: the nearest that puts it wholly inside the area, at the size the desktop gives for it. A window
    // larger than the area keeps its top left corner, and so its title bar, inside.
    QPoint placed(QSize logicalSize, QPoint wantedFrameTopLeft) const;
};

// A screen's free area in device pixels: the platform's own when it is the one the logical area was rounded from,
// else (a platform that keeps none, or one whose change Qt has not taken yet) the device pixels sure to lie inside the
// logical area.
QRect deviceArea(const QRect& platformArea, const QRect& logicalArea, qreal scale, QPoint origin);

} // namespace tavlen::ui
