/*
 * Fits a view inside a thin rounded border. Each resize places the view and masks its corners,
 * while painting draws the border line alone; the two agree through the shared radius and width.
 */
#include "StepsScreenshotFrame.h"

#include "KitColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace tavlen::ui {

namespace {

constexpr double cornerRadius = 4;
constexpr int borderWidth = 1;

QPainterPath roundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

StepsScreenshotFrame::StepsScreenshotFrame(QWidget* view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    setObjectName(QStringLiteral("steps-screenshot-frame"));
    m_view->setParent(this);
}

void StepsScreenshotFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path. At width 1 the path runs 0.5 inside the edge with radius 3.5,
    // so the line fills exactly the outermost point.
    const double inset = borderWidth / 2.0;
    painter.setPen(QPen(withOpacity(primaryColor(palette()), 0.12), borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), cornerRadius - inset));
}

void StepsScreenshotFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QRect inside = rect().adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth);
    m_view->setGeometry(inside);
    // The view's corners follow the border's inner curve.
    const QPainterPath corners = roundedRect(QRectF(QPointF(0, 0), QSizeF(inside.size())), cornerRadius - borderWidth);
    // A mask uses the view's own coordinates, hence the origin at 0, 0.
    m_view->setMask(QRegion(corners.toFillPolygon().toPolygon()));
}

} // namespace tavlen::ui
