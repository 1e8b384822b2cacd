#include "ChartLineOutline.h"

#include <cmath>
#include <initializer_list>

namespace tavlen::ui {

namespace {

double cross(QPointF a, QPointF b)
{
    return a.x() * b.y() - a.y() * b.x();
}

// A polygon of three or four corners, added counter-clockwise (as y grows downwards: with a positive signed area).
void addPolygon(QPainterPath& path, std::initializer_list<QPointF> corners)
{
    const QPointF* first = corners.begin();
    double area = 0;
    for (const QPointF* at = first; at != corners.end(); ++at) {
        const QPointF* next = at + 1 == corners.end() ? first : at + 1;
        area += cross(*at, *next);
    }
    if (area == 0) {
        return;
    }
    if (area > 0) {
        path.moveTo(*first);
        for (const QPointF* at = first + 1; at != corners.end(); ++at) {
            path.lineTo(*at);
        }
    } else {
        const QPointF* last = corners.end() - 1;
        path.moveTo(*last);
        for (const QPointF* at = last; at-- != first;) {
            path.lineTo(*at);
        }
    }
    path.closeSubpath();
}

double dot(QPointF a, QPointF b)
{
    return a.x() * b.x() + a.y() * b.y();
}

// The outer corner of a bend at a point from a piece of unit direction d1 and half-width normal n1 to one of d2 and n2:
// out to the miter point, or cut across the bisector at maxMiter from the bend where the miter reaches further (as
// Qt's miter join cuts it). A line that turns straight back has its miter straight ahead.
void addBend(QPainterPath& path, QPointF bend, QPointF d1, QPointF n1, QPointF d2, QPointF n2, double maxMiter)
{
    const double turn = cross(d1, d2);
    if (turn == 0 && dot(d1, d2) > 0) {
        return; // straight on
    }
    // The outer side of the bend is the one the path turns away from.
    const double sign = turn > 0 ? -1 : 1;
    const QPointF before = bend + sign * n1;
    const QPointF after = bend + sign * n2;
    const QPointF outwards = sign * (n1 + n2);
    const double spread = std::hypot(outwards.x(), outwards.y());
    const QPointF bisector = spread > 0 ? outwards / spread : d1;
    const double half2 = dot(n1, n1);
    // The miter point lies on the bisector, half² / (half · cos(half the bend)) = 2 half² / spread from the bend.
    if (spread > 0 && 2 * half2 / spread <= maxMiter) {
        addPolygon(path, {bend, before, bend + outwards * (2 * half2 / (spread * spread)), after});
        return;
    }
    // Where each outer edge, running on along its piece, reaches maxMiter along the bisector.
    const QPointF cutBefore = before + d1 * ((maxMiter - dot(before - bend, bisector)) / dot(d1, bisector));
    const QPointF cutAfter = after - d2 * ((maxMiter - dot(after - bend, bisector)) / -dot(d2, bisector));
    addPolygon(path, {bend, before, cutBefore, cutAfter, after});
    if (turn == 0) {
        // Turning straight back, both sides of the line are outer sides, and Qt adds the miter for each.
        addPolygon(path, {bend, before, cutBefore, cutAfter, after});
    }
}

} // namespace

void appendLineOutline(QPainterPath& path, const QPointF* points, std::size_t count, double width, double maxMiter)
{
    path.setFillRule(Qt::WindingFill); // pieces overlap at every bend
    const double half = width / 2;
    bool hasPiece = false;
    QPointF direction; // of the last piece, of unit length
    QPointF normal;    // of the last piece, of half the width
    for (std::size_t i = 1; i < count; ++i) {
        const QPointF to = points[i];
        const QPointF start = points[i - 1]; // a piece of no length before it ends where it starts
        const QPointF along = to - start;
        const double length = std::hypot(along.x(), along.y());
        if (!(length > 0)) {
            continue;
        }
        const QPointF unit = along / length;
        const QPointF side(-unit.y() * half, unit.x() * half);
        if (hasPiece) {
            addBend(path, start, direction, normal, unit, side, maxMiter);
        }
        addPolygon(path, {start + side, to + side, to - side, start - side});
        direction = unit;
        normal = side;
        hasPiece = true;
    }
}

} // namespace tavlen::ui
