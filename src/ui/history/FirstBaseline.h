#pragma once

#include <vector>

class QBoxLayout;
class QLabel;
class QWidget;

namespace tavlen::ui {

// Rows whose items share their first text baseline: items are placed from the row's top, each lowered by the
// difference between the lowest baseline and its own.

// The first baseline of a label drawn from its top (aligned top), from its own top edge.
int firstBaseline(const QLabel& label);

// How far each item sits below the row's top, given each one's first baseline from its own top.
std::vector<int> baselineAlignedTops(const std::vector<int>& baselines);

// Adds the widget to the row at its top, lowered by offset points.
void addLowered(QBoxLayout* row, QWidget* widget, int offset, int stretch = 0);

} // namespace tavlen::ui
