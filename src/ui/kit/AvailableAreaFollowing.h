#pragma once

#include <functional>

class QWidget;

namespace tavlen::ui {

// Calls changed each time a top-level window is shown, and while it shows whenever the free area it may take
// changes: it went to another screen, its screen's free area changed (a panel added or removed), or the desktop told
// a frame other than the one expected as it was shown. For windows whose size is bounded by that area; keepOnScreen
// moves them back inside it (and for a window it keeps, tells of the frame).
void followAvailableArea(QWidget& window, std::function<void()> changed);

} // namespace tavlen::ui
