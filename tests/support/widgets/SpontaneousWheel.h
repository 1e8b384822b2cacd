#pragma once

#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace tavlen::test {

// Wheel notches down (negative: up) with the pointer over the widget's centre, delivered to its window as the
// platform delivers them: spontaneous, so Qt picks the widget under the pointer, gives focus by the wheel where the
// focus policy asks for it, and hands an event left ignored on to the parents. A synthesised event would reach the
// widget alone. Each notch goes where the widget is then, as a pane that scrolls moves it under the pointer.
inline void turnWheelOver(QWidget* widget, int notches)
{
    QWidget* window = widget->window();
    for (int notch = 0; notch < (notches < 0 ? -notches : notches); ++notch) {
        const QPoint at = widget->mapTo(window, widget->rect().center());
        QWheelEvent wheel(QPointF(at),
                          QPointF(window->mapToGlobal(at)),
                          QPoint(),
                          QPoint(0, notches < 0 ? 120 : -120),
                          Qt::NoButton,
                          Qt::NoModifier,
                          Qt::NoScrollPhase,
                          false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        QApplication::instance()->notify(window->windowHandle(), &wheel);
    }
}

} // namespace tavlen::test
