#pragma once

#include <QImage>

namespace tavlen::ui {
class MonitorSidebarList;
} // namespace tavlen::ui

namespace tavlen::ui::test {

// The list's viewport as drawn, in device pixels (its device pixel ratio above 1 at larger desktop fonts).
QImage grabSidebar(const MonitorSidebarList& list);

// The least contrast of a row's two lines, its name and the line about its page, against what is drawn behind them,
// measured on the grab's device pixels.
double weakestRowLine(const MonitorSidebarList& list, const QImage& grab, int row);

} // namespace tavlen::ui::test
