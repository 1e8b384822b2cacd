/*
 * Toggles the connection popover and mirrors the browser state in the label, the tooltip and the
 * accessible value. m_showsConnection is the shared record of whether the popover is wanted:
 * clicks flip it through setShowsConnection(), the popup's closed signal clears it, and painting
 * reads it. State changes take a separate path, through refresh(), and leave the popover alone.
 */
#include "BrowserConnectionButton.h"

#include "Accessibility.h"
#include "BrowserClientState.h"
#include "BrowserConnection.h"
#include "BrowserConnectionButtonAccessible.h"
#include "BrowserConnectionLabel.h"
#include "BrowserConnectionPopover.h"
#include "ChromeLauncher.h"
#include "ExtensionsAddressCopy.h"
#include "KitColors.h"
#include "KitPopup.h"
#include "ShellText.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace tavlen::ui {

BrowserConnectionButton::BrowserConnectionButton(BrowserConnection& connection,
                                                 std::shared_ptr<ChromeLauncher> launcher,
                                                 QString extensionFolder,
                                                 QWidget* parent)
    : QAbstractButton(parent)
    , m_connection(connection)
    , m_launcher(std::move(launcher))
    , m_extensionFolder(std::move(extensionFolder))
    , m_addressCopy(new ExtensionsAddressCopy(connection, this))
    , m_label(new BrowserConnectionLabel)
    , m_popup(new KitPopup(KitPopup::Kind::interactive, this))
{
    // Comes before anything can ask for this button's accessible interface, since Qt keeps the
    // interface it first made for an object.
    BrowserConnectionButtonAccessible::install();
    setIdentifier(this, shell_text::connectionButtonIdentifier);
    setAccessibility(this, shell_text::connectionLabel, shell_text::connectionHint);
    setFocusPolicy(Qt::TabFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(m_label);
    // The click that closes the popover on the button must not open it again.
    m_popup->setAttribute(Qt::WA_NoMouseReplay);
    connect(this, &QAbstractButton::clicked, this, [this] { setShowsConnection(!m_showsConnection); });
    connect(m_popup, &KitPopup::closed, this, &BrowserConnectionButton::handlePopupClosed);
    observeBrowserState(m_connection.state(), this, [this] { refresh(); });
    refresh();
}

BrowserConnectionButton::~BrowserConnectionButton() = default;

// The flag changes before the popup does, so handlePopupClosed(), run by close(), finds it already
// false. showPopover() may set it back to false when it cannot show anything.
void BrowserConnectionButton::setShowsConnection(bool shows)
{
    if (m_showsConnection == shows) {
        return;
    }
    m_showsConnection = shows;
    if (shows) {
        showPopover();
    } else if (m_popup->isVisible()) {
        m_popup->close();
    }
}

BrowserConnectionPopover* BrowserConnectionButton::popover() const
{
    return qobject_cast<BrowserConnectionPopover*>(m_popup->content());
}

QSize BrowserConnectionButton::sizeHint() const
{
    // Only the height has a minimum: a layout hint of 90 by 24 becomes 90 by 30, while 90 by 34
    // stays as it is.
    return layout()->sizeHint().expandedTo(QSize(0, 30));
}

void BrowserConnectionButton::paintEvent(QPaintEvent*)
{
    // At rest only the label shows. Hovering adds a faint fill of 0.08; a press or an open popover
    // takes precedence with 0.14.
    if (!m_hovered && !isDown() && !m_showsConnection) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(primaryColor(palette()), isDown() || m_showsConnection ? 0.14 : 0.08));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

void BrowserConnectionButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void BrowserConnectionButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void BrowserConnectionButton::refresh()
{
    const BrowserConnectionFacts facts =
        BrowserConnectionFacts::from(m_connection.state(), m_connection.canSelectProfile());
    const BrowserConnectionStatus status = browserConnectionStatus(facts);
    // Compared before setStatus() overwrites the old status. The tooltip is set regardless,
    // because the error message can change while the status stays the same.
    const bool changed = status != m_label->status();
    m_label->setStatus(status);
    setToolTip(connectionTooltip(status, facts.errorMessage));
    if (changed && QAccessible::isActive()) {
        // A screen reader hears the new status as the button's value.
        QAccessibleValueChangeEvent event(this, statusShortText(status));
        QAccessible::updateAccessibility(&event);
    }
}

void BrowserConnectionButton::showPopover()
{
    // A button not yet in a shown window has nothing to anchor to; the next click shows the popover.
    if (!window()->isVisible()) {
        // Cleared directly, or the next click would count as a close and show nothing.
        m_showsConnection = false;
        return;
    }
    auto* content = new BrowserConnectionPopover(m_connection, m_launcher, m_extensionFolder, *m_addressCopy);
    // The popup is the context, so the connection ends with either the content or the popup. A
    // size change arriving while the popup is hidden is ignored.
    connect(content, &BrowserConnectionPopover::sizeHintChanged, m_popup, [popup = m_popup] {
        if (popup->isVisible()) {
            popup->reposition();
        }
    });
    m_popup->setContent(content);
    m_popup->showAt(this);
    update();
}

void BrowserConnectionButton::handlePopupClosed()
{
    // The popup can also close without setShowsConnection(), so the flag is cleared here too;
    // otherwise the next click would only reset it. If the popover is opened again before the
    // queued call runs, the flag is true by then and the new content stays. With this as context,
    // the call is dropped if the button is destroyed first.
    m_showsConnection = false;
    update();
    // The content goes once the close has been handled, so nothing of it is kept between showings.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_showsConnection) {
                m_popup->setContent(nullptr);
            }
        },
        Qt::QueuedConnection);
}

} // namespace tavlen::ui
