#pragma once

#include <QImage>
#include <QLabel>

#include <cstdlib>
#include <optional>

namespace tavlen::test {

// The lowest row of clear ink of a label's first glyph in the image of an ancestor (one image pixel a point): for
// a glyph without a descender (D, F, N, P) the row just above its baseline. Ink is a pixel far from the one left
// of the label's text on the same row.
inline std::optional<int> firstGlyphInkBottom(const QImage& image, const QLabel* label, const QWidget* ancestor)
{
    const QRect text = label->contentsRect().translated(label->mapTo(ancestor, QPoint(0, 0)));
    const QRect rows(text.left(), label->mapTo(ancestor, QPoint(0, 0)).y(), text.width(), label->height());
    const auto isInk = [&](int x, int y) {
        const QColor background = image.pixelColor(text.left() - 1, y);
        const QColor pixel = image.pixelColor(x, y);
        return std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green()) +
                   std::abs(pixel.blue() - background.blue()) >
               150;
    };
    const auto columnInk = [&](int x) {
        std::optional<int> bottom;
        for (int y = rows.top(); y <= rows.bottom(); ++y) {
            if (isInk(x, y)) {
                bottom = y;
            }
        }
        return bottom;
    };
    std::optional<int> bottom;
    for (int x = text.left(); x <= text.right(); ++x) {
        const std::optional<int> column = columnInk(x);
        if (!column) {
            if (bottom) {
                break; // past the first glyph
            }
            continue;
        }
        bottom = std::max(bottom.value_or(*column), *column);
    }
    return bottom;
}

} // namespace tavlen::test
