#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace tavlen::ui::test {

// A field a user types or picks a text in: a line edit, a combo box, a spin box or time edit, a text edit. A line
// edit inside another field is part of it.
bool isField(const QWidget* widget);

// What the field shows: its text, else its placeholder.
QString fieldText(const QWidget* widget);

// The height the field needs to show a line of its text whole, where it is shorter: a one-line field its least
// height (its frame, margins and a line), a text edit a line in its view.
std::optional<int> fieldHeightBeyond(const QWidget* field);

} // namespace tavlen::ui::test
