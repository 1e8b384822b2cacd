/*
 * Holds a frame to a thickness of one logical pixel and lets the layout stretch it along its
 * orientation.
 */
#include "KitDivider.h"

#include "KitColors.h"

#include <QPainter>

namespace tavlen::ui {

KitDivider::KitDivider(QWidget* parent, Qt::Orientation orientation)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void KitDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The widget's whole area is the line, so one fill serves both orientations.
    painter.fillRect(rect(), separatorColor(palette()));
}

} // namespace tavlen::ui
