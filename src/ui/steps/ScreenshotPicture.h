#pragma once

#include "ScreenshotPainting.h"

#include <QColor>
#include <QImage>
#include <QRect>

namespace tavlen::ui {

// The page as the screenshot view shows it over one rectangle of the viewport at one magnification: the page's
// background with the image sampled smoothly over it, and the colour under the page in the device pixels of the
// area the page leaves. Drawn unscaled at `area`, it gives the pixels painting the view there directly gives. Every
// pixel is opaque, so drawing it scaled or not copies pixels; premultiplied ARGB32 is the format Qt copies fastest
// onto a window's, scaled too.
struct ScreenshotPicture
{
    QImage pixels; // device pixels, with the device pixel ratio set
    QRect area;    // in viewport points when it was drawn
    QPointF pageOrigin;
    double magnification = 0;

    bool isNull() const { return pixels.isNull(); }

    // Where the picture lies in the viewport now that the page's top-left corner is at pageOrigin and the
    // magnification is magnification: its own area when neither moved.
    QRectF placedAt(QPointF pageOrigin, double magnification) const;
};

// Draws the picture of `area` (viewport points) at the device pixel ratio, off the main thread if need be: the
// sampling that takes the time reads the image only.
ScreenshotPicture drawScreenshotPicture(const QImage& image,
                                        const ScreenshotPaintContext& context,
                                        const QColor& pageBackground,
                                        const QColor& underPage,
                                        const QRect& area,
                                        qreal devicePixelRatio);

} // namespace tavlen::ui
