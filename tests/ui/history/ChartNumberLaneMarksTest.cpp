#include "ChartNumberLaneMarks.h"

#include "ChartNumberLaneModel.h"
#include "ChartUiTestValues.h"
#include "KitColors.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tavlen::ui {
namespace {

using test::numberAt;

// A 100-point square plot over the window [0, 100) and the values 0 ... 100: a value v lies at y = 100 - v.
ChartNumberLaneGeometry plotOfHundred()
{
    const QRectF plot(0, 0, 100, 100);
    return {{{0, 100}, plot.left(), plot.width()}, plot, {0, 100}};
}

std::vector<QPointF> verticesOf(const QPainterPath& path)
{
    std::vector<QPointF> vertices;
    for (int i = 0; i < path.elementCount(); ++i) {
        vertices.emplace_back(path.elementAt(i).x, path.elementAt(i).y);
    }
    return vertices;
}

TEST(ChartNumberLaneMarksTest, aColumnKeepsFirstLowestHighestAndLastOnTheLineAndItsHighestOnTheTop)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::int64_t, double>> readings; // time (a tenth of a point each), value
        double pixelRatio;
        std::vector<QPointF> line;
        std::vector<QPointF> top;
    };

    const std::vector<Case> cases{
        {"a column each: unchanged",
         {{5, 10}, {15, 20}, {25, 30}},
         1,
         {{0.5, 90}, {1.5, 80}, {2.5, 70}},
         {{0.5, 90}, {1.5, 80}, {2.5, 70}}},
        {"one column: first, highest, lowest, last in their order",
         {{0, 50}, {1, 90}, {2, 60}, {3, 10}, {4, 40}},
         1,
         {{0, 50}, {0.1, 10}, {0.3, 90}, {0.4, 60}},
         {{0, 10}, {0.4, 10}}},
        {"an extreme that is also first or last is kept once",
         {{0, 10}, {5, 50}, {9, 90}},
         1,
         {{0, 90}, {0.9, 10}},
         {{0, 10}, {0.9, 10}}},
        {"a column of one reading between wider ones",
         {{0, 10}, {5, 20}, {12, 30}, {25, 40}, {27, 40}},
         1,
         {{0, 90}, {0.5, 80}, {1.2, 70}, {2.5, 60}, {2.7, 60}},
         {{0, 80}, {0.5, 80}, {1.2, 70}, {2.5, 60}, {2.7, 60}}},
        {"device scale 2 splits a point into two columns",
         {{0, 10}, {2, 30}, {4, 20}, {6, 40}, {8, 50}},
         2,
         {{0, 90}, {0.2, 70}, {0.4, 80}, {0.6, 60}, {0.8, 50}},
         {{0, 70}, {0.4, 70}, {0.6, 50}, {0.8, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ChartReading> readings;
        int check = 1;
        for (const auto& [time, value] : c.readings) {
            readings.push_back(numberAt(check++, time, value));
        }
        ChartNumberLaneGeometry geometry = plotOfHundred();
        geometry.scale.window = {0, 1000}; // a millisecond is a tenth of a point
        const ChartLaneOutlines outlines = numberLaneOutlines(ChartNumbers(readings), geometry, c.pixelRatio);
        for (const auto& [path, expected] : {std::pair(outlines.line, c.line), std::pair(outlines.top, c.top)}) {
            const std::vector<QPointF> vertices = verticesOf(path);
            ASSERT_EQ(vertices.size(), expected.size());
            for (std::size_t i = 0; i < vertices.size(); ++i) {
                EXPECT_NEAR(vertices[i].x(), expected[i].x(), 1e-9) << i;
                EXPECT_NEAR(vertices[i].y(), expected[i].y(), 1e-9) << i;
            }
        }
    }
}

// The pixels painted in a and the pixels painted in only one of a and b.
std::pair<int, int> paintedAndDiffering(const QImage& a, const QImage& b)
{
    int painted = 0;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const bool inA = qAlpha(a.pixel(x, y)) != 0;
            painted += inA ? 1 : 0;
            differing += inA != (qAlpha(b.pixel(x, y)) != 0) ? 1 : 0;
        }
    }
    return {painted, differing};
}

TEST(ChartNumberLaneMarksTest, denseReadingsCoverTheSamePixelsAsTheirFullLine)
{
    // 4,000 readings over 100 points, a zigzag within each column: the reduced line paints the pixels of the full
    // line but for a few at the edges of a column.
    std::vector<ChartReading> readings;
    for (int i = 0; i < 4000; ++i) {
        readings.push_back(numberAt(i + 1, i / 4, 40 + (i * 37) % 23));
    }
    ChartNumberLaneGeometry geometry = plotOfHundred();
    geometry.scale.window = {0, 1000};
    const auto strokeOf = [](const QPainterPath& path) {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.strokePath(path, QPen(Qt::black, 1.6, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
        return image;
    };
    QPainterPath full;
    for (const ChartReading& reading : readings) {
        const QPointF at = geometry.at(reading.timeMilliseconds, reading.value.number());
        full.elementCount() == 0 ? full.moveTo(at) : full.lineTo(at);
    }
    const QPainterPath reduced = numberLaneOutlines(ChartNumbers(readings), geometry, 1).line;
    EXPECT_LT(reduced.elementCount(), 4 * 101);
    const auto [painted, differing] = paintedAndDiffering(strokeOf(full), strokeOf(reduced));
    EXPECT_GT(painted, 1000);
    EXPECT_LT(differing, painted / 50);
}

TEST(ChartNumberLaneMarksTest, marksAreTheLinesReadingsThenTheDots)
{
    const std::vector<ChartNumericSegment> segments{
        {0, ChartNumbers({numberAt(1, 10, 5), numberAt(2, 20, 6)}), false},
        {1, ChartNumbers({numberAt(3, 30, 7)}), false}, // one reading: a dot, no line
        {2, ChartNumbers({numberAt(4, 40, 8), numberAt(5, 50, 9), numberAt(6, 60, 1)}), true},
    };
    const std::vector<ChartReading> dots{numberAt(1, 10, 5), numberAt(3, 30, 7)};
    EXPECT_EQ(numberLaneMarkCount(segments, dots), 7u);
    const std::vector<std::optional<ChartNumberMark>> expected{ChartNumberMark{10, 5, false},
                                                               ChartNumberMark{20, 6, false},
                                                               ChartNumberMark{40, 8, false},
                                                               ChartNumberMark{50, 9, false},
                                                               ChartNumberMark{60, 1, false},
                                                               ChartNumberMark{10, 5, true},
                                                               ChartNumberMark{30, 7, true},
                                                               std::nullopt};
    for (std::size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(numberLaneMark(segments, dots, index), expected[index]);
    }
    EXPECT_EQ(numberLaneMarkCount({}, {}), 0u);
    EXPECT_EQ(numberLaneMark({}, {}, 0), std::nullopt);
}

// The opacity of the marks at a point of the lane; nothing outside the image.
int alphaAt(const ChartNumberMarksImage& marks, QPointF point)
{
    const QPoint pixel = ((point - marks.origin()) * marks.key.pixelRatio).toPoint();
    return marks.image.rect().contains(pixel) ? qAlpha(marks.image.pixel(pixel)) : 0;
}

ChartNumberMarksImage marksOf(const ChartNumberLaneGeometry& geometry,
                              const std::vector<ChartNumericSegment>& segments,
                              const std::vector<ChartReading>& dots)
{
    return drawNumberLaneMarks({1, std::nullopt, geometry.plot, 1, qRgb(0, 0, 255)}, geometry, segments, dots);
}

TEST(ChartNumberLaneMarksTest, aSharpSpikeKeepsItsPoint)
{
    // A 200-point square over the window [0, 200) and the values 0 ... 200: a value v lies at y = 200 - v. The spike
    // rises 89 points over 10 on each side, to a peak at (100, 101); its miter, 9 line widths long, reaches 7.2
    // points above the peak.
    const QRectF plot(0, 0, 200, 200);
    const ChartNumberLaneGeometry geometry{{{0, 200}, plot.left(), plot.width()}, plot, {0, 200}};
    const std::vector<ChartNumericSegment> spike{
        {0, ChartNumbers({numberAt(1, 90, 10), numberAt(2, 100, 99), numberAt(3, 110, 10)}), false}};
    const ChartNumberMarksImage marks = marksOf(geometry, spike, {});
    int top = 200;
    for (int y = 200; y-- > 80;) {
        for (double x = 98.5; x <= 101.5; ++x) {
            if (alphaAt(marks, {x, y + 0.5}) > 0) {
                top = y;
            }
        }
    }
    EXPECT_LE(top, 95) << "the point is cut off at " << 101 - top << " points above the peak";
    EXPECT_GE(top, 92);
}

TEST(ChartNumberLaneMarksTest, aDotOnThePlotsEdgeIsDrawnWhole)
{
    // A first check: its one reading lies at the window's start, on the plot's left edge.
    const ChartNumberLaneGeometry geometry = plotOfHundred();
    const ChartReading first = numberAt(1, 0, 50);
    const ChartNumberMarksImage marks = marksOf(geometry, {{0, ChartNumbers({first}), false}}, {first});
    EXPECT_GT(alphaAt(marks, {0.5, 50}), 200);
    EXPECT_GT(alphaAt(marks, {-1.5, 50}), 100); // left of the edge too
    EXPECT_EQ(alphaAt(marks, {-4, 50}), 0);

    // Lines and areas still end at the plot's edges.
    const std::vector<ChartNumericSegment> across{
        {0, ChartNumbers({numberAt(1, -50, 50), numberAt(2, 150, 50)}), false}};
    const ChartNumberMarksImage line = marksOf(geometry, across, {});
    EXPECT_GT(alphaAt(line, {0.5, 50}), 0);
    EXPECT_EQ(alphaAt(line, {-1.5, 50}), 0);
    EXPECT_EQ(alphaAt(line, {101.5, 50}), 0);
}

// The marks of the segments as they were drawn a segment at a time, each one's area filled and its line stroked on
// its own, into an image like the one drawn for the key.
QImage segmentBySegment(const ChartNumberMarksImage& like,
                        const ChartNumberLaneGeometry& geometry,
                        const std::vector<ChartNumericSegment>& segments)
{
    const QColor accent = QColor::fromRgba(like.key.accent);
    QImage image(like.image.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(like.key.pixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-like.origin());
    painter.setClipRect(geometry.plot);
    const double baseline = geometry.y(geometry.domain.lower);
    QLinearGradient shade(geometry.plot.topLeft(), geometry.plot.bottomLeft());
    shade.setColorAt(0, withOpacity(accent, 0.22));
    shade.setColorAt(1, withOpacity(accent, 0));
    QPen solid(accent, 1.6, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    solid.setMiterLimit(5);
    QPen dashed = solid;
    dashed.setDashPattern({5 / 1.6, 4 / 1.6});
    for (const ChartNumericSegment& segment : segments) {
        ChartLaneOutlines outlines = numberLaneOutlines(segment.points, geometry, like.key.pixelRatio);
        QPainterPath& area = outlines.top;
        area.lineTo(area.currentPosition().x(), baseline);
        area.lineTo(area.elementAt(0).x, baseline);
        area.closeSubpath();
        painter.fillPath(area, shade);
        painter.strokePath(outlines.line, segment.interrupted ? dashed : solid);
    }
    return image;
}

// How far apart two images are: the largest difference of a channel over the pixels that pass the filter, and the
// mean of the pixels' largest differences over all pixels, and the share of all pixels that differ by more than 16.
struct ImageDifference
{
    int largest = 0;
    double mean = 0;
    double far = 0;
};

template <typename Filter> ImageDifference differenceOf(const QImage& a, const QImage& b, Filter counts)
{
    ImageDifference difference;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int largest = std::max({std::abs(qRed(p) - qRed(q)),
                                          std::abs(qGreen(p) - qGreen(q)),
                                          std::abs(qBlue(p) - qBlue(q)),
                                          std::abs(qAlpha(p) - qAlpha(q))});
            sum += largest;
            difference.far += largest > 16 ? 1 : 0;
            if (counts(x, y)) {
                difference.largest = std::max(difference.largest, largest);
            }
        }
    }
    const double pixels = static_cast<double>(a.width()) * a.height();
    difference.mean = sum / pixels;
    difference.far /= pixels;
    return difference;
}

// A 300-point wide plot over the window [0, 3000) and the values 0 ... 100: a value v lies at y = 100 - v.
ChartNumberLaneGeometry widePlot()
{
    const QRectF plot(0, 0, 300, 100);
    return {{{0, 3000}, plot.left(), plot.width()}, plot, {0, 100}};
}

// Solid segments of five readings and dashed ones of two in turn, each starting where the last one ended: a reading
// every step milliseconds from the window's start on, their values a saw of teeth so many readings long with a
// jitter on it.
std::vector<ChartNumericSegment> segmentsInTurn(double step, int tooth, int count)
{
    std::vector<ChartNumericSegment> segments;
    std::vector<ChartReading> solid;
    int check = 1;
    const auto reading = [&] {
        const int at = check;
        return numberAt(check++, std::llround(at * step), 10 + (at % tooth) * 75.0 / tooth + (at * 7) % 5);
    };
    ChartReading last = reading();
    for (int i = 0; i < count; ++i) {
        std::vector<ChartReading> points{last};
        const int more = i % 2 == 0 ? 4 : 1;
        for (int k = 0; k < more; ++k) {
            points.push_back(reading());
        }
        last = points.back();
        segments.push_back({i, ChartNumbers(points), i % 2 == 1});
    }
    return segments;
}

TEST(ChartNumberLaneMarksTest, manySegmentsLookAsDrawnOneByOne)
{
    struct Case
    {
        const char* name;
        double step; // milliseconds between readings: a tenth of a point each
        int tooth;   // readings
        int count;   // segments
        double pixelRatio;
        int largest; // the largest channel difference allowed away from the segments' ends
        double mean; // the mean difference allowed
        double far;  // the share of pixels allowed to differ by more than 16
    };

    // Wide segments meet only at their ends, where the separately filled areas and stroked lines overlapped; short
    // ones overlap all along, their slivers and strokes blended into each other where now they are one area and
    // batches of lines.
    const std::vector<Case> cases{
        {"wide, scale 1", 73, 12, 40, 1, 2, 0.1, 0.002},
        {"wide, scale 2", 73, 12, 40, 2, 2, 0.1, 0.002},
        {"a reading in a few device pixels, scale 1", 6, 60, 300, 1, 255, 0.5, 0.005},
        {"a reading in a few device pixels, scale 2", 6, 60, 300, 2, 255, 0.5, 0.005},
        {"many readings in a device pixel, scale 1", 0.8, 150, 3000, 1, 255, 3, 0.05},
        {"many readings in a device pixel, scale 2", 0.8, 150, 3000, 2, 255, 3, 0.05},
    };
    const ChartNumberLaneGeometry geometry = widePlot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ChartNumericSegment> segments = segmentsInTurn(c.step, c.tooth, c.count);
        const ChartNumberMarksImage marks = drawNumberLaneMarks(
            {1, std::nullopt, geometry.plot, c.pixelRatio, qRgb(0, 90, 200)}, geometry, segments, {});
        const QImage reference = segmentBySegment(marks, geometry, segments);
        // The device columns of the segments' ends, and a few either side.
        std::vector<bool> nearEnd(static_cast<std::size_t>(marks.image.width()), false);
        for (const ChartNumericSegment& segment : segments) {
            const double x = (geometry.at(segment.points.timeAt(0), 0).x() - marks.origin().x()) * c.pixelRatio;
            for (int column = static_cast<int>(x - 3 * c.pixelRatio); column <= x + 3 * c.pixelRatio; ++column) {
                if (column >= 0 && column < marks.image.width()) {
                    nearEnd[static_cast<std::size_t>(column)] = true;
                }
            }
        }
        const ImageDifference difference =
            differenceOf(marks.image, reference, [&](int x, int) { return !nearEnd[static_cast<std::size_t>(x)]; });
        EXPECT_LE(difference.largest, c.largest);
        EXPECT_LE(difference.mean, c.mean);
        EXPECT_LE(difference.far, c.far);
        EXPECT_GT(paintedAndDiffering(reference, marks.image).first, marks.image.width() * marks.image.height() / 5);
    }
}

TEST(ChartNumberLaneMarksTest, eachDashedSegmentStartsItsOwnDashes)
{
    // Level dashed segments of 50 points, apart: a pattern of 5 points on and 4 off carried on from one to the next
    // would start the second in a gap. Each is stroked in one path with the others.
    const ChartNumberLaneGeometry geometry = widePlot();
    const std::vector<ChartNumericSegment> segments{
        {0, ChartNumbers({numberAt(1, 100, 50), numberAt(2, 600, 50)}), true},
        {1, ChartNumbers({numberAt(3, 700, 50), numberAt(4, 1200, 50)}), true},
        {2, ChartNumbers({numberAt(5, 1300, 50), numberAt(6, 1800, 50)}), true},
    };
    for (const double pixelRatio : {1.0, 2.0}) {
        SCOPED_TRACE(pixelRatio);
        const ChartNumberMarksImage marks =
            drawNumberLaneMarks({1, std::nullopt, geometry.plot, pixelRatio, qRgb(0, 90, 200)}, geometry, segments, {});
        for (const double start : {10.0, 70.0, 130.0}) {
            SCOPED_TRACE(start);
            EXPECT_GT(alphaAt(marks, {start + 1, 50}), 200);
            EXPECT_GT(alphaAt(marks, {start + 4, 50}), 200);
            EXPECT_LT(alphaAt(marks, {start + 6.5, 50}), 100);
            EXPECT_GT(alphaAt(marks, {start + 10, 50}), 200);
        }
        const QImage reference = segmentBySegment(marks, geometry, segments);
        EXPECT_LE(differenceOf(marks.image, reference, [](int, int) { return true; }).largest, 2);
    }
}

TEST(ChartNumberLaneMarksTest, aDashedSegmentNarrowerThanAPixelKeepsItsDashesAmongSolidOnes)
{
    // Readings a tenth of a point apart: a jump from 12 to 92 between two failures stands dashed between solid
    // segments, all of them narrower than a device pixel. Its dash of 5 points from 88 up ends at 83.
    const ChartNumberLaneGeometry geometry = widePlot();
    const std::vector<ChartNumericSegment> segments{
        {0, ChartNumbers({numberAt(1, 1000, 10), numberAt(2, 1001, 12)}), false},
        {1, ChartNumbers({numberAt(2, 1001, 12), numberAt(3, 1002, 92)}), true},
        {2, ChartNumbers({numberAt(3, 1002, 92), numberAt(4, 1003, 90)}), false},
    };
    for (const double pixelRatio : {1.0, 2.0}) {
        SCOPED_TRACE(pixelRatio);
        const ChartNumberMarksImage marks =
            drawNumberLaneMarks({1, std::nullopt, geometry.plot, pixelRatio, qRgb(0, 90, 200)}, geometry, segments, {});
        EXPECT_GT(alphaAt(marks, {100.15, 85.5}), 200);
        EXPECT_LT(alphaAt(marks, {100.15, 81}), 100);
        EXPECT_GT(alphaAt(marks, {100.15, 76.5}), 200);
    }
}

} // namespace
} // namespace tavlen::ui
