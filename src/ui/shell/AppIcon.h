#pragma once

#include <QIcon>

namespace tavlen::ui {

// Tavlen's icon, for its windows and the tray: the "EyeOpen" symbol on a badge readable on light and dark panels
// and title bars, drawn at the sizes desktops ask for.
QIcon appIcon();

} // namespace tavlen::ui
