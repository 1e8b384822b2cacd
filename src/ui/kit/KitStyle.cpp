#include "KitStyle.h"

#include "KitColors.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>

namespace tavlen::ui {

namespace {

// The edge of an input in its state: the focus ring colour while it has focus, the boundary colour otherwise, and
// half way to the window while disabled (disabled controls need not stand out, but still look like fields).
QColor edgeColor(const QStyleOption& option, bool focused)
{
    const QPalette& palette = option.palette;
    if (!(option.state & QStyle::State_Enabled)) {
        const QColor window = palette.color(QPalette::Active, QPalette::Window);
        const QColor edge = boundaryColor(palette);
        return QColor(
            (window.red() + edge.red()) / 2, (window.green() + edge.green()) / 2, (window.blue() + edge.blue()) / 2);
    }
    return focused ? focusRingColor(palette) : boundaryColor(palette);
}

// Strokes the outline Fusion draws (a 1-pixel pen through the middle of the outer pixels) again in another colour.
void strokeEdge(QPainter& painter, const QRect& outline, double radius, const QColor& color, bool smooth = true)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, smooth);
    if (smooth) {
        painter.translate(0.5, 0.5);
    }
    QPen pen(color);
    pen.setCosmetic(false);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (radius > 0) {
        painter.drawRoundedRect(outline, radius, radius);
    } else {
        painter.drawRect(outline);
    }
    painter.restore();
}

bool isTextInput(const QWidget* widget)
{
    const auto* plain = qobject_cast<const QPlainTextEdit*>(widget);
    const auto* rich = qobject_cast<const QTextEdit*>(widget);
    return (plain && !plain->isReadOnly()) || (rich && !rich->isReadOnly());
}

} // namespace

KitStyle::KitStyle(QStyle* base)
    : QProxyStyle(base)
    , m_drawsEdges(baseStyle()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) == 0)
{}

void KitStyle::drawPrimitive(PrimitiveElement element,
                             const QStyleOption* option,
                             QPainter* painter,
                             const QWidget* widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (!m_drawsEdges) {
        return;
    }
    const bool focused = option->state & State_HasFocus;
    switch (element) {
    case PE_FrameLineEdit:
        strokeEdge(*painter, option->rect.adjusted(0, 0, -1, -1), 2, edgeColor(*option, focused));
        break;
    case PE_IndicatorCheckBox:
        // A checkbox shows focus only after the keyboard moved it there.
        strokeEdge(*painter,
                   option->rect.adjusted(0, 0, -1, -1),
                   0,
                   edgeColor(*option, focused && (option->state & State_KeyboardFocusChange)));
        break;
    case PE_Frame:
        if (isTextInput(widget)) {
            strokeEdge(*painter, option->rect.adjusted(0, 0, -1, -1), 0, edgeColor(*option, focused), false);
        }
        break;
    default:
        break;
    }
}

void KitStyle::drawComplexControl(ComplexControl control,
                                  const QStyleOptionComplex* option,
                                  QPainter* painter,
                                  const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (!m_drawsEdges || control != CC_SpinBox) {
        return;
    }
    const auto* spinBox = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
    if (!spinBox || !spinBox->frame) {
        return;
    }
    // Fusion leaves a pixel above and below the field.
    const QRect outline = spinBox->rect.adjusted(0, 1, 0, -1).adjusted(0, 0, -1, -1);
    strokeEdge(*painter, outline, 2, edgeColor(*option, option->state & State_HasFocus));
}

void applyKitStyle()
{
    if (qobject_cast<KitStyle*>(QApplication::style())) {
        return;
    }
    QApplication::setStyle(new KitStyle(QStyleFactory::create(QApplication::style()->name())));
}

} // namespace tavlen::ui
