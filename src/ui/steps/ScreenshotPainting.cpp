/*
 * Paints the screenshot page in viewport coordinates: a shadow around it, the exposed part of the
 * image, then dimming, border, regions, badges and handles. The context's page rectangle and
 * magnification turn image pixels into viewport units, while line widths, badges and handles keep
 * their size at every zoom. Regions must be painted after the image, since their dimming and
 * outlines lie on top of it. The shadow, image and region painters save and restore the painter,
 * so the caller's pen, clip and hints survive.
 */
#include "ScreenshotPainting.h"

#include "Icons.h"
#include "KitColors.h"
#include "RegionGeometry.h"
#include "TextStyles.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tavlen::ui {
namespace {

constexpr int shadowLayers = 6;
constexpr double shadowBlurPoints = 12;
constexpr double shadowOffsetPoints = 4;
constexpr double dimmingAlpha = 0.3;
constexpr double borderAlpha = 0.15;

constexpr double badgeSymbolGrid = 16;

// The badge's symbol: a globe for the Open page step, an eye for a Read step.
QString badgeSymbol(StepKind kind)
{
    return kind == StepKind::openPage ? QStringLiteral("globe") : QStringLiteral("eye");
}

void paintBadge(QPainter& painter, const QRectF& region, int number, std::optional<StepKind> kind, const QColor& colour)
{
    const QString text = QString::number(number);
    const QFont font = systemFont(badgeFontPoints, QFont::DemiBold);
    QFontMetricsF metrics(font);
    const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
    std::optional<QSizeF> iconSize;
    // Without a kit icon for the symbol no icon size is passed on, so the badge keeps no empty
    // slot for it.
    if (kind && hasKitIcon(badgeSymbol(*kind))) {
        iconSize = QSizeF(badgeSymbolGrid, badgeSymbolGrid);
    }
    BadgeGeometry geometry = badgeGeometry(region.topLeft(), textSize, iconSize);
    painter.fillRect(geometry.badge, colour);
    painter.setFont(font);
    const QColor ink = textColorOn(colour);
    painter.setPen(ink);
    painter.drawText(QRectF(geometry.textTopLeft, textSize), Qt::AlignLeft | Qt::AlignTop, text);
    if (geometry.icon) {
        const QPixmap icon = kitIconPixmap(
            badgeSymbol(*kind), ink, geometry.icon->size().toSize(), painter.device()->devicePixelRatioF());
        painter.drawPixmap(geometry.icon->topLeft(), icon);
    }
}

void paintHandles(QPainter& painter,
                  const BrowserRect& imageRect,
                  const ScreenshotPaintContext& context,
                  const QColor& colour)
{
    painter.setPen(QPen(colour, 1));
    painter.setBrush(Qt::white);
    for (HandleDirection handle : handleDirections) {
        // The centre is scaled by the magnification, but the square is made with magnification 1
        // because the painter already works in points; the handle stays 7 wide at every zoom.
        QPointF centre = context.pageRect.topLeft() + handleCentre(imageRect, handle) * context.magnification;
        painter.drawRect(handleSquare(centre, 1));
    }
}

// The device pixels a fill of rect covers: those whose centres it holds, its corners rounded as the raster engine
// rounds them.
QRect devicePixels(const QRectF& rect, const QTransform& toDevice)
{
    // Edges at 1.4 and 5.6 round to 1 and 6. QRect's bottom-right corner is inclusive, so one is
    // subtracted and pixels 1 to 5 are covered.
    const QPoint topLeft = toDevice.map(rect.topLeft()).toPoint();
    const QPoint bottomRight = toDevice.map(rect.bottomRight()).toPoint();
    return QRect(topLeft, bottomRight - QPoint(1, 1)).normalized();
}

// The page outside every region, within the exposed rectangle, shaded: a region of device pixels filled rectangle by
// rectangle, each in bands the raster engine keeps on this thread.
void paintDimming(QPainter& painter,
                  const std::vector<DisplayedRegion>& regions,
                  const ScreenshotPaintContext& context,
                  const QRect& exposed)
{
    const QTransform toDevice = painter.deviceTransform();
    // The exposed rectangle gets one unit of slack on each side, so that rounding does not cut the
    // shade short at its edges.
    QRegion dimmed(devicePixels(context.pageRect.intersected(QRectF(exposed).adjusted(-1, -1, 1, 1)), toDevice));
    for (const DisplayedRegion& region : regions) {
        // Subtracting pixel sets copes with overlapping regions, and since a QRegion's rectangles
        // do not overlap, no pixel gets the translucent shade twice.
        dimmed -= devicePixels(viewportRect(region.rect, context), toDevice);
    }
    QColor shade(0, 0, 0);
    shade.setAlphaF(dimmingAlpha);
    const QTransform toLogical = toDevice.inverted();
    for (const QRect& rect : dimmed) {
        for (int top = rect.top(); top <= rect.bottom(); top += unsplitFillRows) {
            // bottom() is the last row itself, hence the + 1: with rows 5 to 9 and top 5, five
            // rows are left.
            const QRect band(rect.left(), top, rect.width(), std::min(unsplitFillRows, rect.bottom() + 1 - top));
            painter.fillRect(toLogical.mapRect(QRectF(band)), shade);
        }
    }
}

} // namespace

QRectF viewportRect(const BrowserRect& imageRect, const ScreenshotPaintContext& context)
{
    const double m = context.magnification;
    return {context.pageRect.left() + imageRect.x * m,
            context.pageRect.top() + imageRect.y * m,
            imageRect.width * m,
            imageRect.height * m};
}

void paintPageShadow(QPainter& painter, const ScreenshotPaintContext& context, const QRect& exposed)
{
    QRectF shadowArea = context.pageRect.adjusted(
        -shadowBlurPoints, -shadowBlurPoints, shadowBlurPoints, shadowBlurPoints + shadowOffsetPoints);
    if (!shadowArea.intersects(exposed)) {
        return;
    }
    painter.save();
    // The page covers the shadow's middle: blending it there would cost a pass over the whole viewport per layer.
    painter.setClipRegion(QRegion(exposed).subtracted(QRegion(context.pageRect.toAlignedRect())));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const double alpha = context.darkAppearance ? 0.6 : 0.3;
    // Layers growing outwards with falling opacity stand in for a blurred shadow; only the ring outside the page
    // shows, since the image covers the rest.
    for (int layer = shadowLayers; layer >= 1; --layer) {
        // Layer 6 reaches 12 units out and layer 1 only 2. Where layers overlap their opacity
        // builds up, so the shadow is darkest next to the page.
        double grow = shadowBlurPoints * layer / shadowLayers;
        QColor colour(0, 0, 0);
        // In the light appearance layer 1 gets 0.3 / 6 = 0.05, and layer 6 a sixth of that.
        colour.setAlphaF(alpha / shadowLayers * (1.0 - double(layer - 1) / shadowLayers));
        painter.setBrush(colour);
        QRectF ring = context.pageRect.translated(0, shadowOffsetPoints).adjusted(-grow, -grow, grow, grow);
        painter.drawRoundedRect(ring, grow, grow);
    }
    painter.restore();
}

void paintImagePart(QPainter& painter, const QImage& image, const ScreenshotPaintContext& context, const QRect& exposed)
{
    QRectF target = context.pageRect.intersected(QRectF(exposed));
    if (target.isEmpty() || image.isNull()) {
        return;
    }
    const double m = context.magnification;
    // The exposed part taken back to image pixels: page left 20, target left 60 and magnification
    // 2 give source x 20. Only this part is scaled, so the work follows the exposed area and not
    // the page.
    QRectF source((target.left() - context.pageRect.left()) / m,
                  (target.top() - context.pageRect.top()) / m,
                  target.width() / m,
                  target.height() / m);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, image, source);
    painter.restore();
}

void paintRegions(QPainter& painter,
                  const std::vector<DisplayedRegion>& regions,
                  const ScreenshotPaintContext& context,
                  const QPalette& palette,
                  const QRect& exposed)
{
    painter.save();
    // With no regions nothing would be cut out of the shade and the whole page would darken, so
    // dimming is skipped.
    if (!regions.empty()) {
        paintDimming(painter, regions, context, exposed);
    }

    QRectF border = context.pageRect.adjusted(0.5, 0.5, -0.5, -0.5);
    if (border.width() > 0 && border.height() > 0) {
        QColor line = palette.color(QPalette::WindowText);
        line.setAlphaF(borderAlpha);
        painter.setPen(QPen(line, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(border);
    }

    // Later regions cover earlier ones; RegionEditingState::press searches from the end to match.
    for (const DisplayedRegion& region : regions) {
        const QColor colour = region.selected ? accentColor(palette) : kitColor(KitColor::orange, palette);
        const QRectF rect = viewportRect(region.rect, context);
        const double width = region.selected ? 2 : 1;
        painter.setPen(QPen(colour, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
        if (region.number) {
            paintBadge(painter, rect, *region.number, region.kind, colour);
        }
        // Handles come after the badge, because the badge's top-left corner is also the centre of
        // the top-left handle.
        if (region.selected) {
            paintHandles(painter, region.rect, context, colour);
        }
    }
    painter.restore();
}

} // namespace tavlen::ui
