#include "ChartNumberLaneMarks.h"

#include "KitColors.h"
#include "WritableImage.h"

#include <QLineF>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

#include <array>
#include <cmath>
#include <optional>

namespace tavlen::ui {

namespace {

constexpr double dotDiameter = 4.2; // a disc of 14 square points
constexpr double lineWidth = 1.6;
constexpr double dashOn = 5; // points
constexpr double dashOff = 4;
// Qt measures the limit from the join point in pen widths; a miter up to 10 line widths long (from the inner corner
// to the tip) reaches 5 of them from the join point. Sharp spikes keep their points.
constexpr double miterLimit = 5;
// Measured on a lane of 20,000 short segments: these sizes weigh the cost of a call against the rasteriser's walks
// along its rows (see PathBatches and fillArea).
constexpr int elementsPerStroke = 32;
constexpr double areaStripWidth = 16; // device pixels

// A path built point by point: the first point after a restart begins a new subpath.
class Polyline
{
public:
    explicit Polyline(QPainterPath& path)
        : m_path(&path)
    {}

    void extend(QPointF point)
    {
        if (m_started) {
            m_path->lineTo(point);
        } else {
            m_path->moveTo(point);
            m_started = true;
        }
    }

private:
    QPainterPath* m_path;
    bool m_started = false;
};

// Collects the points of one device pixel column and hands on its first, lowest, highest and last in order to the
// line, and its highest across the column to the top of the area; either may be left out.
class ColumnReducer
{
public:
    ColumnReducer(std::vector<QPointF>* line, std::vector<QPointF>* top)
        : m_line(line)
        , m_top(top)
    {}

    void add(QPointF point, std::int64_t column)
    {
        if (m_count > 0 && column != m_column) {
            flush();
        }
        if (m_count == 0) {
            m_column = column;
            m_first = m_lowest = m_highest = m_last = point;
            m_lowestIndex = m_highestIndex = 0;
        } else {
            // Screen y grows downwards: the lowest value has the largest y.
            if (point.y() > m_lowest.y()) {
                m_lowest = point;
                m_lowestIndex = m_count;
            }
            if (point.y() < m_highest.y()) {
                m_highest = point;
                m_highestIndex = m_count;
            }
            m_last = point;
        }
        ++m_count;
    }

    void flush()
    {
        if (m_count == 0) {
            return;
        }
        if (m_line) {
            std::int64_t emitted = -1;
            // Each kept point once, though it may be first, extreme and last at the same time.
            const auto keep = [&](QPointF point, std::int64_t index) {
                if (index > emitted) {
                    emitted = index;
                    m_line->push_back(point);
                }
            };
            keep(m_first, 0);
            if (m_lowestIndex < m_highestIndex) {
                keep(m_lowest, m_lowestIndex);
                keep(m_highest, m_highestIndex);
            } else {
                keep(m_highest, m_highestIndex);
                keep(m_lowest, m_lowestIndex);
            }
            keep(m_last, m_count - 1);
        }
        if (m_top) {
            m_top->emplace_back(m_first.x(), m_highest.y());
            if (m_count > 1) {
                m_top->emplace_back(m_last.x(), m_highest.y());
            }
        }
        m_count = 0;
    }

private:
    std::vector<QPointF>* m_line;
    std::vector<QPointF>* m_top;
    std::int64_t m_column = 0;
    std::int64_t m_count = 0;
    QPointF m_first, m_lowest, m_highest, m_last;
    std::int64_t m_lowestIndex = 0;
    std::int64_t m_highestIndex = 0;
};

// Subpaths gathered into paths of a few dozen elements, each path then stroked in one call: a call per segment costs
// more than its few pixels, and in a path of many segments drawn over the same rows (short ones, over the whole
// range) Qt's antialiasing rasteriser walks a list of the crossings so far in a row for each new one.
class PathBatches
{
public:
    // The path the next subpath goes into.
    QPainterPath& next()
    {
        if (m_paths.empty() || m_paths.back().elementCount() >= elementsPerStroke) {
            m_paths.emplace_back();
        }
        return m_paths.back();
    }

    // A line through the points, split over paths where they fill up: each piece starts where the last one ended.
    // It is split only where it runs on up or down, so no peak or trough loses its miter.
    void addLine(const std::vector<QPointF>& points)
    {
        if (points.size() < 2) {
            return;
        }
        QPainterPath* path = &next();
        path->moveTo(points.front());
        path->lineTo(points[1]);
        for (std::size_t index = 2; index < points.size(); ++index) {
            const QPointF at = points[index - 1];
            if (path->elementCount() >= elementsPerStroke &&
                (points[index - 2].y() - at.y()) * (points[index].y() - at.y()) < 0) {
                path = &next();
                path->moveTo(at);
            }
            path->lineTo(points[index]);
        }
    }

    const std::vector<QPainterPath>& paths() const { return m_paths; }

private:
    std::vector<QPainterPath> m_paths;
};

double lengthOf(const std::vector<QPointF>& line)
{
    double length = 0;
    for (std::size_t index = 1; index < line.size(); ++index) {
        length += QLineF(line[index - 1], line[index]).length();
    }
    return length;
}

// The y of a top at x, on its piece from the point at index on.
double topAt(const std::vector<QPointF>& top, std::size_t index, double x)
{
    if (index + 1 >= top.size() || !(top[index + 1].x() > top[index].x())) {
        return top[index].y();
    }
    const QPointF from = top[index];
    const QPointF to = top[index + 1];
    return from.y() + (to.y() - from.y()) * (x - from.x()) / (to.x() - from.x());
}

// The area under a top (in device pixels, by x), from its first point to its last down to the baseline, filled in
// strips a few device pixels wide between left and right, on a painter that draws in device pixels. Qt's
// antialiasing rasteriser keeps a row's crossings in a list it walks for each new one, so one area along a long
// jagged top costs the square of its crossings per row; and a sliver per segment walks the plot's height for each.
// The strips meet on whole device pixels, so each pixel is covered by one of them alone, as by the whole area.
void fillArea(QPainter& painter, const std::vector<QPointF>& top, double baseline, double left, double right)
{
    if (top.size() < 2) {
        return;
    }
    const double last = std::min(top.back().x(), right);
    double from = std::max(top.front().x(), left);
    std::size_t index = 0; // the last point at or before from
    QPolygonF strip;
    while (from < last) {
        const double to = std::min(last, (std::floor(from / areaStripWidth) + 1) * areaStripWidth);
        while (index + 1 < top.size() && top[index + 1].x() <= from) {
            ++index;
        }
        strip.clear();
        strip << QPointF(from, topAt(top, index, from));
        std::size_t next = index + 1;
        for (; next < top.size() && top[next].x() < to; ++next) {
            strip << top[next];
        }
        strip << QPointF(to, topAt(top, next - 1, to)) << QPointF(to, baseline) << QPointF(from, baseline);
        painter.drawPolygon(strip);
        from = to;
    }
}

// The dot drawn once per quarter device pixel offset and copied to each reading: the same pixels as filling a
// disc at each, at a small part of the cost.
class DotSprites
{
public:
    DotSprites(const QColor& colour, double pixelRatio)
        : m_colour(colour)
        , m_pixelRatio(pixelRatio)
        , m_side(static_cast<int>(std::ceil(dotDiameter * pixelRatio)) + 2)
    {}

    // At a centre in device pixels, on a painter without a world transform.
    void paint(QPainter& painter, QPointF centre)
    {
        const double left = centre.x() - m_side / 2.0;
        const double top = centre.y() - m_side / 2.0;
        const double wholeLeft = std::floor(left);
        const double wholeTop = std::floor(top);
        const int column = std::min(static_cast<int>((left - wholeLeft) * steps), steps - 1);
        const int row = std::min(static_cast<int>((top - wholeTop) * steps), steps - 1);
        QImage& sprite = m_sprites[static_cast<std::size_t>(row * steps + column)];
        if (sprite.isNull()) {
            sprite = QImage(m_side, m_side, QImage::Format_ARGB32_Premultiplied);
            sprite.fill(Qt::transparent);
            QPainter dot(&sprite);
            dot.setRenderHint(QPainter::Antialiasing);
            dot.setPen(Qt::NoPen);
            dot.setBrush(m_colour);
            const double radius = dotDiameter * m_pixelRatio / 2;
            const QPointF at(m_side / 2.0 + (column + 0.5) / steps, m_side / 2.0 + (row + 0.5) / steps);
            dot.drawEllipse(at, radius, radius);
            dot.end();
            // Copied pixel for pixel onto the device.
            sprite.setDevicePixelRatio(m_pixelRatio);
        }
        painter.drawImage(QPointF(wholeLeft, wholeTop) / m_pixelRatio, sprite);
    }

private:
    static constexpr int steps = 4;
    QColor m_colour;
    double m_pixelRatio;
    int m_side;
    std::array<QImage, steps * steps> m_sprites;
};

} // namespace

double ChartNumberLaneGeometry::y(double value) const
{
    const double span = domain.upper - domain.lower;
    if (!(span > 0)) {
        return plot.center().y();
    }
    return plot.bottom() - (value - domain.lower) / span * plot.height();
}

QPointF ChartNumberLaneGeometry::at(std::int64_t milliseconds, double value) const
{
    return {scale.position(milliseconds).value_or(plot.left()), y(value)};
}

ChartLaneOutlines
numberLaneOutlines(const ChartNumbers& points, const ChartNumberLaneGeometry& geometry, double pixelRatio)
{
    ChartLaneOutlines outlines;
    std::vector<QPointF> line;
    std::vector<QPointF> top;
    ColumnReducer reducer(&line, &top);
    for (std::size_t index = 0; index < points.size(); ++index) {
        const QPointF at = geometry.at(points.timeAt(index), points.valueAt(index));
        reducer.add(at, static_cast<std::int64_t>(std::floor(at.x() * pixelRatio)));
    }
    reducer.flush();
    Polyline linePath(outlines.line);
    for (const QPointF point : line) {
        linePath.extend(point);
    }
    Polyline topLine(outlines.top);
    for (const QPointF point : top) {
        topLine.extend(point);
    }
    return outlines;
}

void paintNumberLaneMarks(QPainter& painter,
                          const ChartNumberLaneGeometry& geometry,
                          const std::vector<ChartNumericSegment>& segments,
                          const std::vector<ChartReading>& points,
                          const QColor& accent)
{
    const double pixelRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform toDevice = painter.transform() * QTransform::fromScale(pixelRatio, pixelRatio);
    painter.save();
    painter.setClipRect(geometry.plot, Qt::IntersectClip);

    // The areas are filled in device pixels, so that their strips meet on whole pixels.
    const QRectF devicePlot = toDevice.mapRect(geometry.plot);
    const double baseline = toDevice.map(QPointF(0, geometry.y(geometry.domain.lower))).y();
    QLinearGradient shade(devicePlot.topLeft(), devicePlot.bottomLeft());
    shade.setColorAt(0, withOpacity(accent, 0.22));
    shade.setColorAt(1, withOpacity(accent, 0));
    const QTransform logical = painter.transform();
    painter.resetTransform();
    painter.scale(1 / pixelRatio, 1 / pixelRatio);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    // A run of segments, each starting where the last one ended, is shaded as one area under their joined top: the
    // abutting slivers of short segments filled apart would leave faint seams. Segments narrower than a device pixel
    // that their pen draws whole (solid, or dashed but shorter than the first dash) are stroked as one line through
    // them in turn: their many short subpaths, each with its own two ends, cost more to stroke and fill than the
    // pixels they add. Any other segment stays a subpath of its own, so its ends and dashes are drawn as on their
    // own.
    std::array<PathBatches, 3> lines; // solid, dashed, joined
    std::vector<QPointF> top;
    ColumnReducer shadeReducer(nullptr, &top);
    const auto shadeRun = [&] {
        shadeReducer.flush();
        for (QPointF& point : top) {
            point = toDevice.map(point);
        }
        fillArea(painter, top, baseline, std::floor(devicePlot.left()), std::ceil(devicePlot.right()));
        top.clear();
    };
    std::vector<QPointF> joined;
    const auto endJoined = [&] {
        lines[2].addLine(joined);
        joined.clear();
    };
    std::vector<QPointF> line;
    std::optional<QPointF> runEnd;
    for (const ChartNumericSegment& segment : segments) {
        const ChartNumbers& readings = segment.points;
        if (readings.size() < 2) {
            continue;
        }
        QPointF at = geometry.at(readings.timeAt(0), readings.valueAt(0));
        const bool continues = runEnd == at;
        if (!continues) {
            shadeRun();
        }
        line.clear();
        ColumnReducer lineReducer(&line, nullptr);
        for (std::size_t index = 0;;) {
            const auto column = static_cast<std::int64_t>(std::floor(at.x() * pixelRatio));
            lineReducer.add(at, column);
            if (index > 0 || !continues) {
                shadeReducer.add(at, column);
            }
            if (++index == readings.size()) {
                break;
            }
            at = geometry.at(readings.timeAt(index), readings.valueAt(index));
        }
        lineReducer.flush();
        runEnd = at;
        const bool narrow = (line.back().x() - line.front().x()) * pixelRatio < 1;
        if (narrow && (!segment.interrupted || lengthOf(line) < dashOn)) {
            // Apart, the segments meeting at a peak or a trough end there flat; joined, a miter would reach past.
            const bool joins = !joined.empty() && joined.back() == line.front() &&
                               (joined[joined.size() - 2].y() - line[0].y()) * (line[1].y() - line[0].y()) <= 0;
            if (!joins) {
                endJoined();
            }
            joined.insert(joined.end(), line.begin() + (joined.empty() ? 0 : 1), line.end());
        } else {
            endJoined();
            Polyline subpath(lines[segment.interrupted ? 1 : 0].next());
            for (const QPointF point : line) {
                subpath.extend(point);
            }
        }
    }
    endJoined();
    shadeRun();

    painter.setTransform(logical);
    painter.setBrush(Qt::NoBrush);
    QPen solid(accent, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    solid.setMiterLimit(miterLimit);
    QPen dashed = solid;
    dashed.setDashPattern({dashOn / lineWidth, dashOff / lineWidth});
    for (const QPainterPath& path : lines[0].paths()) {
        painter.strokePath(path, solid);
    }
    for (const QPainterPath& path : lines[2].paths()) {
        painter.strokePath(path, solid);
    }
    for (const QPainterPath& path : lines[1].paths()) {
        painter.strokePath(path, dashed);
    }
    painter.restore();

    DotSprites sprites(accent, pixelRatio);
    painter.save();
    painter.resetTransform();
    for (const ChartReading& reading : points) {
        sprites.paint(painter, toDevice.map(geometry.at(reading.timeMilliseconds, reading.value.number())));
    }
    painter.restore();
}

QRectF numberLaneMarksRect(const QRectF& plot)
{
    constexpr double margin = dotDiameter / 2 + 1;
    return plot.adjusted(-margin, -margin, margin, margin);
}

namespace {

QRect devicePixelsOf(const QRectF& rect, double pixelRatio)
{
    return QRectF(rect.topLeft() * pixelRatio, rect.bottomRight() * pixelRatio).toAlignedRect();
}

} // namespace

QPointF ChartNumberMarksImage::origin() const
{
    return QPointF(devicePixelsOf(numberLaneMarksRect(key.plot), key.pixelRatio).topLeft()) / key.pixelRatio;
}

ChartNumberMarksImage drawNumberLaneMarks(const ChartNumberMarksKey& key,
                                          const ChartNumberLaneGeometry& geometry,
                                          const std::vector<ChartNumericSegment>& segments,
                                          const std::vector<ChartReading>& points)
{
    ChartNumberMarksImage marks{key,
                                makeWritableImage(devicePixelsOf(numberLaneMarksRect(key.plot), key.pixelRatio).size(),
                                                  QImage::Format_ARGB32_Premultiplied)};
    marks.image.setDevicePixelRatio(key.pixelRatio);
    marks.image.fill(Qt::transparent);
    QPainter painter(&marks.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-marks.origin());
    paintNumberLaneMarks(painter, geometry, segments, points, QColor::fromRgba(key.accent));
    return marks;
}

} // namespace tavlen::ui
