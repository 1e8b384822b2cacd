#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

namespace tavlen::test {

// WCAG 2.1 contrast measured on rendered pixels, so a colour that no longer reads fails a test without anyone
// looking at the pictures. Text needs 4.5:1 (3:1 from 18 px), the edges of inputs, toggles and focus rings 3:1.

// The ratio of two opaque colours by their relative luminance: 1 (none) to 21 (black on white).
double wcagContrast(const QColor& first, const QColor& second);

// The colour of most pixels in the area: what lies behind its text or symbol.
QColor backgroundIn(const QImage& image, const QRect& area);

// The strongest contrast of any pixel in the area against its background: that of its text's or symbol's ink.
double inkContrast(const QImage& image, const QRect& area);

// The strongest contrast against the colour at `from` of any pixel on the straight way from `from` to `to`: that of
// an edge the way crosses (start outside a field, end inside it).
double edgeContrast(const QImage& image, QPoint from, QPoint to);

} // namespace tavlen::test
