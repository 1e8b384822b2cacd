#pragma once

#include <QRect>
#include <QWidget>

namespace tavlen::test {

// Wholly seen: inside the window and inside each widget that holds it, as each clips what it holds.
inline bool isWhollyShown(const QWidget* control)
{
    const QWidget* window = control->window();
    const QRect rect(control->mapTo(window, QPoint(0, 0)), control->size());
    for (const QWidget* holder = control->parentWidget(); holder; holder = holder->parentWidget()) {
        if (!QRect(holder->mapTo(window, QPoint(0, 0)), holder->size()).contains(rect)) {
            return false;
        }
    }
    return control->isVisible();
}

} // namespace tavlen::test
