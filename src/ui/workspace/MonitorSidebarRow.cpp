/*
 * Lays out one sidebar row and turns the mouse events on it into a selection or a drag. Its owner
 * pushes in the monitor and the schedule facts, which go on to the two indicators, while the page
 * line is read from the workspace whenever its summaries or its error change. Press, move and
 * release share the optional press position: a left press sets it, and either the start of a drag
 * or the release clears it, so one press gives a click or a drag but not both. A drag builds its
 * data first and draws the preview only when there is data to carry.
 */
#include "MonitorSidebarRow.h"

#include "ElidedLabel.h"
#include "KitTextColor.h"
#include "MonitorReorderDrop.h"
#include "MonitorScheduleIndicator.h"
#include "MonitorStatusIndicator.h"
#include "MonitorWorkspace.h"
#include "QtText.h"
#include "SidebarPageLine.h"
#include "StepsStore.h"
#include "TextStyles.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tavlen::ui {

namespace {

constexpr int previewSideMargin = 10;
constexpr int previewTopMargin = 8;
constexpr double previewCornerRadius = 8;

} // namespace

// The indicators are built from m_monitor, not from the parameter, which has been moved from by
// then. This relies on m_monitor being declared before them in the class.
MonitorSidebarRow::MonitorSidebarRow(
    Monitor monitor, MonitorWorkspace& workspace, StepsStore& stepsStore, MonitorScheduleFacts facts, QWidget* parent)
    : QWidget(parent)
    , m_monitor(std::move(monitor))
    , m_workspace(workspace)
    , m_store(stepsStore)
    , m_facts(facts)
    , m_schedule(new MonitorScheduleIndicator(m_monitor, facts.state, MonitorScheduleIndicator::Size::sidebar, this))
    , m_name(new ElidedLabel(this))
    , m_page(new ElidedLabel(this))
    , m_status(
          new MonitorStatusIndicator(m_monitor, workspace, stepsStore, MonitorStatusIndicator::Size::sidebar, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    layout->addWidget(m_schedule, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    QFont nameFont = font();
    nameFont.setWeight(QFont::Medium);
    m_name->setFont(nameFont);
    m_name->setTextIsTooltip(true);
    m_page->setFont(textStyleFont(TextStyle::caption));
    m_page->setSecondary(true);
    texts->addWidget(m_name);
    texts->addWidget(m_page);
    // The stretch of 1 gives the spare width to the texts, so the two indicators keep their own
    // size at the row's ends.
    layout->addLayout(texts, 1);
    layout->addWidget(m_status, 0, Qt::AlignVCenter);
    m_name->setObjectName(QStringLiteral("monitor-row-name"));
    m_page->setObjectName(QStringLiteral("monitor-row-page"));

    m_name->setText(toQString(m_monitor.name));
    // The indicator's constructor takes no queued flag, so the first one is passed here. A later
    // setScheduleFacts with the same facts would return early and not pass it.
    m_status->setQueued(facts.isQueued);
    connect(&workspace, &MonitorWorkspaceState::sidebarSummariesChanged, this, [this] { refreshPageLine(); });
    connect(&workspace, &MonitorWorkspaceState::sidebarErrorChanged, this, [this] { refreshPageLine(); });
    refreshPageLine();
}

void MonitorSidebarRow::setMonitor(const Monitor& monitor)
{
    m_monitor = monitor;
    m_name->setText(toQString(monitor.name));
    m_schedule->setMonitor(monitor);
    m_status->setMonitor(monitor);
    // The page line is looked up by the monitor's id, so this has to follow the assignment of
    // m_monitor.
    refreshPageLine();
}

void MonitorSidebarRow::setScheduleFacts(const MonitorScheduleFacts& facts)
{
    if (facts == m_facts) {
        return;
    }
    m_facts = facts;
    m_schedule->setScheduleState(facts.state);
    m_status->setQueued(facts.isQueued);
}

void MonitorSidebarRow::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted) {
        return;
    }
    m_highlighted = highlighted;
    // On the selection everything in the row takes the selection's colours, the page line's secondary text too.
    setOnSelection(this, highlighted);
}

void MonitorSidebarRow::refreshPageLine()
{
    const std::optional<std::string> domain = summaryDomain(m_workspace.sidebarSummaries(), m_monitor.id);
    m_page->setText(monitorPageText(domain, m_workspace.sidebarError().has_value()));
    m_page->setToolTip(monitorPageHelp(domain));
}

std::unique_ptr<QMimeData> MonitorSidebarRow::makeDragData() const
{
    auto data = std::make_unique<QMimeData>();
    const auto& store = m_workspace.stepsStore();
    // A missing steps store counts as not navigating. When reordering is not allowed the data
    // stays without a format, which is how startDrag learns that there is nothing to drag.
    if (canReorderMonitors(m_workspace.canStartAction(), store && store->isNavigating())) {
        data->setText(toQString(monitorDragPayload(m_monitor.id)));
    }
    return data;
}

QPixmap MonitorSidebarRow::dragPreview()
{
    const QSize content(m_contentWidth, height());
    // For a content of 200 by 40 the card is 220 by 56. At a pixel ratio of 2 the pixmap has 440
    // by 112 device pixels, while the painter goes on using the logical size.
    const QSize card(content.width() + 2 * previewSideMargin, content.height() + 2 * previewTopMargin);
    const qreal scale = devicePixelRatioF();
    QPixmap pixmap(card * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(card)), previewCornerRadius, previewCornerRadius);
    painter.setClipPath(shape);
    // The row's own widgets draw their content (grabbed on their own: a graphics effect, such as the schedule
    // indicator's fade, is drawn at the wrong place when rendered through an offset painter). A selected row's
    // texts are drawn in the primary colour for the card, as an unselected row's, not in the selection's.
    const bool highlighted = m_highlighted;
    // Repaints the row unselected for the grab and puts the old state back afterwards. For an
    // unselected row both calls return early.
    setHighlighted(false);
    painter.fillPath(shape, palette().color(QPalette::Window));
    painter.drawPixmap(QPoint(previewSideMargin, previewTopMargin), grab(QRect(QPoint(0, 0), content)));
    setHighlighted(highlighted);
    return pixmap;
}

void MonitorSidebarRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressPosition = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void MonitorSidebarRow::mouseMoveEvent(QMouseEvent* event)
{
    // The distance is the sum of both directions: with a start distance of 10, a move of 6 across
    // and 4 down is enough.
    if (m_pressPosition && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *m_pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag, which blocks in exec while events are still handled, so that no
        // further move starts a second drag and no release counts as a click. This also holds when
        // startDrag finds nothing to carry.
        m_pressPosition.reset();
        startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void MonitorSidebarRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A press and release without a drag in between is a click.
    if (event->button() == Qt::LeftButton && m_pressPosition) {
        m_pressPosition.reset();
        m_workspace.select(m_monitor.id);
    }
    QWidget::mouseReleaseEvent(event);
}

void MonitorSidebarRow::resizeEvent(QResizeEvent* event)
{
    m_contentWidth = width();
    QWidget::resizeEvent(event);
}

void MonitorSidebarRow::startDrag()
{
    std::unique_ptr<QMimeData> data = makeDragData();
    if (data->formats().isEmpty()) {
        return; // an empty item: nothing a drop could use
    }
    auto* drag = new QDrag(this);
    drag->setPixmap(dragPreview());
    // The pointer holds the card at the content's left edge, halfway down, wherever the row was
    // pressed. For a row 40 high that is (10, 28), the middle of the 56 high card.
    drag->setHotSpot(QPoint(previewSideMargin, previewTopMargin + height() / 2));
    // The drag takes ownership of the data, hence the release. Qt deletes the drag object itself
    // once the operation is over.
    drag->setMimeData(data.release());
    drag->exec(Qt::MoveAction);
}

} // namespace tavlen::ui
