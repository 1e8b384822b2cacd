#include "ScreenshotPicture.h"

#include <QPainter>

#include <cmath>

namespace tavlen::ui {
namespace {

// Qt's raster engine splits a drawing of more than about 96 rows across its own thread pool and waits for it. Drawn
// from a background thread, a picture would fill that pool, and the main thread's own fills of its next frame
// would wait behind it; drawn in bands of fewer rows, it stays on the thread that draws it.
constexpr int bandRows = 64;

} // namespace

QRectF ScreenshotPicture::placedAt(QPointF origin, double scale) const
{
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
    const QSize device(int(std::ceil(area.width() * devicePixelRatio)),
                       int(std::ceil(area.height() * devicePixelRatio)));
    picture.pixels = QImage(device, QImage::Format_RGB32);
    picture.pixels.fill(underPage);
    QPainter painter(&picture.pixels);
    // Each band clipped in device pixels, with the same mapping, so the bands join into the one drawing.
    for (int top = 0; top < device.height(); top += bandRows) {
        painter.save();
        painter.setClipRect(QRect(0, top, device.width(), bandRows));
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.translate(-QPointF(area.topLeft()));
        painter.fillRect(context.pageRect.intersected(QRectF(area)), pageBackground);
        paintImagePart(painter, image, context, area);
        painter.restore();
    }
    painter.end();
    picture.pixels.setDevicePixelRatio(devicePixelRatio);
    return picture;
}

} // namespace tavlen::ui
