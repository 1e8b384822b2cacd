/*
 * Shows one monitor's status in a fixed box where a symbol and a progress ring lie on top of each
 * other, with one of them visible at a time. The signals of the stores and the workspace, the two
 * setters and a palette change all lead to refresh, which reads the facts again, derives the
 * status and updates the box and the caption or Stop button in one pass. The status and facts of
 * the last refresh are kept in members, and title() and helpText() answer from them.
 */
#include "MonitorStatusIndicator.h"

#include "Accessibility.h"
#include "AccessibleTraits.h"
#include "Icons.h"
#include "KitColors.h"
#include "KitTextColor.h"
#include "MonitorCheckStore.h"
#include "MonitorProgressRing.h"
#include "MonitorWorkspace.h"
#include "QtText.h"
#include "StepsStore.h"
#include "TavlenButton.h"
#include "TextStyles.h"
#include "WorkspaceViewText.h"

#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tavlen::ui {

namespace {

// Ring and symbol are smaller than the box in both sizes: a ring of 32 in a box of 36 leaves 2 on
// each side, one of 18 in 24 leaves 3. The box therefore keeps its size when one replaces the
// other.
struct IndicatorMetrics
{
    int box;
    double ringDiameter;
    int symbolSize;
    int spacing;
};

IndicatorMetrics metricsOf(MonitorStatusIndicator::Size size)
{
    if (size == MonitorStatusIndicator::Size::detail) {
        return {36, 32, 28, 6};
    }
    return {24, 18, 13, 3};
}

} // namespace

// The symbol and the ring take the box as their parent, so m_symbolBox has to be declared before
// them in the class. Only one of m_caption and m_stopButton is created, depending on the size; the
// other stays null.
MonitorStatusIndicator::MonitorStatusIndicator(
    Monitor monitor, MonitorWorkspace& workspace, StepsStore& stepsStore, Size size, QWidget* parent)
    : QWidget(parent)
    , m_monitor(std::move(monitor))
    , m_workspace(workspace)
    , m_store(stepsStore)
    , m_size(size)
    , m_symbolBox(new QWidget(this))
    , m_symbol(new QLabel(m_symbolBox))
    , m_ring(new MonitorProgressRing(metricsOf(size).ringDiameter, m_symbolBox))
{
    const IndicatorMetrics metrics = metricsOf(size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(metrics.spacing);
    m_symbolBox->setFixedSize(metrics.box, metrics.box);
    auto* stack = new QStackedLayout(m_symbolBox);
    // In this mode the layout keeps all its widgets showing instead of just the current one, which
    // leaves it to refresh to choose between symbol and ring.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_symbol->setAlignment(Qt::AlignCenter);
    // The box is the one element; what it holds is drawing.
    setAccessibleTraits(m_symbol, AccessibleTraits::hiddenElement(QAccessible::Graphic));
    setAccessibleTraits(m_ring, AccessibleTraits::hiddenElement(QAccessible::ProgressBar));
    stack->addWidget(m_symbol);
    stack->addWidget(m_ring);
    stack->setAlignment(m_ring, Qt::AlignCenter);
    layout->addWidget(m_symbolBox, 0, Qt::AlignHCenter);
    setIdentifier(m_symbolBox,
                  itemIdentifier(size == Size::detail ? QStringLiteral("monitor-status-detail-")
                                                      : QStringLiteral("monitor-status-sidebar-"),
                                 m_monitor.id));

    if (size == Size::detail) {
        m_caption = new QLabel(this);
        m_caption->setFont(withEqualWidthDigits(textStyleFont(TextStyle::caption)));
        setTextColor(m_caption, &secondaryColor);
        // The symbol box already says the title.
        setAccessibleTraits(m_caption, AccessibleTraits::hiddenElement(QAccessible::StaticText));
        // Mouse events pass through the caption to what lies beneath it.
        m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(m_caption, 0, Qt::AlignHCenter);
    } else {
        m_stopButton = new TavlenButton(
            text::stop, {TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::compact}, this);
        // The id is read at the moment of the click, so the button follows a monitor given later
        // by setMonitor.
        connect(m_stopButton, &QAbstractButton::clicked, this, [this] { m_store.cancelExecution(m_monitor.id); });
        layout->addWidget(m_stopButton, 0, Qt::AlignHCenter);
    }

    // The handler takes no account of what has changed: it reads everything again for its own
    // monitor. That is why one function can serve all the signals below, and why a new input to
    // the status needs a connection here as well.
    const auto update = [this] { refresh(); };
    const StepsStoreState& state = m_store.state();
    connect(&state, &StepsStoreState::activeMonitorIDChanged, this, update);
    connect(&state, &StepsStoreState::cancellingMonitorIDChanged, this, update);
    connect(&state, &StepsStoreState::latestExecutionOutcomesChanged, this, update);
    connect(&state, &StepsStoreState::latestExecutionCompletedAtMillisecondsChanged, this, update);
    connect(&m_store.executor(), &StepsExecutor::progressChanged, this, update);
    MonitorCheckStore& results = m_store.results();
    connect(&results, &MonitorCheckStore::storingResultsChanged, this, update);
    connect(&results, &MonitorCheckStore::resultStorageErrorsChanged, this, update);
    connect(&results, &MonitorCheckStore::pendingResultsChanged, this, update);
    connect(&m_workspace, &MonitorWorkspaceState::sidebarSummariesChanged, this, update);
    connect(&m_workspace, &MonitorWorkspaceState::sidebarErrorChanged, this, update);
    // The signals tell only of later changes, so the first state has to be drawn here.
    refresh();
}

void MonitorStatusIndicator::setMonitor(const Monitor& monitor)
{
    if (monitor == m_monitor) {
        return;
    }
    m_monitor = monitor;
    refresh();
}

void MonitorStatusIndicator::setQueued(bool isQueued)
{
    if (isQueued == m_isQueued) {
        return;
    }
    m_isQueued = isQueued;
    refresh();
}

QString MonitorStatusIndicator::title() const
{
    return monitorStatusTitle(m_status, m_facts.progress);
}

QString MonitorStatusIndicator::helpText() const
{
    // The status and facts are those of the last refresh, but the summary is looked up at the time
    // of the call.
    return monitorStatusHelpText(m_status, m_facts, summary());
}

std::optional<MonitorSidebarSummary> MonitorStatusIndicator::summary() const
{
    const auto& summaries = m_workspace.sidebarSummaries();
    if (const auto found = summaries.find(m_monitor.id); found != summaries.end()) {
        return found->second;
    }
    // No entry is a normal case: the status is then derived from the facts and the queued flag
    // alone, and ends as not checked or unavailable when those say nothing.
    return std::nullopt;
}

void MonitorStatusIndicator::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        refresh(); // the symbol is tinted with the text colour (a selected row, a change of appearance)
    }
}

void MonitorStatusIndicator::refresh()
{
    // The order matters: the status is derived from the new facts, and title() reads both members,
    // so calling it earlier would give the title of the state before.
    m_facts = MonitorStatusFacts::of(m_monitor.id, m_store);
    const auto currentSummary = summary();
    m_status = deriveMonitorStatus(m_facts, currentSummary, m_isQueued, m_workspace.sidebarError().has_value());
    const QString statusTitle = title();
    const QString monitorName = toQString(m_monitor.name);
    const bool ring = showsProgressRing(m_status);
    const IndicatorMetrics metrics = metricsOf(m_size);

    m_ring->setVisible(ring);
    m_symbol->setVisible(!ring);
    // One element for the box: a progress element while the ring shows, else the image of the status symbol.
    AccessibleTraits traits = AccessibleTraits::of(QAccessible::Graphic);
    if (ring) {
        // Without progress the fraction is 0, so the ring is empty while a check is being
        // prepared, and the title stands in for the step count in the accessible description.
        const double fraction = monitorProgressFraction(m_facts.progress);
        m_ring->setFractionCompleted(fraction);
        traits = AccessibleTraits::progressElement(
            fraction, m_facts.progress ? monitorProgressDescription(*m_facts.progress) : statusTitle);
    } else {
        const qreal ratio = devicePixelRatioF();
        // Only statuses without a ring get here, and those have a symbol name. The pixmap is drawn
        // again on each pass because the colour is fixed in it.
        m_symbol->setPixmap(kitIconPixmap(monitorStatusSymbol(m_status),
                                          primaryColor(palette()),
                                          QSize(metrics.symbolSize, metrics.symbolSize),
                                          ratio));
    }
    setAccessibleTraits(m_symbolBox, traits);
    m_symbolBox->setAccessibleName(statusTitle + text::forMonitor + monitorName);
    // Uses the summary the status was derived from, so that the tooltip and the symbol agree.
    m_symbolBox->setToolTip(monitorStatusHelpText(m_status, m_facts, currentSummary));

    if (m_caption) {
        // The caption accompanies the ring only; beside a symbol its text is kept up to date but
        // hidden.
        m_caption->setVisible(ring);
        m_caption->setText(statusTitle);
    }
    if (m_stopButton) {
        const bool stopping = m_status == MonitorStatus::stopping;
        // The button stays while the check is stopping, but disabled, so that a second click
        // cannot ask for the same cancellation. While results are being saved the ring still shows
        // but the button is gone.
        m_stopButton->setVisible(m_status == MonitorStatus::inProgress || stopping);
        m_stopButton->setEnabled(!stopping);
        m_stopButton->setToolTip(stopping ? text::stopping : text::stopExecution);
        m_stopButton->setAccessibleName(text::stopCheckFor + monitorName);
    }
}

} // namespace tavlen::ui
