#include "ScreenshotPicture.h"

#include <QPainter>

#include <cmath>

namespace tavlen::ui {

QRectF ScreenshotPicture::placedAt(QPointF origin, double scale) const
{
    const double factor = scale / magnification;
    const QPointF topLeft = origin + (QPointF(area.topLeft()) - pageOrigin) * factor;
    return {topLeft, QSizeF(area.size()) * factor};
}

ScreenshotPicture drawScreenshotPicture(const QImage& image,
                                        const ScreenshotPaintContext& context,
                                        const QColor& pageBackground,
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
    const QSize device(int(std::ceil(area.width() * devicePixelRatio)),
                       int(std::ceil(area.height() * devicePixelRatio)));
    picture.pixels = QImage(device, QImage::Format_ARGB32_Premultiplied);
    picture.pixels.setDevicePixelRatio(devicePixelRatio);
    picture.pixels.fill(Qt::transparent);
    QPainter painter(&picture.pixels);
    painter.translate(-QPointF(area.topLeft()));
    painter.fillRect(context.pageRect.intersected(QRectF(area)), pageBackground);
    paintImagePart(painter, image, context, area);
    return picture;
}

} // namespace tavlen::ui
