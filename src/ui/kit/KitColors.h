#pragma once

#include <QColor>

class QPalette;

namespace tavlen::ui {

// The few fixed colours views name; each has a light and a dark shade, both readable as text on the windows and
// cards of their appearance (a contrast of at least 4.5:1).
enum class KitColor
{
    red,
    orange,
    green
};

// Dark appearance: the window colour's lightness below 50 %.
bool isDarkAppearance(const QPalette& palette);

QColor kitColor(KitColor color, const QPalette& palette);
// Text and symbols drawn on a fill of the colour (a badge): white or a near black, whichever reads better.
QColor textColorOn(const QColor& fill);
// The accent: the palette's highlight.
QColor accentColor(const QPalette& palette);
// Text and symbols of the appearance.
QColor primaryColor(const QPalette& palette);
// Less prominent text (captions, placeholders, hints).
QColor secondaryColor(const QPalette& palette);
// Text of a control that cannot be used.
QColor disabledTextColor(const QPalette& palette);
// Text drawn on the accent.
QColor onAccentColor(const QPalette& palette);
// Link text: the palette's link colour where it reads on the window colour (a contrast of at least 4.5:1), else
// the accent made lighter (dark appearance) or darker (light) until it does. Platforms and palettes that set only
// the main roles keep a dark blue link, which cannot be read on a dark window.
QColor linkColor(const QPalette& palette);
// The contrast ratio of two opaque colours by their relative luminance: 1 (none) to 21 (black on white).
double contrastRatio(const QColor& first, const QColor& second);
// The keyboard focus ring: the accent, made lighter (dark appearance) or darker (light) where it would not stand
// out by 3:1 from the window and the cards (Base).
QColor focusRingColor(const QPalette& palette);
// The edge of an input, a checkbox or a toggle: the window colour moved towards the text colour until it stands out
// by 3:1 from the window and the cards, so a field looks like a field on either.
QColor boundaryColor(const QPalette& palette);
// A divider between parts of a view, the same in every view: the text colour, faint.
QColor separatorColor(const QPalette& palette);

// The colour with its alpha multiplied by opacity (0…1).
QColor withOpacity(QColor color, double opacity);

} // namespace tavlen::ui
