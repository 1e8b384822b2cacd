#pragma once

#include <QFont>

class QWidget;

namespace tavlen::ui {

// Digits of one width, for figures that line up in columns or hold still while they change (times, counts,
// values). Qt 6.4 cannot ask a font for its tabular figures, but most interface fonts draw their digits at one
// width by default; such a font is kept as it is. Only a family whose digits differ in width gives way to the
// fixed-pitch family, at the same size and weight.
bool hasUniformDigits(const QFont& font);

QFont withUniformDigits(const QFont& font);

// The same for a widget that inherits its size from where it sits: it gets the attributes of own (a font that
// resolves only what the widget sets itself, such as a weight) and, where needed, the fixed-pitch family; the rest
// still comes from its parent, also when the parent's font changes later.
void useUniformDigits(QWidget* widget, QFont own = QFont());

} // namespace tavlen::ui
