#include "LayoutsAround.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace tavlen::ui {

void layOutAround(QWidget* widget, QWidget* top)
{
    // Bottom up: a layout done at one level may change that widget's size hint, which the level above then takes. A
    // widget's layout does its work on the request before the widget sees it; a scroll area (and a viewport, which
    // hands it on) sizes its page on it.
    for (QWidget* level = widget; level; level = level->parentWidget()) {
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(level, &request);
        if (level == top) {
            break;
        }
    }
}

} // namespace tavlen::ui
