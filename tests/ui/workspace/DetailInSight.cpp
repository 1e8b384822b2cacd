/*
 * Measures what of the monitor's detail can be seen and turns the wheel over it, so that tests
 * judge the layout as a user would. partInSight gives what shows now, showableWithin what the page
 * could show; tabStops filters by the latter, and the two stop finders choose from its list. The
 * header scrollers send one notch through turnWheelAt, let Qt process it and compare the header's
 * position before and after, stopping once it stands still.
 */
#include "DetailInSight.h"

#include "GeometryText.h"
#include "MonitorDetailHeader.h"
#include "MonitorDetailView.h"
#include "ScrollingPage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <QWindow>

#include <vector>

namespace tavlen::ui::test {

namespace {

// Listed in the order of the object tree, which need not be the order Tab visits. A widget with a
// focus proxy is left out, as it hands its focus to another widget.
std::vector<QWidget*> tabStops(QWidget* page)
{
    std::vector<QWidget*> stops;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
            !widget->focusProxy() && !showableWithin(widget, page).isEmpty()) {
            stops.push_back(widget);
        }
    }
    return stops;
}

} // namespace

void turnWheelAt(QWidget* window, QPoint at, bool down)
{
    // Qt counts the wheel in eighths of a degree: 120 is one notch of 15 degrees, negative when
    // turned down.
    QWheelEvent wheel(QPointF(at),
                      QPointF(window->mapToGlobal(at)),
                      QPoint(),
                      QPoint(0, down ? -120 : 120),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // Calls notify directly because sendEvent would clear the spontaneous flag. The window must
    // have been shown, as windowHandle() is null before its native window exists.
    QApplication::instance()->notify(window->windowHandle(), &wheel);
}

QRect partInSight(const QWidget* widget)
{
    const QWidget* window = widget->window();
    QRect part(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* holder = widget->parentWidget(); holder; holder = holder->parentWidget()) {
        // For example, a widget at y 20, 100 tall, in a viewport at y 50, 300 tall, keeps y 50 to
        // 119: 70 points.
        part &= QRect(holder->mapTo(window, QPoint(0, 0)), holder->size());
    }
    return widget->isVisible() ? part : QRect();
}

QRect showableWithin(const QWidget* widget, const QWidget* within)
{
    const QRect part = showablePart(widget, within);
    return {within->mapTo(widget->window(), part.topLeft()), part.size()};
}

QWidget* lowestTabStop(QWidget* page)
{
    QWidget* lowest = nullptr;
    for (QWidget* widget : tabStops(page)) {
        // A strict comparison, so of two stops with the same bottom edge the first listed stays.
        if (!lowest || showableWithin(widget, page).bottom() > showableWithin(lowest, page).bottom()) {
            lowest = widget;
        }
    }
    return lowest;
}

QWidget* clickStopPartlyInSight(QWidget* page)
{
    for (QWidget* widget : tabStops(page)) {
        if ((widget->focusPolicy() & Qt::ClickFocus) && !qobject_cast<QAbstractButton*>(widget) &&
            !partInSight(widget).isEmpty()) {
            return widget;
        }
    }
    return nullptr;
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
        // Aims at the centre of what still shows, worked out anew for each notch because the
        // header moves away under the pointer.
        turnWheelAt(window, shown.center(), true);
        QCoreApplication::processEvents();
        if (header->mapTo(window, QPoint(0, 0)).y() == before) {
            break;
        }
    }
    // Positive for a move up: from y 60 to y -140 returns 200.
    return top - header->mapTo(window, QPoint(0, 0)).y();
}

int scrollHeaderBack(const MonitorDetailView& detail)
{
    const QWidget* header = detail.header();
    // The tab bar serves as the aim because the header itself may be out of sight by now.
    const QWidget* tabBar = detail.tabWidget()->tabBar();
    QWidget* window = header->window();
    const int top = header->mapTo(window, QPoint(0, 0)).y();
    for (int notch = 0; notch < 40; ++notch) {
        const int before = header->mapTo(window, QPoint(0, 0)).y();
        // Just above the tab bar, over the header or the tabs' margin: neither scrolls of its own.
        turnWheelAt(window, tabBar->mapTo(window, QPoint(tabBar->width() / 2, -4)), false);
        QCoreApplication::processEvents();
        if (header->mapTo(window, QPoint(0, 0)).y() == before) {
            break;
        }
    }
    return header->mapTo(window, QPoint(0, 0)).y() - top;
}

FieldPlace fieldPlace(const QWidget* field)
{
    return {field->mapToGlobal(QPoint(0, 0)), partInSight(field)};
}

std::string describe(const FieldPlace& place)
{
    // The rectangle's describe needs its full name: the overload in this namespace hides it.
    return "at " + std::to_string(place.global.x()) + "," + std::to_string(place.global.y()) + ", in sight " +
           tavlen::test::describe(place.inSight);
}

} // namespace tavlen::ui::test
