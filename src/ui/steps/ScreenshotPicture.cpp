/*
 * Renders one rectangle of the viewport into an opaque image, off screen, and later works out
 * where that image belongs once the page has moved or zoomed. The drawing records the page origin
 * and magnification it used, and the placement scales from those two values.
 */
#include "ScreenshotPicture.h"

#include <QPainter>

#include <cmath>

namespace tavlen::ui {

QRectF ScreenshotPicture::placedAt(QPointF origin, double scale) const
{
    // Drawn at magnification 0.5 and shown at 1, the factor is 2: an area starting 30 points right
    // of the page's corner now starts 60 points right of it, at twice the size.
    const double factor = scale / magnification;
    const QPointF topLeft = origin + (QPointF(area.topLeft()) - pageOrigin) * factor;
    return {topLeft, QSizeF(area.size()) * factor};
}

ScreenshotPicture drawScreenshotPicture(const QImage& image,
                                        const ScreenshotPaintContext& context,
                                        const QColor& pageBackground,
                                        const QColor& underPage,
                                        const QRect& area,
                                        qreal devicePixelRatio)
{
    ScreenshotPicture picture;
    picture.area = area;
    picture.pageOrigin = context.pageRect.topLeft();
    picture.magnification = context.magnification;
    if (area.isEmpty()) {
        return picture;
    }
    // Rounded up so a fractional last pixel is still covered: 101 points at ratio 1.5 need 152
    // pixels.
    const QSize device(int(std::ceil(area.width() * devicePixelRatio)),
                       int(std::ceil(area.height() * devicePixelRatio)));
    picture.pixels = QImage(device, QImage::Format_ARGB32_Premultiplied);
    picture.pixels.fill(underPage);
    QPainter painter(&picture.pixels);
    // In bands clipped in device pixels, all with the same mapping, so they join into the one drawing and none is
    // handed to Qt's thread pool, which the main thread's frames need.
    for (int top = 0; top < device.height(); top += unsplitFillRows) {
        painter.save();
        // Set before the scale, so the band counts device pixels, not points.
        painter.setClipRect(QRect(0, top, device.width(), unsplitFillRows));
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.translate(-QPointF(area.topLeft()));
        painter.fillRect(context.pageRect.intersected(QRectF(area)), pageBackground);
        paintImagePart(painter, image, context, area);
        painter.restore();
    }
    painter.end();
    // Set only after painting: a painter opened on an image that already has a ratio would scale
    // by it a second time.
    picture.pixels.setDevicePixelRatio(devicePixelRatio);
    return picture;
}

} // namespace tavlen::ui
