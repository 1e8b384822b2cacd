#pragma once

#include "KitColors.h"

#include <QColor>

#include <functional>

class QPalette;
class QWidget;

namespace tavlen::ui {

// A text colour as a rule over the palette the widget would have without it (its parent's).
using TextColorRule = std::function<QColor(const QPalette&)>;

// Colours the widget's text (WindowText and Text) by the rule, and again whenever its palette or its parent
// changes, so a secondary or red text follows the appearance rather than keeping the colour of the palette it
// was made under. A second call replaces the rule.
void setTextColor(QWidget* widget, TextColorRule rule);

// The rule of a fixed kit colour: its light or dark shade by the palette.
TextColorRule kitColorRule(KitColor color);

} // namespace tavlen::ui
