#pragma once

#include <QString>

#include <string>
#include <vector>

class QTabWidget;
class QWidget;

namespace tavlen::ui::test {

// The widgets of the shown tab's page that Tab stops at, in the order a user reaches them: the focus put on the tab
// bar, then Tab pressed until it leaves the page (the panes and the page scroll each into sight as it comes). With
// `upTo`, the walk stops at that stop, which then has the focus.
std::vector<QWidget*> tabStopsOfPage(QTabWidget& tabs, int upTo = -1);

// What the input holds: its text, the index of a picker's choice, or whether a box is checked.
QString valueOf(const QWidget* input);

// Types a key into the input that changes its value (at the end of a text, the next or previous choice of a picker,
// a step up of a spin or time field, a box checked or cleared). `second` types another character than the first time.
void typeChangeInto(QWidget* input, bool second = false);

// Where each pane holding the widget lies on the screen and how far it is scrolled, for a failure's message.
std::string describeScrolls(const QWidget* widget);

// The input's kind and names, for a failure's message.
std::string describeInput(const QWidget* widget);

} // namespace tavlen::ui::test
