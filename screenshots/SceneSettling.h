#pragma once

#include <QWidget>

#include <chrono>
#include <functional>

namespace tavlen::screenshots {

// Nothing in the widget spins: no load it shows is still under way.
bool nothingSpins(const QWidget& widget);

// Runs the event loop until the picture of the shown scene is complete, however long a busy machine takes: the
// scene's own condition holds (its loads answered), and what every view finishes after it is shown is done (work
// on the background pool and the results it posts back, transitions, the Charts lanes drawn for their size, the
// crop previews made), twice in a row with the events between delivered. False when that does not come within the
// bound.
bool settleScene(QWidget& window, const std::function<bool()>& ready, std::chrono::milliseconds bound);

// Stops every endless animation in the window (the spinners) at its start, so a load in progress looks the same in
// every picture.
void freezeEndlessAnimations(QWidget& window);

} // namespace tavlen::screenshots
