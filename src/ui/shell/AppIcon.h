#pragma once

#include <QIcon>

namespace tavlen::ui {

// Tavlen's icon, for its windows and the tray: the "EyeOpen" symbol on a badge readable on light and dark panels
// and title bars, drawn at the sizes desktops ask for.
QIcon appIcon();

// The icon drawn at one size, in pixels. The installed icon theme's files (resources/hicolor) are these pixels.
QPixmap appIconPixmap(int size);

} // namespace tavlen::ui
