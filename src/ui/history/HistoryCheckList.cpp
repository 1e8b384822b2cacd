#include "HistoryCheckList.h"

#include "Accessibility.h"
#include "CheckRow.h"
#include "HistoryChecksChange.h"
#include "HistoryViewText.h"
#include "KitColors.h"
#include "KitTextColor.h"
#include "MonitorHistory.h"
#include "ProgressSpinner.h"
#include "ReadingPill.h"
#include "RetireWidget.h"
#include "ScrollIntoSight.h"
#include "StartDetached.h"
#include "TavlenButton.h"
#include "UserFocusMoves.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tavlen::ui {

namespace {

// Layout passes that measure newly shown rows before the positions are taken as they are.
constexpr int measurePasses = 4;

// Rows kept hidden after they scrolled out: a few screens of them, so scrolling back shows rows already made
// while the widgets kept stay bounded however far the list is scrolled.
constexpr std::size_t keptRows = 96;

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        retireWidget(item->widget());
        delete item;
    }
}

void loadOlder(MonitorHistory* model)
{
    startDetached([model] { return model->loadOlder(); });
}

} // namespace

HistoryCheckList::HistoryCheckList(MonitorHistory& model, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_model(model)
    , m_footer(new QWidget(viewport()))
{
    setIdentifier(this, QStringLiteral("history-list"));
    setAccessibleName(text::history);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // An opaque viewport lets a scroll move the pixels already drawn, so a frame paints only what comes into view.
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    m_footer->setObjectName(QStringLiteral("history-footer"));
    auto* footerLayout = new QVBoxLayout(m_footer);
    footerLayout->setContentsMargins(16, 16, 16, 16);
    footerLayout->setSpacing(8);
    footerLayout->setAlignment(Qt::AlignHCenter);
    m_footer->installEventFilter(this);

    // A collapsed row of one-line readings: the padded header line with its two-line columns, lowered to the line of
    // the readings' pills, and the divider.
    const QFontMetrics metrics(font());
    const int lowered = std::max(0, ReadingPill::firstBaseline() - metrics.ascent());
    m_estimate = 12 + lowered + 2 * metrics.lineSpacing() + 3 + 12 + 1;

    connect(&m_model, &MonitorHistory::checksChanged, this, &HistoryCheckList::handleChecksChanged);
    for (auto signal : {&MonitorHistory::isLoadingOlderChanged,
                        &MonitorHistory::olderErrorChanged,
                        &MonitorHistory::hasOlderChanged}) {
        connect(&m_model, signal, this, &HistoryCheckList::refreshFooter);
    }
    // Rows are made for the view alone, so Tab from outside the list may land on a row's control below its viewport:
    // the list scrolls it in before the panes around it bring the list into sight.
    new UserFocusMoves([this](QWidget* focused, UserFocusMoves::Move) { reveal(focused); }, this);
    m_offsets = HistoryRowOffsets(heightsOf(0, m_model.checks().size()));
    layoutRows();
    refreshFooter();
}

HistoryCheckList::~HistoryCheckList() = default;

std::vector<CheckRow*> HistoryCheckList::rows() const
{
    std::vector<CheckRow*> shown;
    for (const auto& [id, row] : m_rows) {
        shown.push_back(row);
    }
    std::sort(shown.begin(), shown.end(), [](CheckRow* a, CheckRow* b) { return a->y() < b->y(); });
    return shown;
}

CheckRow* HistoryCheckList::rowFor(const Uuid& checkID) const
{
    const auto found = m_rows.find(checkID);
    return found == m_rows.end() ? nullptr : found->second;
}

int HistoryCheckList::rowsReach() const
{
    // The rows in view are those the whole height could show, whether the sideways bar covers its foot or not, so
    // that the bar coming or going makes and measures no other rows.
    return maximumViewportSize().height();
}

int HistoryCheckList::contentWidth() const
{
    const int footer = m_footerKind == HistoryFooter::none ? 0 : m_footer->minimumSizeHint().width();
    return std::max({viewport()->width(), footer, m_rowWidths.widest()});
}

std::optional<std::int64_t> HistoryCheckList::topOf(const Uuid& checkID) const
{
    const std::optional<std::size_t> index = m_model.indexOf(checkID);
    return index ? std::optional(m_offsets.top(static_cast<int>(*index))) : std::nullopt;
}

void HistoryCheckList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutRows();
}

void HistoryCheckList::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Every row needs another width now; those out of view are measured again as they come back.
        m_rowWidths.clear();
        scheduleLayout();
    }
}

void HistoryCheckList::keyPressEvent(QKeyEvent* event)
{
    // The scroll area leaves Home and End to its content; a list goes to its ends, with or without Ctrl.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool endKey = event->key() == Qt::Key_Home || event->key() == Qt::Key_End;
    if (endKey && (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier)) {
        goToEnd(event->key() == Qt::Key_End);
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void HistoryCheckList::scrollContentsBy(int dx, int dy)
{
    if (m_layingOut) {
        return;
    }
    takeAnchorFromScroll();
    // The rows move with their pixels; the layout then finds them in place and adds the rows coming into view.
    viewport()->scroll(dx, dy);
    const QScrollBar* vertical = verticalScrollBar();
    const bool toFoot = dy != 0 && vertical->value() == vertical->maximum();
    layoutRows();
    // The rows measured as they came into view moved the foot: a scroll to the foot, the bar dragged to its end, ends
    // there, where Load older checks is.
    if (toFoot && !m_goingToFoot) {
        m_goingToFoot = true;
        scrollToEnd(true);
        m_goingToFoot = false;
    }
}

bool HistoryCheckList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        scheduleLayout();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool HistoryCheckList::eventFilter(QObject* watched, QEvent* event)
{
    // A row or the footer whose content changed may have changed height.
    if (event->type() == QEvent::LayoutRequest && watched->parent() == viewport()) {
        scheduleLayout();
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void HistoryCheckList::handleChecksChanged()
{
    // The offsets follow the model change by change, so paging in older checks costs the page, not the list.
    const HistoryChecksChange& change = m_model.lastChecksChange();
    const auto first = static_cast<int>(change.first);
    const auto count = static_cast<int>(change.count);
    const std::size_t listed = m_model.checks().size();
    if (change.kind == HistoryChecksChange::Kind::inserted &&
        static_cast<std::size_t>(m_offsets.count() + count) == listed && first <= m_offsets.count()) {
        m_offsets.insert(first, heightsOf(change.first, change.count));
    } else if (change.kind == HistoryChecksChange::Kind::removed &&
               static_cast<std::size_t>(m_offsets.count() - count) == listed && first + count <= m_offsets.count()) {
        m_offsets.erase(first, count);
    } else {
        m_offsets = HistoryRowOffsets(heightsOf(0, listed));
    }
    // Rows of checks no longer listed go, kept ones too; a listed check keeps its row.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!m_model.indexOf(it->first)) {
            dropRow(it->second);
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        if (!m_model.indexOf(it->first)) {
            dropRow(it->second.row);
            it = m_kept.erase(it);
        } else {
            ++it;
        }
    }
    // Checks that come take no width away: only a change that may have taken checks looks through the widths.
    if (change.kind != HistoryChecksChange::Kind::inserted) {
        m_rowWidths.keepListed([this](const Uuid& id) { return m_model.indexOf(id).has_value(); });
    }
    if (m_anchor && !m_model.indexOf(m_anchor->checkID)) {
        m_anchor.reset(); // the top row left: the view stays where it was
    }
    layoutRows();
}

void HistoryCheckList::reveal(QWidget* focused)
{
    if (!focused || !focused->isVisible() || !viewport()->isAncestorOf(focused)) {
        return;
    }
    QWidget* row = focused;
    while (row->parentWidget() != viewport()) {
        row = row->parentWidget();
    }
    // The whole row where it fits; the control in any case, where the row is taller than the view.
    const QRect whole = row->geometry();
    QScrollBar* vertical = verticalScrollBar();
    const int down = vertical->value();
    vertical->setValue(valueShowing(down, viewport()->height(), down + whole.top(), down + whole.bottom() + 1));
    scrollIntoSight(*this, QRect(focused->mapTo(viewport(), QPoint(0, 0)), focused->size()));
}

std::vector<int> HistoryCheckList::heightsOf(std::size_t first, std::size_t count) const
{
    std::vector<int> heights(count, m_estimate);
    if (m_measured.empty()) {
        return heights;
    }
    const std::vector<MonitorCheck>& checks = m_model.checks();
    for (std::size_t i = 0; i < count; ++i) {
        if (const auto measured = m_measured.find(checks[first + i].id); measured != m_measured.end()) {
            heights[i] = measured->second;
        }
    }
    return heights;
}

const Uuid& HistoryCheckList::idAt(int index) const
{
    return m_model.checks()[static_cast<std::size_t>(index)].id;
}

void HistoryCheckList::refreshFooter()
{
    const HistoryFooter kind = historyFooterOf(HistoryListFlags::of(m_model));
    if (kind == m_footerKind && !m_footer->layout()->isEmpty()) {
        return;
    }
    m_footerKind = kind;
    QLayout* layout = m_footer->layout();
    clearLayout(layout);
    const TavlenButtonStyle standard{TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::regular};
    switch (kind) {
    case HistoryFooter::none:
        break;
    case HistoryFooter::loadingOlder: {
        auto* row = new QWidget(m_footer);
        auto* items = new QHBoxLayout(row);
        items->setContentsMargins(0, 0, 0, 0);
        items->addWidget(new ProgressSpinner(ProgressSpinner::Size::small, row));
        items->addWidget(new QLabel(text::loadingOlderChecks, row));
        layout->addWidget(row);
        layout->setAlignment(row, Qt::AlignHCenter);
        break;
    }
    case HistoryFooter::olderError: {
        auto* message = new QLabel(m_footer);
        message->setObjectName(QStringLiteral("history-older-error"));
        message->setText(QString::fromStdString(m_model.olderError().value_or(std::string())));
        message->setTextFormat(Qt::PlainText);
        setTextColor(message, &secondaryColor);
        layout->addWidget(message);
        layout->setAlignment(message, Qt::AlignHCenter);
        auto* retry = new TavlenButton(text::retry, standard, m_footer);
        retry->setObjectName(QStringLiteral("history-older-retry"));
        connect(retry, &QAbstractButton::clicked, this, [model = &m_model] { loadOlder(model); });
        layout->addWidget(retry);
        layout->setAlignment(retry, Qt::AlignHCenter);
        break;
    }
    case HistoryFooter::loadOlder: {
        auto* button = new TavlenButton(text::loadOlderChecks, standard, m_footer);
        button->setObjectName(QStringLiteral("history-load-older"));
        connect(button, &QAbstractButton::clicked, this, [model = &m_model] { loadOlder(model); });
        layout->addWidget(button);
        layout->setAlignment(button, Qt::AlignHCenter);
        break;
    }
    }
    layoutRows();
}

void HistoryCheckList::scheduleLayout()
{
    if (m_layoutPending) {
        return;
    }
    m_layoutPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_layoutPending) {
                layoutRows();
            }
        },
        Qt::QueuedConnection);
}

void HistoryCheckList::layoutRows()
{
    if (m_layingOut) {
        return;
    }
    m_layingOut = true;
    m_layoutPending = false;
    // Rows that came into view may need more width than any made before them: laid out again at theirs. The width
    // only grows while the rows stay as they are, so the rounds end.
    int width = contentWidth();
    for (int round = 0; round < measurePasses; ++round) {
        layoutRowsAt(width);
        noteRowWidths();
        if (contentWidth() == width) {
            break;
        }
        width = contentWidth();
    }
    if (contentWidth() != width) {
        scheduleLayout();
    }
    if (!m_anchor) {
        takeAnchorFromScroll();
    }
    m_layingOut = false;
}

void HistoryCheckList::layoutRowsAt(int width)
{
    if (width != m_measuredWidth) {
        // Heights measured at another width no longer hold.
        m_measured.clear();
        m_measuredWidth = width;
        m_offsets = HistoryRowOffsets(std::vector<int>(m_model.checks().size(), m_estimate));
    }
    for (int pass = 0; pass < measurePasses; ++pass) {
        updateScrollBars(width);
        applyAnchor();
        if (!measureVisibleRows(width)) {
            break;
        }
    }
    updateScrollBars(width);
    applyAnchor();
    placeRows(width);
}

void HistoryCheckList::noteRowWidths()
{
    // Kept rows too: hidden, they follow the model's expanded check, and a row collapsed needs less.
    for (const auto& [id, row] : m_rows) {
        m_rowWidths.note(id, row->minimumSizeHint().width());
    }
    for (const auto& [id, kept] : m_kept) {
        m_rowWidths.note(id, kept.row->minimumSizeHint().width());
    }
}

void HistoryCheckList::goToEnd(bool foot)
{
    // A row's control with the focus goes out of view with its row, and Qt would hand the focus on along the window's
    // chain, out of the list: the list holds it meanwhile and gives it to the row brought into view.
    QWidget* focused = QApplication::focusWidget();
    const bool inRows = focused && viewport()->isAncestorOf(focused);
    if (inRows) {
        setFocus(Qt::OtherFocusReason);
    }
    scrollToEnd(foot);
    if (!inRows || m_offsets.count() == 0) {
        return;
    }
    if (CheckRow* row = rowFor(idAt(foot ? m_offsets.count() - 1 : 0))) {
        // Only the control is brought into sight: a row taller than the view would otherwise pull the list back from
        // its foot to the row's top.
        QWidget* control = row->expandControl();
        control->setFocus(Qt::OtherFocusReason);
        scrollIntoSight(*this, QRect(control->mapTo(viewport(), QPoint(0, 0)), control->size()));
    }
}

void HistoryCheckList::scrollToEnd(bool foot)
{
    QScrollBar* vertical = verticalScrollBar();
    if (!foot) {
        vertical->setValue(0);
        return;
    }
    // Rows measured as they come into view move the foot from where their estimates put it.
    for (int pass = 0; pass < measurePasses && vertical->value() != vertical->maximum(); ++pass) {
        vertical->setValue(vertical->maximum());
    }
}

bool HistoryCheckList::measureVisibleRows(int width)
{
    const std::int64_t top = verticalScrollBar()->value();
    const std::int64_t bottom = top + rowsReach();
    bool changed = false;
    for (int index = m_offsets.indexAt(top); index < m_offsets.count() && m_offsets.top(index) < bottom; ++index) {
        CheckRow* row = ensureRow(index);
        const int height = row->heightForWidth(width);
        const int measured = height > 0 ? height : row->sizeHint().height();
        m_measured[idAt(index)] = measured;
        if (measured != m_offsets.height(index)) {
            m_offsets.setHeight(index, measured);
            changed = true;
        }
    }
    return changed;
}

void HistoryCheckList::placeRows(int width)
{
    const int x = -horizontalScrollBar()->value();
    const std::int64_t top = verticalScrollBar()->value();
    const std::int64_t bottom = top + rowsReach();
    const int first = m_offsets.indexAt(top);
    int last = first;
    while (last < m_offsets.count() && m_offsets.top(last) < bottom) {
        ++last;
    }
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        const std::optional<std::size_t> listed = m_model.indexOf(it->first);
        const int index = listed ? static_cast<int>(*listed) : -1;
        if (index < first || index >= last) {
            if (listed) {
                keepRow(it->first, it->second);
            } else {
                dropRow(it->second);
            }
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    for (int index = first; index < last; ++index) {
        CheckRow* row = ensureRow(index);
        row->setGeometry(x, static_cast<int>(m_offsets.top(index) - top), width, m_offsets.height(index));
        if (row->isHidden()) {
            row->show();
        }
    }
    // The footer is as wide as the view, and in it wherever the list is scrolled sideways: centred in the rows'
    // whole width, its button lay beyond the view's edge. Only a view narrower than the footer scrolls it, as far as
    // it needs.
    const int footerWide = footerWidth();
    const int footerX = -std::min(horizontalScrollBar()->value(), footerWide - viewport()->width());
    const int footer = footerHeight(footerWide);
    m_footer->setGeometry(footerX, static_cast<int>(m_offsets.total() - top), footerWide, footer);
    m_footer->setVisible(footer > 0 && m_offsets.total() < bottom);
}

void HistoryCheckList::updateScrollBars(int width)
{
    const std::int64_t content = m_offsets.total() + footerHeight(footerWidth());
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, static_cast<int>(std::max<std::int64_t>(0, content - viewport()->height())));
    vertical->setPageStep(viewport()->height());
    vertical->setSingleStep(20);
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, width - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(20);
}

void HistoryCheckList::applyAnchor()
{
    if (!m_anchor) {
        return;
    }
    const std::optional<std::size_t> index = m_model.indexOf(m_anchor->checkID);
    if (!index) {
        return;
    }
    const std::int64_t target = m_offsets.top(static_cast<int>(*index)) + m_anchor->offset;
    verticalScrollBar()->setValue(static_cast<int>(std::min<std::int64_t>(target, INT32_MAX)));
}

void HistoryCheckList::takeAnchorFromScroll()
{
    const std::int64_t top = verticalScrollBar()->value();
    const int index = m_offsets.indexAt(top);
    if (index >= m_offsets.count()) {
        m_anchor.reset();
        m_scrollID.reset();
        return;
    }
    const Uuid& id = idAt(index);
    m_anchor = Anchor{id, top - m_offsets.top(index)};
    m_scrollID = id;
}

int HistoryCheckList::footerWidth() const
{
    const int least = m_footerKind == HistoryFooter::none ? 0 : m_footer->minimumSizeHint().width();
    return std::max(viewport()->width(), least);
}

int HistoryCheckList::footerHeight(int width) const
{
    if (m_footerKind == HistoryFooter::none) {
        return 0;
    }
    const int height = m_footer->heightForWidth(width);
    return height > 0 ? height : m_footer->sizeHint().height();
}

CheckRow* HistoryCheckList::ensureRow(int index)
{
    const MonitorCheck& check = m_model.checks()[static_cast<std::size_t>(index)];
    if (CheckRow* row = rowFor(check.id)) {
        return row;
    }
    CheckRow* row = nullptr;
    if (const auto kept = m_kept.find(check.id); kept != m_kept.end()) {
        row = kept->second.row;
        m_kept.erase(kept);
        // A row shows the check it was made for: one whose check the model since replaced is made again.
        if (row->check() != check) {
            dropRow(row);
            row = nullptr;
        }
    }
    if (!row) {
        row = new CheckRow(check, m_model, viewport());
        row->installEventFilter(this);
    }
    m_rows.emplace(check.id, row);
    return row;
}

void HistoryCheckList::keepRow(const Uuid& checkID, CheckRow* row)
{
    row->hide();
    const std::uint64_t serial = ++m_keptSerial;
    m_kept[checkID] = Kept{row, serial};
    m_keptOrder.emplace_back(checkID, serial);
    while (m_kept.size() > keptRows && !m_keptOrder.empty()) {
        const auto [oldest, oldestSerial] = m_keptOrder.front();
        m_keptOrder.pop_front();
        const auto found = m_kept.find(oldest);
        if (found != m_kept.end() && found->second.serial == oldestSerial) {
            dropRow(found->second.row);
            m_kept.erase(found);
        }
    }
    // Entries of rows shown again or dropped are skipped above; those left behind go once they outnumber the rows.
    if (m_keptOrder.size() > 4 * keptRows) {
        std::erase_if(m_keptOrder, [this](const std::pair<Uuid, std::uint64_t>& entry) {
            const auto found = m_kept.find(entry.first);
            return found == m_kept.end() || found->second.serial != entry.second;
        });
    }
}

void HistoryCheckList::dropRow(CheckRow* row)
{
    row->removeEventFilter(this);
    if (row->isHidden()) {
        // A kept row is off screen, in no layout, and none of its controls can be in the middle of a click: it goes
        // at once. Retired, it would first be taken out to a window of its own, which walks the window's whole
        // focus chain and resolves its fonts and palettes again.
        delete row;
    } else {
        retireWidget(row);
    }
}

} // namespace tavlen::ui
