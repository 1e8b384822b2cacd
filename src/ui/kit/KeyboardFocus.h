#pragma once

class QWidget;

namespace tavlen::ui {

// Whether the widget's window shows keyboard focus (a focus ring, a focused button's fill): only after the keyboard
// moved focus there. Qt marks a window when Tab, Shift+Tab, an arrow key or a shortcut moves its focus
// (Qt::WA_KeyboardFocusChange, which Qt's own styles read too); a mouse press in the window clears the mark, so a
// clicked button, or one that took focus when a tab was clicked away, shows no ring.
bool showsKeyboardFocus(const QWidget* widget);

// Clears the mark on every mouse press in the application from now on; calling it again does nothing.
void followKeyboardFocusIndication();

} // namespace tavlen::ui
