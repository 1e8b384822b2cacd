#include "KitStyle.h"

#include "FittingTabWidget.h"
#include "KitColors.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTextEdit>
#include <QVariant>

#include <algorithm>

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

// The bar that marks the chosen tab, along the tab's edge towards its page, in the accent where it stands out (3:1)
// from the window, the cards and the other tabs; Fusion tells the chosen tab only by a shade of the button colour.
void markChosenTab(QPainter& painter, const QStyleOptionTab& tab)
{
    constexpr int thickness = 2;
    const QRect r = tab.rect;
    QRect bar;
    switch (tab.shape) {
    case QTabBar::RoundedSouth:
    case QTabBar::TriangularSouth:
        bar = QRect(r.left(), r.top(), r.width(), thickness);
        break;
    case QTabBar::RoundedWest:
    case QTabBar::TriangularWest:
        bar = QRect(r.right() - thickness + 1, r.top(), thickness, r.height());
        break;
    case QTabBar::RoundedEast:
    case QTabBar::TriangularEast:
        bar = QRect(r.left(), r.top(), thickness, r.height());
        break;
    default:
        bar = QRect(r.left(), r.bottom() - thickness + 1, r.width(), thickness);
        break;
    }
    const QPalette& palette = tab.palette;
    const QColor mark = readableOn(accentColor(palette),
                                   {palette.color(QPalette::Active, QPalette::Window),
                                    palette.color(QPalette::Active, QPalette::Base),
                                    palette.color(QPalette::Active, QPalette::Button)},
                                   3.2);
    painter.fillRect(bar, (tab.state & QStyle::State_Enabled) ? mark : boundaryColor(palette));
}

// A scroll bar's groove and thumb drawn again over Fusion's: a rounded thumb in the boundary colour (further towards
// the text while the pointer is on it or it is dragged) on a groove of the window colour, so it stands out by 3:1
// where Fusion's stood out from its groove by a shade. Fusion's arrows are kept.
void drawThumb(QPainter& painter, const QStyle& style, const QStyleOptionSlider& bar, const QWidget* widget)
{
    const QRect groove = style.subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarGroove, widget);
    const QRect slider = style.subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSlider, widget);
    if (groove.isEmpty() || slider.isEmpty() || bar.minimum == bar.maximum) {
        return;
    }
    const QPalette& palette = bar.palette;
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const bool horizontal = bar.orientation == Qt::Horizontal;
    const bool active = (bar.activeSubControls & QStyle::SC_ScrollBarSlider) &&
                        (bar.state & (QStyle::State_MouseOver | QStyle::State_Sunken));
    QColor thumb = boundaryColor(palette);
    if (active) {
        const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
        thumb = QColor::fromRgbF(thumb.redF() + (text.redF() - thumb.redF()) * 0.3F,
                                 thumb.greenF() + (text.greenF() - thumb.greenF()) * 0.3F,
                                 thumb.blueF() + (text.blueF() - thumb.blueF()) * 0.3F);
    }
    if (!(bar.state & QStyle::State_Enabled)) {
        thumb = withOpacity(thumb, 0.5);
    }
    painter.save();
    painter.fillRect(groove, window);
    // The line that parts the bar from the page beside it.
    const int lineX = bar.direction == Qt::RightToLeft ? groove.right() : groove.left();
    painter.fillRect(horizontal ? QRect(groove.left(), groove.top(), groove.width(), 1)
                                : QRect(lineX, groove.top(), 1, groove.height()),
                     separatorColor(palette));
    // Across the bar the thumb keeps 3 pixels from either side; along it, 1 from its neighbours.
    const QRectF shape =
        QRectF(slider).adjusted(horizontal ? 1 : 3, horizontal ? 3 : 1, horizontal ? -1 : -3, horizontal ? -3 : -1);
    const double radius = std::min(shape.width(), shape.height()) / 2;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumb);
    painter.drawRoundedRect(shape, radius, radius);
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
    if (!m_drawsEdges) {
        return;
    }
    const bool focused = option->state & State_HasFocus;
    switch (control) {
    case CC_SpinBox:
        if (const auto* spinBox = qstyleoption_cast<const QStyleOptionSpinBox*>(option); spinBox && spinBox->frame) {
            // Fusion leaves a pixel above and below the field.
            const QRect outline = spinBox->rect.adjusted(0, 1, 0, -1).adjusted(0, 0, -1, -1);
            strokeEdge(*painter, outline, 2, edgeColor(*option, focused));
        }
        break;
    case CC_ComboBox:
        // An editable picker's field draws its own edge (PE_FrameLineEdit). A picker shows its focus however it got
        // it: a view points at an invalid one by giving it focus.
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
            combo && combo->frame && !combo->editable) {
            const QRect outline = combo->rect.adjusted(0, 1, 0, 0).adjusted(0, 0, -1, -1);
            strokeEdge(*painter, outline, 2, edgeColor(*option, focused));
        }
        break;
    case CC_ScrollBar:
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            drawThumb(*painter, *this, *bar, widget);
        }
        break;
    default:
        break;
    }
}

void KitStyle::drawControl(ControlElement element,
                           const QStyleOption* option,
                           QPainter* painter,
                           const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    if (!m_drawsEdges || element != CE_TabBarTabShape) {
        return;
    }
    if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option); tab && (tab->state & State_Selected)) {
        markChosenTab(*painter, *tab);
    }
}

void applyKitStyle()
{
    if (qobject_cast<KitStyle*>(QApplication::style())) {
        return;
    }
    QApplication::setStyle(new KitStyle(QStyleFactory::create(QApplication::style()->name())));
}

int KitStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_TabBarTabHSpace && widget) {
        if (const QVariant room = widget->property(tabTitleRoomProperty); room.isValid()) {
            return room.toInt();
        }
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

} // namespace tavlen::ui
