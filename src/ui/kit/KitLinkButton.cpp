#include "KitLinkButton.h"

#include "KeyboardFocus.h"
#include "KitColors.h"

#include <QKeyEvent>
#include <QPainter>

namespace tavlen::ui {

namespace {

// Room for the focus ring around the text.
constexpr int padding = 3;

} // namespace

KitLinkButton::KitLinkButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    followKeyboardFocusIndication();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize KitLinkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()), metrics.height())
        .grownBy(QMargins(padding, padding, padding, padding));
}

QSize KitLinkButton::minimumSizeHint() const
{
    return sizeHint();
}

void KitLinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colors = palette();
    QColor color = linkColor(colors);
    if (!isEnabled()) {
        color = disabledTextColor(colors);
    } else if (isDown()) {
        color = withOpacity(color, 0.7);
    }
    QFont font = this->font();
    font.setUnderline(isEnabled() && underMouse());
    painter.setFont(font);
    painter.setPen(color);
    const QRect textRect = rect().marginsRemoved(QMargins(padding, padding, padding, padding));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (hasFocus() && showsKeyboardFocus(this)) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(focusRingColor(colors), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    }
}

bool KitLinkButton::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        update();
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void KitLinkButton::keyPressEvent(QKeyEvent* event)
{
    // QAbstractButton clicks on Space only; a link is followed with Return and Enter too.
    const int key = event->key();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain) {
        if (!event->isAutoRepeat()) {
            click();
        }
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace tavlen::ui
