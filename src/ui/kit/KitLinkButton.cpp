#include "KitLinkButton.h"

#include "KeyboardFocus.h"
#include "KitColors.h"

#include <QKeyEvent>
#include <QPainter>

namespace tavlen::ui {

namespace {

// The ring's distance from the text, outside the link: the text lines up with the text around it.
constexpr int ringOutset = 3;

// The focus ring, drawn outside the link over the link's parent, since a widget paints only inside itself.
class LinkFocusRing final : public QWidget
{
public:
    explicit LinkFocusRing(const KitLinkButton& link)
        : QWidget(link.parentWidget())
        , m_link(link)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    // Around the link while it has the focus, over its siblings.
    void follow()
    {
        if (parentWidget() != m_link.parentWidget()) {
            setParent(m_link.parentWidget());
        }
        const bool shows = parentWidget() && m_link.isVisible() && m_link.hasFocus();
        if (shows) {
            setGeometry(m_link.geometry().adjusted(-ringOutset, -ringOutset, ringOutset, ringOutset));
            raise();
        }
        setVisible(shows);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_link.hasFocus() || !showsKeyboardFocus(&m_link)) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(focusRingColor(m_link.palette()), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    }

private:
    const KitLinkButton& m_link;
};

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

KitLinkButton::~KitLinkButton()
{
    delete m_ring;
}

QSize KitLinkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()), metrics.height()};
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
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    // A mouse press that clears the keyboard's mark repaints the link; its ring follows.
    if (m_ring) {
        m_ring->update();
    }
}

bool KitLinkButton::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        update();
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        if (!m_ring && hasFocus() && parentWidget()) {
            m_ring = new LinkFocusRing(*this);
        }
        if (m_ring) {
            static_cast<LinkFocusRing*>(m_ring.data())->follow();
        }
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
