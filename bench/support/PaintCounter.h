#pragma once

#include <QEvent>
#include <QObject>

namespace tavlen::bench {

// Counts the paints of a widget it filters the events of.
class PaintCounter : public QObject
{
public:
    int paints = 0;

    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

} // namespace tavlen::bench
