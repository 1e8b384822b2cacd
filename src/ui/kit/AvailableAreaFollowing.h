#pragma once

#include <functional>

class QWidget;

namespace tavlen::ui {

// Calls changed each time a top-level window is shown, and while it shows whenever the free area it may take
// changes: it went to another screen, or its screen's free area changed (a panel added or removed). For windows
// whose size is bounded by that area; keepOnScreen moves them back inside it.
void followAvailableArea(QWidget& window, std::function<void()> changed);

} // namespace tavlen::ui
