#pragma once

#include <QFont>

namespace tavlen::ui {

// The text styles views name, with their sizes in logical pixels (one point = one pixel).
enum class TextStyle
{
    body,        // 13
    callout,     // 12
    caption,     // 10
    caption2,    // 10, slightly lighter tracking
    headline,    // 13 semibold
    subheadline, // 11
    title2       // 17
};

// The font of a style in the application font's family.
QFont textStyleFont(TextStyle style);
// "The system font of N points" in a weight.
QFont systemFont(double points, QFont::Weight weight = QFont::Normal);
// The font with digits of one width, so a number that changes keeps its place and its neighbours theirs: the font
// itself when its ten digits already share one advance (as most fonts' do), else the fixed-pitch system font at its
// size and weight. Qt 6.4 cannot ask a font for its tabular figures.
QFont withEqualWidthDigits(const QFont& base);

} // namespace tavlen::ui
