#pragma once

#include <QPoint>
#include <QRect>

#include <string>

class QWidget;

namespace tavlen::ui {
class MonitorDetailView;
}

namespace tavlen::ui::test {

// What of a widget the user sees, in its window: its rectangle cut by every widget that holds it (a pane that scrolls
// shows only what lies in its viewport, the window only what lies inside it).
QRect partInSight(const QWidget* widget);

// What shows of the widget once `within` is wholly in sight (the page's own measure), in the window.
QRect showableWithin(const QWidget* widget, const QWidget* within);

// Of the widgets of the page that Tab stops at and that the page's own panes show: the lowest; and the first that a
// click gives the focus to, no button, of which the user sees a part.
QWidget* lowestTabStop(QWidget* page);
QWidget* clickStopPartlyInSight(QWidget* page);

// The height of the shown tab's page that the user sees, in points.
int bodyRoomInSight(const MonitorDetailView& detail);

// One notch of the wheel down (or up) with the pointer at the point of the window, delivered as the platform delivers
// it: spontaneous, so Qt picks the widget under the pointer and hands an event left ignored on to its parents.
void turnWheelAt(QWidget* window, QPoint at, bool down);

// Turns the wheel, as the platform does, over what shows of the detail's header until it has gone out of sight or no
// longer moves (a bound of notches). Returns how far the header moved up, in points.
int scrollHeaderAway(const MonitorDetailView& detail);

// Turns the wheel up, as the platform does, just above the tab bar until the header no longer moves (a bound of
// notches): the page back at its top. Returns how far the header moved down, in points.
int scrollHeaderBack(const MonitorDetailView& detail);

// A field's place on the screen and what of it the user sees.
struct FieldPlace
{
    QPoint global;
    QRect inSight;

    bool operator==(const FieldPlace&) const = default;
};

FieldPlace fieldPlace(const QWidget* field);
std::string describe(const FieldPlace& place);

} // namespace tavlen::ui::test
