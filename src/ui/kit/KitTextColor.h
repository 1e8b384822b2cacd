#pragma once

#include "KitColors.h"

#include <QColor>
#include <QSize>
#include <QString>

#include <functional>

class QLabel;
class QPalette;
class QWidget;

namespace tavlen::ui {

// A text colour as a rule over the palette the widget would have without it (its parent's).
using TextColorRule = std::function<QColor(const QPalette&)>;

// Colours the widget's text (WindowText and Text) by the rule, and again whenever its palette or its parent
// changes, so a secondary or red text follows the appearance rather than keeping the colour of the palette it
// was made under. A second call replaces the rule.
void setTextColor(QWidget* widget, TextColorRule rule);

// Shows the kit symbol in the label, drawn in the rule's colour, and draws it again on the same changes as
// setTextColor, so a red or orange symbol follows the appearance too. A second call replaces symbol and rule.
void setSymbol(QLabel* label, const QString& symbolName, QSize logicalSize, TextColorRule rule);

// The translucent tint a widget draws behind what it holds, as a rule over its parent's palette; an invalid colour
// for none.
using TintRule = std::function<QColor(const QPalette&)>;

// Gives the widget the palette of its tint (tintedPalette of its parent's), and again whenever its palette or its
// parent changes, so the secondary and kit colours of what it holds read on the tint. A second call replaces the
// rule and applies it at once (for a tint that changed with the widget's state).
void setTint(QWidget* widget, TintRule rule);

// Gives the widget the palette of the selection (selectionPalette of its parent's) while selected and its parent's
// otherwise, following appearance changes, so everything it holds reads on the accent behind a selected row.
void setOnSelection(QWidget* widget, bool selected);

// The rule of a fixed kit colour: its light or dark shade by the palette, made readable on the palette's window and
// cards (readableKitColor), so a red text on a red tint still reads.
TextColorRule kitColorRule(KitColor color);

} // namespace tavlen::ui
