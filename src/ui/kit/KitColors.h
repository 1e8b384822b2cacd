#pragma once

#include <QColor>

#include <initializer_list>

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
// A kit colour as text on the palette's window and cards: its shade, made darker (light appearance) or lighter
// (dark) only where a tint or a fill behind it would leave it short of 4.5:1.
QColor readableKitColor(KitColor color, const QPalette& palette);
// Text and symbols drawn on a fill of the colour (a badge): white or a near black, whichever reads better.
QColor textColorOn(const QColor& fill);
// The accent: the palette's highlight.
QColor accentColor(const QPalette& palette);
// Text and symbols of the appearance.
QColor primaryColor(const QPalette& palette);
// Less prominent text (captions, placeholders, hints): the text colour faded towards the window, but only as far as
// it still reads (4.5:1) on the palette's window and cards. Opaque, so it is drawn as it is measured. Text on a
// tint or on the selection takes it from tintedPalette or selectionPalette, whose window and cards are what it lies on.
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
// The opaque colour a translucent one shows when laid over an opaque one.
QColor composited(const QColor& over, const QColor& under);
// The colour made darker (on light backgrounds) or lighter (on dark ones) until it stands out from every background
// by the ratio; the colour itself where it already does.
QColor readableOn(const QColor& color, std::initializer_list<QColor> backgrounds, double ratio = 4.5);

// The palette of what lies on a translucent tint (a pill, a badge, a result panel) laid over the palette's window
// or a card: its window and cards are the tint over them, so colours derived from it read on the tint.
QPalette tintedPalette(QPalette palette, const QColor& tint);
// The palette of what lies on the selection: its texts in the highlighted text colour, its window and cards the
// accent, so a secondary text on a selected row reads on the accent.
QPalette selectionPalette(QPalette palette);

} // namespace tavlen::ui
