/*
 * Compares a line's outline, filled as a path, with the same line stroked by QPainter. Each case
 * is drawn both ways into equal transparent images, at one and at two pixels a point, and the two
 * are compared pixel by pixel through their alpha. The stroker serves as the reference, so both
 * drawings have to share width, miter limit and antialiasing.
 */
#include "ChartLineOutline.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tavlen::ui {
namespace {

constexpr double width = 1.6;
constexpr double miterLimit = 5; // in widths from the bend, as QPen counts it

// The image is 60 by 60 points at either scale; the device pixel ratio lets the painter take the
// same coordinates for both. A new QImage holds undefined pixels, so it has to be filled before it
// is drawn on.
QImage blank(double pixelRatio)
{
    QImage image(QSize(60, 60) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    return image;
}

// Needs at least one point, since the path starts at the first.
QImage stroked(const std::vector<QPointF>& points, double pixelRatio)
{
    QImage image = blank(pixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        path.lineTo(points[i]);
    }
    // Flat caps and miter joins have to be set here, as QPen's defaults are square caps and bevel
    // joins.
    QPen pen(Qt::black, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(miterLimit);
    painter.strokePath(path, pen);
    return image;
}

QImage outlined(const std::vector<QPointF>& points, double pixelRatio)
{
    QImage image = blank(pixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The outline takes its miter limit in points, not in widths: 5 * 1.6 = 8.
    appendLineOutline(path, points.data(), points.size(), width, miterLimit * width);
    painter.fillPath(path, Qt::black);
    return image;
}

TEST(ChartLineOutlineTest, coversWhatStrokingWithFlatCapsAndMiterJoinsCovers)
{
    struct Case
    {
        const char* name;
        std::vector<QPointF> points;
    };

    // The miter's tip lies half a width divided by the sine of half the angle from the bend. For
    // the kept spike that is 0.8 / 0.243, about 3.3 points, below the limit of 8; for the cut one
    // it is 0.8 / 0.05, about 16.
    const Case cases[] = {
        {"a level line", {{5, 30}, {55, 30}}},
        {"a right angle", {{5, 40}, {30, 40}, {30, 10}}},
        {"a turn the other way", {{5, 10}, {30, 10}, {30, 40}}},
        {"a spike whose miter is kept", {{20, 50}, {30, 10}, {40, 50}}},
        {"a spike whose miter is cut to a bevel", {{28, 50}, {30, 10}, {32, 50}}},
        {"a line that turns back on itself", {{10, 30}, {40, 30}, {20, 30}}},
        {"points repeated", {{10, 30}, {10, 30}, {30, 20}, {30, 20}, {50, 35}}},
        {"a zigzag inside a pixel column", {{30.1, 20}, {30.2, 45}, {30.3, 12}, {30.4, 38}, {30.45, 30}}},
        {"gentle bends", {{5, 30}, {15, 28}, {25, 29}, {35, 25}, {45, 27}, {55, 20}}},
    };
    for (const Case& c : cases) {
        for (const double pixelRatio : {1.0, 2.0}) {
            SCOPED_TRACE(c.name + std::string(" at scale ") + std::to_string(pixelRatio));
            const QImage expected = stroked(c.points, pixelRatio);
            const QImage actual = outlined(c.points, pixelRatio);
            int largest = 0;
            int painted = 0;
            for (int y = 0; y < expected.height(); ++y) {
                for (int x = 0; x < expected.width(); ++x) {
                    const int a = qAlpha(expected.pixel(x, y));
                    largest = std::max(largest, std::abs(a - qAlpha(actual.pixel(x, y))));
                    painted += a > 0 ? 1 : 0;
                }
            }
            // Two empty images would also agree, so the reference must have painted something.
            EXPECT_GT(painted, 0);
            // Where two pieces overlap on an edge pixel, their coverage adds up as the stroker's own outline's does.
            EXPECT_LE(largest, 24);
        }
    }
}

} // namespace
} // namespace tavlen::ui
