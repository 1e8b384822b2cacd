/*
 * Keeps a capsule drawn over the button it was last attached to. The parent widget is the only
 * record of that button: attaching moves the event filter and the parent together, and each resize
 * of the parent is copied to the outline.
 */
#include "ChartRangeOutline.h"

#include "KitColors.h"

#include <QEvent>
#include <QPainter>

namespace tavlen::ui {

ChartRangeOutline::ChartRangeOutline(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("chart-range-outline"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void ChartRangeOutline::attach(QWidget* button)
{
    if (parentWidget() == button) {
        return;
    }
    if (parentWidget()) {
        parentWidget()->removeEventFilter(this);
    }
    setParent(button);
    button->installEventFilter(this);
    setGeometry(button->rect());
    // setParent() hides a widget, so the outline has to be shown again after each move.
    show();
    raise();
}

bool ChartRangeOutline::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void ChartRangeOutline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1-wide line stays inside the widget: at height 24 the radius is 11.5.
    const QRectF inner = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = inner.height() / 2;
    painter.setPen(QPen(withOpacity(accentColor(palette()), 0.65), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, radius, radius);
}

} // namespace tavlen::ui
