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

// The height of the shown tab's page that the user sees, in points.
int bodyRoomInSight(const MonitorDetailView& detail);

// Turns the wheel, as the platform does, over what shows of the detail's header until it has gone out of sight or no
// longer moves (a bound of notches). Returns how far the header moved up, in points.
int scrollHeaderAway(const MonitorDetailView& detail);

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
