#pragma once

#include <QRect>

namespace tavlen::ui {

enum class PopupEdge
{
    below,
    above
};

// Where a popup of a size goes for an anchor (both in global coordinates) on a screen's available area: centred
// on the anchor, on the preferred edge with a small gap, flipped to the other edge when only that one has room,
// and shifted sideways to stay on the screen.
QRect popupGeometry(const QRect& anchor, QSize size, const QRect& screen, PopupEdge preferred);

// The part of a screen's available area (logical pixels, as Qt reports it) inside which a window of whole logical
// pixels also lies within the area in device pixels. At a fractional device pixel ratio Qt rounds each edge of the
// area, and a window's place and size separately, to whole pixels: at 1.5 a 1366-pixel-wide screen is 911 logical
// pixels wide, and a popup ending there ended 1 device pixel past its edge. origin is the screen's top left corner,
// from which Qt scales.
QRect popupArea(const QRect& available, QPoint origin, qreal devicePixelRatio);

} // namespace tavlen::ui
