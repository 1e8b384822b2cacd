/*
 * Paints a crop at a scale and origin held in m_zoom, and turns wheel, pinch and mouse input into
 * changes of that one value. The geometry functions work out each new zoom from the old one, the
 * widget's size and the image's size; the handlers store the result, refresh the cursor and
 * repaint. A left press only records its point: the moves that follow decide whether it becomes a
 * pan, and the release reports a tap if it did not.
 */
#include "StepsCropImageView.h"

#include "AccessibleTraits.h"
#include "KitColors.h"
#include "StepsEditorText.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

namespace tavlen::ui {
namespace {

// Qt gives angleDelta in eighths of a degree, and a common wheel turns 15 degrees a notch: 15 * 8
// = 120.
constexpr double wheelNotch = 120;

} // namespace

StepsCropImageView::StepsCropImageView(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(text::cropPreviewAccessibleName());
    setAccessibleTraits(this, AccessibleTraits::selectable(QAccessible::Graphic, false, text::notSelectedValue()));
    setToolTip(text::cropPreviewHelp());
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    setMaximumSize(int(cropPreviewMaximumWidth), int(cropPreviewMaximumHeight));
}

void StepsCropImageView::configure(const QImage& image, bool isNewSource, bool isSelected)
{
    const bool selectionChanged = isSelected != m_selected;
    m_selected = isSelected;
    if (!isNewSource && !selectionChanged) {
        return;
    }
    setAccessibleTraits(this,
                        AccessibleTraits::selectable(QAccessible::Graphic,
                                                     isSelected,
                                                     isSelected ? text::selectedValue() : text::notSelectedValue()));
    if (isNewSource) {
        // A press still held when the picture changes is forgotten with it, so the rest of that
        // gesture neither pans nor taps. updateGeometry() is needed because sizeHint() follows the
        // image's size.
        m_image = image;
        m_panOrigin.reset();
        m_pressPoint.reset();
        m_zoom = fittedCrop(size(), imageSize());
        updateGeometry();
        updateCursor();
    }
    update();
}

QSize StepsCropImageView::sizeHint() const
{
    return cropIdealSize(imageSize(), std::nullopt, std::nullopt).toSize();
}

QSizeF StepsCropImageView::imageSize() const
{
    return m_image.isNull() ? QSizeF() : QSizeF(m_image.size());
}

void StepsCropImageView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The origin is where the image's top left corner falls in the widget, and the scale is widget
    // points per image pixel: a 400 by 300 image at 0.5 covers 200 by 150 from there.
    painter.drawImage(QRectF(m_zoom.origin, imageSize() * m_zoom.scale), m_image);
    const double width = m_selected ? 2 : 1;
    const QColor colour = m_selected ? accentColor(palette()) : kitColor(KitColor::orange, palette());
    painter.setPen(QPen(colour, width));
    // A pen is centred on the line it draws, so the rectangle is inset by half the pen's width to
    // keep the whole border inside the clip. In a widget 100 wide, a pen of 2 runs along 1 and 99
    // and covers 0 to 2 and 98 to 100.
    painter.drawRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2));
}

void StepsCropImageView::resizeEvent(QResizeEvent* event)
{
    // Without a valid old size there is no earlier view to carry over, so the image is fitted
    // afresh.
    if (event->oldSize().isValid()) {
        m_zoom = resizedCrop(m_zoom, event->oldSize(), event->size(), imageSize());
    } else {
        m_zoom = fittedCrop(event->size(), imageSize());
    }
    m_panOrigin.reset();
    updateCursor();
}

void StepsCropImageView::wheelEvent(QWheelEvent* event)
{
    const bool precise = !event->pixelDelta().isNull();
    // The two deltas differ in unit, pixels from a precise device and notches otherwise (an angle
    // of 240 is 2 notches), so cropWheelFactor is told which one it gets.
    const double delta = precise ? event->pixelDelta().y() : event->angleDelta().y() / wheelNotch;
    zoomBy(cropWheelFactor(delta, precise), event->position());
    // Scrolling over a preview zooms it and never scrolls what encloses it.
    event->accept();
}

bool StepsCropImageView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture's value is the change in scale since the last event, so 0.1 becomes a
            // factor of 1.1 and -0.1 one of 0.9.
            zoomBy(gesture->value() + 1, gesture->position());
        }
        // Native gestures other than the pinch are accepted too and do nothing here.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void StepsCropImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressPoint = event->position();
    }
}

void StepsCropImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressPoint || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    const QPointF translation = event->position() - *m_pressPoint;
    // The threshold only guards the start of a pan. Once m_panOrigin is set, dragging back close
    // to the press point goes on panning, and the release is no tap.
    if (!m_panOrigin && !cropDragPans(translation)) {
        return;
    }
    if (!m_panOrigin) {
        m_panOrigin = m_zoom.origin;
    }
    // The translation is the whole way from the press point, so it is applied to the origin kept
    // from the pan's start and not to the current one. Moves of 10 and then 20 from the press
    // shift the picture by 20, not 30, before any limits.
    m_zoom = pannedCrop(m_zoom, *m_panOrigin, translation, size(), imageSize());
    updateCursor();
    update();
}

void StepsCropImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressPoint) {
        return;
    }
    // Read before the resets below, which erase the only sign that this press became a pan.
    const bool wasPanning = m_panOrigin.has_value();
    m_pressPoint.reset();
    m_panOrigin.reset();
    updateCursor();
    if (!wasPanning) {
        Q_EMIT tapped();
    }
}

void StepsCropImageView::zoomBy(double factor, QPointF point)
{
    m_zoom = zoomedCrop(m_zoom, factor, point, size(), imageSize());
    m_panOrigin.reset();
    updateCursor();
    update();
}

// Reads m_panOrigin and m_zoom, so call it after changing either of them, not before.
void StepsCropImageView::updateCursor()
{
    if (m_panOrigin) {
        setCursor(Qt::ClosedHandCursor);
    } else if (m_zoom.scale > cropFitScale(size(), imageSize())) {
        setCursor(Qt::OpenHandCursor);
    } else {
        setCursor(Qt::ArrowCursor);
    }
}

} // namespace tavlen::ui
