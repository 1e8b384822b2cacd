/*
 * Feeds Qt's events to the hover controller and carries out what it orders. Enter and move events
 * store the cursor and ask for a hover; the controller then calls hoverTarget, which puts the
 * item's content builder aside in m_lastContent, and showTooltip, which runs it. The popup is made
 * for the first tooltip and reused afterwards. One eventFilter serves both the popup and, while a
 * tooltip is up, the whole application.
 */
#include "ChartHoverView.h"

#include "KitPopup.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace tavlen::ui {

namespace {

// The upper bound for a tooltip, applied to each side alone: a hint of 500 x 100 becomes 320 x
// 100.
constexpr QSize tooltipProposal(320, 240);

} // namespace

ChartHoverView::TimerClock::TimerClock()
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        // Moved out before the call, because the callback may start or stop this clock and so
        // overwrite m_callback while it is still running.
        std::function<void()> callback = std::move(m_callback);
        m_callback = nullptr;
        if (callback) {
            callback();
        }
    });
}

void ChartHoverView::TimerClock::start(std::chrono::milliseconds delay, std::function<void()> callback)
{
    m_callback = std::move(callback);
    m_timer.start(delay);
}

void ChartHoverView::TimerClock::stop()
{
    m_timer.stop();
    m_callback = nullptr;
}

ChartHoverView::ChartHoverView(QWidget* parent)
    : QWidget(parent)
    , m_anchor(new QWidget(this))
    , m_controller(std::make_unique<ChartHoverController>(static_cast<ChartHoverSurface&>(*this), m_clock))
{
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    m_anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The anchor stays hidden; it lends the popup a widget whose geometry is the item's rectangle.
    m_anchor->hide();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &ChartHoverView::handleApplicationState);
}

ChartHoverView::~ChartHoverView()
{
    // The order matters. Dismissing first takes the application's event filter off while
    // controller and popup both exist; the controller then goes while its clock and surface are
    // alive. The popup loses its filter before it is deleted, since its last events would
    // otherwise reach eventFilter with no controller left.
    m_controller->dismissTooltip(false);
    m_controller.reset();
    if (m_popup) {
        m_popup->removeEventFilter(this);
        delete m_popup;
    }
}

KitPopup* ChartHoverView::tooltip() const
{
    return m_popup && m_popup->isVisible() ? m_popup.data() : nullptr;
}

void ChartHoverView::enterEvent(QEnterEvent* event)
{
    m_cursor = event->position();
    m_globalCursor = event->globalPosition();
    m_controller->refreshHover();
}

void ChartHoverView::mouseMoveEvent(QMouseEvent* event)
{
    m_cursor = event->position();
    m_globalCursor = event->globalPosition();
    m_controller->refreshHover();
}

void ChartHoverView::leaveEvent(QEvent*)
{
    m_controller->pointerExited();
}

void ChartHoverView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Silent, so whoever keeps a copy of the selection has to clear it on hiding, as
    // ChartIssueStrip does.
    m_controller->dismissTooltip(false);
}

bool ChartHoverView::eventFilter(QObject* watched, QEvent* event)
{
    // While the application's filter is on as well, a popup event passes here twice; the
    // controller's calls bear the repetition. A hide that closeTooltip caused is left out, so
    // tooltipDidClose hears only of the others.
    if (watched == m_popup.data()) {
        if (event->type() == QEvent::Enter) {
            m_controller->setTooltipHovered(true);
        } else if (event->type() == QEvent::Leave) {
            m_controller->setTooltipHovered(false);
        } else if (event->type() == QEvent::Hide && !m_isClosingTooltip) {
            m_controller->tooltipDidClose();
        }
        return false;
    }
    using Event = ChartHoverController::MonitoredEvent;
    // The application's filter also sees events sent to objects that are not widgets, such as
    // window handles; for those this is null and pointer events are dropped below.
    auto* widget = qobject_cast<QWidget*>(watched);
    // Every event passes on unchanged, Escape included.
    switch (event->type()) {
    case QEvent::KeyPress: {
        const bool escape = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        m_controller->handleMonitoredEvent(escape ? Event::escapeKey : Event::otherKey, true);
        break;
    }
    case QEvent::MouseMove:
    case QEvent::Wheel: {
        if (!widget || watched == this) {
            break; // this layer's own moves arrive as mouse events already
        }
        // In Qt 6 mouse and wheel events both derive from QSinglePointEvent, so one cast serves
        // both.
        const auto* pointer = static_cast<QSinglePointEvent*>(event);
        // Both positions are stored before the controller is told, because it reads them back
        // through cursorPosition and isMouseInsideTooltip.
        m_globalCursor = pointer->globalPosition();
        m_cursor = mapFromGlobal(m_globalCursor);
        const bool dragging = event->type() == QEvent::MouseMove && (pointer->buttons() & Qt::LeftButton);
        const Event kind = event->type() == QEvent::Wheel ? Event::wheel : (dragging ? Event::drag : Event::mouseMove);
        m_controller->handleMonitoredEvent(kind, widget->window() == window());
        break;
    }
    default:
        break;
    }
    return false;
}

bool ChartHoverView::hasWindow() const
{
    return isVisible() && window() && window()->isVisible();
}

bool ChartHoverView::isApplicationActive() const
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

QPointF ChartHoverView::cursorPosition() const
{
    return m_cursor;
}

QRectF ChartHoverView::visibleRect() const
{
    // The bounding box of what parents and overlapping widgets leave visible; empty while the
    // layer is hidden, so no point lies inside.
    return QRectF(visibleRegion().boundingRect());
}

std::optional<ChartHoverTarget> ChartHoverView::hoverTarget(QPointF point) const
{
    std::optional<ChartHoverItem> item = hoverItem(point);
    if (!item) {
        return std::nullopt;
    }
    // Overwritten at every hit, even on the item already shown. The controller calls showTooltip,
    // if at all, right after the hit, so the builder there belongs to its target.
    m_lastContent = std::move(item->makeContent);
    return item->target;
}

bool ChartHoverView::isMouseInsideTooltip() const
{
    // The popup is a window of its own with a frame in screen coordinates, hence the global
    // cursor.
    return m_popup && m_popup->isVisible() && m_popup->frameGeometry().contains(m_globalCursor.toPoint());
}

bool ChartHoverView::isTooltipShown() const
{
    return m_popup && m_popup->isVisible();
}

void ChartHoverView::showTooltip(const ChartHoverTarget& target)
{
    if (!m_popup) {
        m_popup = new KitPopup(KitPopup::Kind::hover);
        // The pointer may travel into the tooltip to select and scroll its text.
        m_popup->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        m_popup->setSizeRule([](QSize hint) { return hint.boundedTo(tooltipProposal); });
        m_popup->installEventFilter(this);
    }
    m_popup->setContent(m_lastContent ? m_lastContent() : nullptr);
    moveTooltip(target.rect);
}

void ChartHoverView::moveTooltip(const QRectF& rect)
{
    // Rounded outwards to whole pixels: x from 10.4 to 22.4 becomes 10 to 23. The popup must exist
    // by now; showTooltip makes it, and the controller moves only a tooltip that is shown.
    m_anchor->setGeometry(rect.toAlignedRect());
    m_popup->showAt(m_anchor, PopupEdge::above);
}

void ChartHoverView::closeTooltip()
{
    if (m_popup && m_popup->isVisible()) {
        // Tells eventFilter that this hide is the controller's own.
        m_isClosingTooltip = true;
        m_popup->hide();
        m_isClosingTooltip = false;
    }
    // Content goes even when the popup was already hidden from elsewhere.
    if (m_popup) {
        m_popup->setContent(nullptr);
    }
}

void ChartHoverView::setEventMonitorInstalled(bool installed)
{
    if (installed) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

void ChartHoverView::handleApplicationState(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive) {
        m_controller->applicationDeactivated();
    }
}

} // namespace tavlen::ui
