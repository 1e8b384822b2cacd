#pragma once

class QWidget;

namespace tavlen::ui {

// Lays out at once what holds the widget, from the widget up to `top`: what Qt does on the layout requests it posts,
// a level a turn, after a widget was shown or hidden. Each level takes the size hint of the one below as it is now, and
// a scroll area on the way sizes its page again, so the widget's place can be measured in the same turn.
void layOutAround(QWidget* widget, QWidget* top);

} // namespace tavlen::ui
