#include "KitPopup.h"

#include "KitColors.h"
#include "PopoversInAccessibleTree.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavlen::ui {

KitPopup::KitPopup(Kind kind, QWidget* parent)
    : QFrame(parent, kind == Kind::interactive ? Qt::Popup : Qt::ToolTip)
    , m_kind(kind)
{
    includePopoversInAccessibleTree();
    setWindowFlag(Qt::FramelessWindowHint);
    if (kind == Kind::hover) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
}

void KitPopup::setContent(QWidget* content)
{
    if (m_content == content) {
        return;
    }
    delete m_content;
    m_content = content;
    if (content) {
        layout()->addWidget(content);
    }
}

void KitPopup::setSizeRule(SizeRule rule)
{
    m_sizeRule = std::move(rule);
}

void KitPopup::showAt(QWidget* anchor, PopupEdge preferred)
{
    m_anchor = anchor;
    m_edge = preferred;
    reposition();
    show();
    if (m_kind == Kind::interactive && m_content) {
        m_content->setFocus(Qt::PopupFocusReason);
    }
}

void KitPopup::reposition()
{
    const QMargins margins = layout()->contentsMargins();
    const QSize hint = m_content ? m_content->sizeHint() : QSize();
    const QSize contentSize = m_sizeRule ? m_sizeRule(hint) : hint;
    const QSize size = contentSize.grownBy(margins);
    QRect anchorRect;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (m_anchor) {
        anchorRect = QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
        if (QScreen* anchorScreen = m_anchor->screen()) {
            screen = anchorScreen;
        }
    }
    const QRect available =
        screen ? popupArea(screen->availableGeometry(), screen->geometry().topLeft(), screen->devicePixelRatio())
               : QRect(QPoint(0, 0), size);
    setFixedSize(size);
    move(popupGeometry(anchorRect, size, available, m_edge).topLeft());
}

void KitPopup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void KitPopup::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    Q_EMIT closed();
}

void KitPopup::paintEvent(QPaintEvent*)
{
    // Square corners: rounded ones would need a translucent window, which desktops without compositing paint
    // black.
    QPainter painter(this);
    const QPalette& colors = palette();
    painter.fillRect(rect(), colors.color(QPalette::Window));
    // The frame is the window's outermost whole device pixels. A line on the last logical pixel, at a fractional
    // scale (125 %, 150 %), straddles device pixels: the window's rounded edge cut it, or the content, one logical
    // pixel in, painted over it. No more than one logical pixel thick, it stays clear of the content on every side.
    const qreal ratio = devicePixelRatio();
    const QSize device = (QSizeF(size()) * ratio).toSize();
    const int line = std::max(1, static_cast<int>(std::floor(ratio)));
    painter.setTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    const QColor frame = withOpacity(primaryColor(colors), isDarkAppearance(colors) ? 0.3 : 0.2);
    painter.fillRect(QRect(0, 0, device.width(), line), frame);
    painter.fillRect(QRect(0, device.height() - line, device.width(), line), frame);
    painter.fillRect(QRect(0, line, line, device.height() - 2 * line), frame);
    painter.fillRect(QRect(device.width() - line, line, line, device.height() - 2 * line), frame);
}

} // namespace tavlen::ui
