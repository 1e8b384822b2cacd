#pragma once

class QWidget;

namespace tavlen::ui {

// From now on, in the whole application, the wheel over a field whose value it changes (a combo box, a spin box, a
// time or date field, a slider) that the user has not focused scrolls what the field lies in and leaves the
// value as it is: a user scrolling a form to reach its buttons passes the pointer over its fields. A field the user
// focused (a click, Tab, a shortcut) or typed into (a key, not a modifier alone) keeps its wheel, a click counting
// whether the focus was there before or not and through the list it opens on a combo box; one the focus came to on its
// own does not (into the page a tab change shows, on from a widget hidden or disabled, where the program put it). Such
// fields no longer take focus from the wheel either (Qt::WheelFocus, the combo and spin boxes' own, becomes
// Qt::StrongFocus as they are polished), since Qt gives that focus before any filter sees the event. The wheel over a
// tab bar never picks a tab, focused or not: it scrolls what the tab bar lies in. Call it once the application exists,
// before any window is made; calling it again does nothing.
void guardFieldsFromWheel();

// Whether the field is the one the user last chose as above; still so while the focus is leaving it.
bool isChosenForWheel(const QWidget* field);

// Gives the focus back to a field the program had set it aside from while something the user asked for ran (a save
// that disables the field, a discard that builds it anew): the same field, or the one built in its place. It keeps its
// wheel where the user had chosen the field it stands for (`chosen`), as if the focus had never left.
void giveFocusBack(QWidget* field, bool chosen);

} // namespace tavlen::ui
