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
// The font for a text with figures in it (a step number, a running time, a size, a status caption), with digits
// of one width so the text holds still while it counts. Where Qt can ask for the font's tabular figures (6.7 on) it
// does; before, a font whose digits already share one width (most interface fonts) stays as it is and any other
// gives way to the fixed-pitch family at the same size and weight (UniformDigits.h).
QFont withEqualWidthDigits(const QFont& base);

} // namespace tavlen::ui
