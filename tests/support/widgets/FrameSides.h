#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace tavlen::test {

// The sides of a window's frame that do not show in its grabbed image, in device pixels: "left", "right", "top",
// "bottom", each with the first place along it where none of its outermost `depth` device pixels is darker than the
// background the frame is drawn over. Empty when all four show along their whole length.
QString missingFrameSides(const QImage& image, const QColor& background, int depth);

} // namespace tavlen::test
