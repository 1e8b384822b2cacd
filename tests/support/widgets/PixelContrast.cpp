/*
 * Measures contrast on rendered pixels by turning each colour into a luminance and two luminances
 * into a ratio. The area and edge functions keep the largest ratio against one reference colour,
 * the area's commonest or the one at the start point. Both begin at 1, the ratio of equal colours,
 * which is also the result for a flat area.
 */
#include "PixelContrast.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace tavlen::test {

namespace {

double luminance(const QColor& color)
{
    // Undoes the sRGB curve, since the weights below hold for linear light only.
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

} // namespace

double wcagContrast(const QColor& first, const QColor& second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor backgroundIn(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // Alpha is forced to opaque, so pixels that differ only in it count as one colour.
            ++counts[image.pixel(x, y) | 0xff000000U];
        }
    }
    QRgb most = 0;
    // Below any real count, so the first entry is taken; an area outside the image has no entries
    // and gives black.
    int mostCount = -1;
    for (auto entry = counts.cbegin(); entry != counts.cend(); ++entry) {
        if (entry.value() > mostCount) {
            most = entry.key();
            mostCount = entry.value();
        }
    }
    return QColor::fromRgb(most);
}

double inkContrast(const QImage& image, const QRect& area)
{
    const QColor background = backgroundIn(image, area);
    const QRect inside = area.intersected(image.rect());
    double strongest = 1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            strongest = std::max(strongest, wcagContrast(image.pixelColor(x, y), background));
        }
    }
    return strongest;
}

double edgeContrast(const QImage& image, QPoint from, QPoint to)
{
    const QColor outside = image.pixelColor(from);
    // One step per pixel of the longer axis, so the way has no gaps: (0,0) to (4,2) takes 4 steps.
    const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    double strongest = 1;
    for (int step = 0; step <= steps; ++step) {
        const double t = steps == 0 ? 0 : double(step) / steps;
        const QPoint at(static_cast<int>(std::lround(from.x() + (to.x() - from.x()) * t)),
                        static_cast<int>(std::lround(from.y() + (to.y() - from.y()) * t)));
        if (image.rect().contains(at)) {
            strongest = std::max(strongest, wcagContrast(image.pixelColor(at), outside));
        }
    }
    return strongest;
}

} // namespace tavlen::test
