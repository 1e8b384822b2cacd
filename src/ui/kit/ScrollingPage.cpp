#include "ScrollingPage.h"

#include "ScrollIntoSight.h"
#include "UserFocusMoves.h"

#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tavlen::ui {

namespace {

int heightAt(const QWidget* widget, int width)
{
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

} // namespace

QRect showablePart(const QWidget* widget, const QWidget* within)
{
    QRect part(widget->mapTo(within, QPoint(0, 0)), widget->size());
    for (const QWidget* holder = widget->parentWidget(); holder; holder = holder->parentWidget()) {
        part &= QRect(holder->mapTo(within, QPoint(0, 0)), holder->size());
        if (holder == within) {
            break;
        }
    }
    return part;
}

ScrollingPage::ScrollingPage(QWidget* head, QWidget* body, QWidget* parent)
    : QScrollArea(parent)
    , m_head(head)
    , m_body(body)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page is no stop of its own for Tab: its widgets are.
    setFocusPolicy(Qt::NoFocus);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(head);
    // The body takes what the head leaves, whatever its own contents would like.
    body->setSizePolicy(body->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    column->addWidget(body, 1);
    setWidget(page);
    page->installEventFilter(this);
    m_focusMoves = new UserFocusMoves(
        [this](QWidget* focused, UserFocusMoves::Move move) {
            if (widget()->isAncestorOf(focused)) {
                // After the panes inside have scrolled it into their own sight, which they do once focus has moved.
                QMetaObject::invokeMethod(
                    this,
                    [this, focused = QPointer(focused), move] {
                        bringIntoSight(focused, move == UserFocusMoves::Move::inAnswer);
                    },
                    Qt::QueuedConnection);
            }
        },
        this);
}

void ScrollingPage::revealFocusInAnswer()
{
    m_focusMoves->expectAnswer();
}

void ScrollingPage::setLeastBodyHeight(std::function<int()> height)
{
    m_leastBodyHeight = std::move(height);
    updatePage();
}

void ScrollingPage::setPassingHeadHeight(std::function<int()> height)
{
    m_passingHeadHeight = std::move(height);
    updatePage();
}

QSize ScrollingPage::sizeHint() const
{
    return widget()->sizeHint();
}

QSize ScrollingPage::minimumSizeHint() const
{
    // As narrow as its page and as short as its head, as the head and body were side by side in a column.
    const QSize page = widget()->minimumSizeHint();
    const int bar = verticalScrollBar()->isVisibleTo(this) ? verticalScrollBar()->sizeHint().width() : 0;
    return {page.width() + bar, m_head->minimumSizeHint().height()};
}

void ScrollingPage::updatePage()
{
    QWidget* page = widget();
    const int width = viewport()->width();
    const int shown = viewport()->height();
    const int head = heightAt(m_head, width);
    const int passing = m_passingHeadHeight ? m_passingHeadHeight() : 0;
    const int least = m_leastBodyHeight ? m_leastBodyHeight() : 0;
    const int roomy = shown - (head - passing);
    const int body = roomy >= least ? roomy : shown;
    const int headBefore = std::exchange(m_headHeight, head);
    const int value = verticalScrollBar()->value();
    const bool hadBar = verticalScrollBar()->isVisibleTo(this);
    page->resize(width, head + body);
    if (headBefore >= 0 && head != headBefore) {
        // The body stays where it was on the screen while the head grows or shrinks above it.
        verticalScrollBar()->setValue(value + head - headBefore);
    }
    if (verticalScrollBar()->isVisibleTo(this) != hadBar) {
        updateGeometry();
    }
}

bool ScrollingPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        // Before the page's layout hands the head its new height, so the page grows with it in the same turn.
        updatePage();
    }
    return QScrollArea::eventFilter(watched, event);
}

void ScrollingPage::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    updatePage();
}

bool ScrollingPage::focusNextPrevChild(bool next)
{
    // The scroll area's own would bring the whole widget into sight, also where a pane inside shows only part of it;
    // the focus handler brings what can show.
    return QWidget::focusNextPrevChild(next);
}

void ScrollingPage::bringIntoSight(QWidget* focused, bool centred)
{
    if (!focused || !focused->isVisible() || !widget()->isAncestorOf(focused)) {
        return;
    }
    const QRect part = showablePart(focused, widget());
    if (part.isEmpty()) {
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    // Centred as the panes inside centre a field they focus for the user.
    const int from = centred ? part.center().y() - viewport()->height() / 2 : bar->value();
    bar->setValue(valueShowing(from, viewport()->height(), part.top(), part.bottom() + 1));
}

} // namespace tavlen::ui
