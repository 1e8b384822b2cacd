#include "DetailInSight.h"

#include "GeometryText.h"
#include "MonitorDetailHeader.h"
#include "MonitorDetailView.h"

#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QTabWidget>
#include <QWheelEvent>
#include <QWindow>

namespace tavlen::ui::test {

namespace {

// One notch down with the pointer at the point of the window, delivered as the platform delivers it: spontaneous,
// so Qt picks the widget under the pointer and hands an event left ignored on to its parents.
void turnWheelAt(QWidget* window, QPoint at)
{
    QWheelEvent wheel(QPointF(at),
                      QPointF(window->mapToGlobal(at)),
                      QPoint(),
                      QPoint(0, -120),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(window->windowHandle(), &wheel);
}

} // namespace

QRect partInSight(const QWidget* widget)
{
    const QWidget* window = widget->window();
    QRect part(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* holder = widget->parentWidget(); holder; holder = holder->parentWidget()) {
        part &= QRect(holder->mapTo(window, QPoint(0, 0)), holder->size());
    }
    return widget->isVisible() ? part : QRect();
}

int bodyRoomInSight(const MonitorDetailView& detail)
{
    const QWidget* body = detail.tabWidget() ? detail.tabWidget()->currentWidget() : nullptr;
    return body ? partInSight(body).height() : 0;
}

int scrollHeaderAway(const MonitorDetailView& detail)
{
    const QWidget* header = detail.header();
    QWidget* window = header->window();
    const int top = header->mapTo(window, QPoint(0, 0)).y();
    for (int notch = 0; notch < 40; ++notch) {
        const QRect shown = partInSight(header);
        if (shown.isEmpty()) {
            break;
        }
        const int before = header->mapTo(window, QPoint(0, 0)).y();
        turnWheelAt(window, shown.center());
        QCoreApplication::processEvents();
        if (header->mapTo(window, QPoint(0, 0)).y() == before) {
            break;
        }
    }
    return top - header->mapTo(window, QPoint(0, 0)).y();
}

FieldPlace fieldPlace(const QWidget* field)
{
    return {field->mapToGlobal(QPoint(0, 0)), partInSight(field)};
}

std::string describe(const FieldPlace& place)
{
    return "at " + std::to_string(place.global.x()) + "," + std::to_string(place.global.y()) + ", in sight " +
           tavlen::test::describe(place.inSight);
}

} // namespace tavlen::ui::test
