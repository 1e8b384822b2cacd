#pragma once

#include <QPainterPath>
#include <QPointF>

#include <cstddef>

namespace tavlen::ui {

// Adds to the path what stroking a polyline with flat caps and miter joins covers: a quad along each piece and, at
// each bend, the outer corner out to the miter point (a bevel where the miter would reach further than maxMiter from
// the bend), all turned the same way round, so filling the path with the winding rule paints the stroke. Qt's
// stroker gives the same outline but weighs every bend with two arc tangents, which for tens of thousands of short
// segments is most of the time their lines take. Pieces of no length are skipped.
void appendLineOutline(QPainterPath& path, const QPointF* points, std::size_t count, double width, double maxMiter);

} // namespace tavlen::ui
