#pragma once

#include "MonitorDetailTab.h"

#include <Qt>

#include <functional>

namespace tavlen::ui {
class MonitorDetailView;
}

namespace tavlen::ui::test {

// The height of a tab's body the user keeps in sight once the header is scrolled away, in points: about eight lines.
inline constexpr int leastTabRoom = 160;

// Where the shown tab has the least room under the header, the wheel over the header moves nothing; where it has
// less, the wheel scrolls the header away and leaves the tab that room. The header stays where the wheel took it.
void expectRoomForTheTab(const MonitorDetailView& detail);

// A field of a tab that a user types in, the key that changes its value and the one that takes the change back.
struct FieldTypedIn
{
    MonitorDetailTab tab;
    const char* field;
    Qt::Key change;
    Qt::Key back;
};

inline constexpr FieldTypedIn fieldsTypedIn[] = {
    {MonitorDetailTab::steps, "steps-page-url", Qt::Key_X, Qt::Key_Backspace},
    {MonitorDetailTab::schedule, "intervalPreset", Qt::Key_Down, Qt::Key_Up},
    {MonitorDetailTab::details, "monitor-name-field", Qt::Key_X, Qt::Key_Backspace}};

// On the detail showing the field's tab, with nothing unsaved: the first key typed into the field makes Discard
// changes and Save appear and the key that takes the change back makes them go, and the field keeps its place on the
// screen and what of it shows throughout. `settle` waits until the window has laid out what a key changed.
void expectFieldKeepsItsPlaceAsSaveComesAndGoes(MonitorDetailView& detail,
                                                const FieldTypedIn& typed,
                                                const std::function<void()>& settle);

} // namespace tavlen::ui::test
