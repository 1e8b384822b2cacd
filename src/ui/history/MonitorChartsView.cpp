#include "MonitorChartsView.h"

#include "Accessibility.h"
#include "ChartPanel.h"
#include "ChartRangeOutline.h"
#include "ChartsTabState.h"
#include "ChartsText.h"
#include "ContentUnavailableView.h"
#include "Date.h"
#include "KitColors.h"
#include "KitDivider.h"
#include "KitTextColor.h"
#include "LineLimitedLabel.h"
#include "MonitorCharts.h"
#include "ProgressSpinner.h"
#include "QtText.h"
#include "StartDetached.h"
#include "TavlenButton.h"
#include "TextStyles.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

#include <algorithm>

namespace tavlen::ui {

namespace {

constexpr int filterWidth = 208;
constexpr int errorLines = 8;
constexpr int listMargin = 16;
constexpr int headerMargin = 16;
// Between the range and the filter: side by side, and stacked where the tab is too narrow for that.
constexpr int controlsSpacing = 16;
constexpr int stackedControlsSpacing = 10;

QWidget* centred(QWidget* inner)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(inner, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return page;
}

QWidget* loadingPage()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->addWidget(new ProgressSpinner(ProgressSpinner::Size::small, row));
    layout->addWidget(new QLabel(toQString(chartsText::loadingCharts), row));
    return centred(row);
}

} // namespace

MonitorChartsView::MonitorChartsView(std::int64_t revision,
                                     MonitorCharts& model,
                                     QWidget* parent,
                                     const TimeSource& time)
    : QWidget(parent)
    , m_model(model)
    , m_time(time)
    , m_revision(revision)
    , m_load(this, [model = &m_model, time = &m_time](std::string, std::stop_token stop) -> QCoro::Task<void> {
        co_await model->load(time->date(), std::move(stop));
    })
{
    // The whole tab scrolls as one: on a short screen the range and the filter give way, and a lane is never shown
    // in a strip below them shorter than itself.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("chart-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_scroll);
    m_page = new QWidget;
    auto* rows = new QVBoxLayout(m_page);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(m_header = makeHeader());
    m_divider = new KitDivider(m_page);
    rows->addWidget(m_divider);
    rows->addWidget(m_errorRow = makeErrorRow());

    m_content = new QStackedWidget(m_page);
    m_content->addWidget(loadingPage());
    m_content->addWidget(new ContentUnavailableView(QStringLiteral("chart.xyaxis.line"),
                                                    toQString(chartsText::noReadingsTitle),
                                                    toQString(chartsText::noReadingsDescription)));
    m_content->addWidget(new ContentUnavailableView(QStringLiteral("magnifyingglass"),
                                                    toQString(chartsText::noMatchTitle),
                                                    toQString(chartsText::noMatchDescription)));
    m_lanes = new QWidget;
    m_lanes->setObjectName(QStringLiteral("chart-lanes"));
    m_list = new QVBoxLayout(m_lanes);
    m_list->setContentsMargins(listMargin, listMargin, listMargin, listMargin);
    m_list->setSpacing(16);
    m_list->addStretch(1);
    m_content->addWidget(m_lanes);
    m_content->addWidget(new QWidget);
    rows->addWidget(m_content, 1);
    m_scroll->setWidget(m_page);
    m_reloading = new ProgressSpinner(ProgressSpinner::Size::small, m_scroll);
    m_reloading->setObjectName(QStringLiteral("chart-reloading"));
    // Placed from the scroll view's own size and the lanes' place in it, which they have only once the tab's layout
    // has run, and kept in view as the tab scrolls.
    m_scroll->viewport()->installEventFilter(this);
    m_content->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &MonitorChartsView::placeReloading);

    for (auto signal :
         {&MonitorCharts::seriesChanged, &MonitorCharts::filterChanged, &MonitorCharts::hasLoadedChanged}) {
        connect(&m_model, signal, this, &MonitorChartsView::refresh);
    }
    // The end of a load or its error leaves the series shown as they are: their panels need no second look.
    for (auto signal : {&MonitorCharts::isLoadingChanged, &MonitorCharts::errorChanged}) {
        connect(&m_model, signal, this, &MonitorChartsView::refreshStatus);
    }
    connect(&m_model, &MonitorCharts::presetChanged, this, [this] {
        refreshRange();
        m_load.setKey(chartsLoadKey(m_revision, m_model.preset()));
    });
    refreshRange();
    refresh();
    m_load.setKey(chartsLoadKey(m_revision, m_model.preset()));
}

void MonitorChartsView::setRevision(std::int64_t revision)
{
    m_revision = revision;
    m_load.setKey(chartsLoadKey(m_revision, m_model.preset()));
}

std::vector<ChartPanel*> MonitorChartsView::panels() const
{
    std::vector<ChartPanel*> shown;
    for (int i = 0; i < m_list->count(); ++i) {
        if (auto* panel = qobject_cast<ChartPanel*>(m_list->itemAt(i)->widget())) {
            shown.push_back(panel);
        }
    }
    return shown;
}

QWidget* MonitorChartsView::makeHeader()
{
    auto* header = new QWidget(this);
    auto* rows = new QVBoxLayout(header);
    rows->setContentsMargins(headerMargin, headerMargin, headerMargin, headerMargin);
    rows->setSpacing(10);

    m_rangeRow = new QWidget(header);
    auto* buttons = new QHBoxLayout(m_rangeRow);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->setSpacing(4);
    setAccessibility(m_rangeRow, toQString(chartsText::timeRange));
    for (const ChartPreset preset : allChartPresets) {
        auto* button = new TavlenButton(toQString(rawValueOf(preset)),
                                        {TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::compact},
                                        m_rangeRow);
        button->setObjectName(QStringLiteral("chart-range-") + toQString(rawValueOf(preset)));
        connect(button, &QAbstractButton::clicked, this, [this, preset] { m_model.setPreset(preset); });
        buttons->addWidget(button);
        m_rangeButtons.push_back(button);
    }
    m_rangeRow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_rangeOutline = new ChartRangeOutline(m_rangeRow);

    m_controls = new QBoxLayout(QBoxLayout::LeftToRight);
    m_controls->setSpacing(controlsSpacing);
    m_controls->addWidget(m_rangeRow, 0, Qt::AlignLeft);
    m_controls->addStretch(1);
    m_controls->addWidget(m_filterBox = makeFilterBox(), 0, Qt::AlignLeft);
    rows->addLayout(m_controls);

    m_count = new QLabel(header);
    m_count->setObjectName(QStringLiteral("chart-field-count"));
    m_count->setFont(textStyleFont(TextStyle::caption));
    m_count->setAlignment(Qt::AlignRight);
    setTextColor(m_count, &secondaryColor);
    rows->addWidget(m_count);
    return header;
}

QWidget* MonitorChartsView::makeFilterBox()
{
    auto* box = new QWidget;
    box->setFixedWidth(filterWidth);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_filter = new QLineEdit(box);
    m_filter->setObjectName(QStringLiteral("chart-filter"));
    m_filter->setPlaceholderText(toQString(chartsText::filterPlaceholder));
    setAccessibility(m_filter, toQString(chartsText::filterLabel));
    connect(
        m_filter, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setFilter(fromQString(text)); });
    row->addWidget(m_filter, 1);
    m_clearFilter = new TavlenButton({TavlenButtonStyle::Variant::icon, TavlenButtonStyle::Size::compact}, box);
    m_clearFilter->setObjectName(QStringLiteral("chart-filter-clear"));
    m_clearFilter->setSymbolName(QStringLiteral("xmark.circle.fill"));
    setHelp(m_clearFilter, toQString(chartsText::clearFilter), toQString(chartsText::clearFilter));
    connect(m_clearFilter, &QAbstractButton::clicked, this, [this] { m_model.setFilter({}); });
    row->addWidget(m_clearFilter);
    return box;
}

QWidget* MonitorChartsView::makeErrorRow()
{
    auto* errorRow = new QWidget(this);
    auto* row = new QHBoxLayout(errorRow);
    row->setContentsMargins(16, 16, 16, 16);
    // On one line where the tab is wide enough, wrapped where it is not.
    m_errorText = new LineLimitedLabel(QString(), errorLines, errorRow);
    m_errorText->setObjectName(QStringLiteral("chart-error"));
    setTextColor(m_errorText, &secondaryColor);
    row->addWidget(m_errorText, 0, Qt::AlignVCenter);
    m_retry = new TavlenButton(toQString(chartsText::retry),
                               {TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::regular},
                               errorRow);
    m_retry->setObjectName(QStringLiteral("chart-retry"));
    connect(m_retry, &QAbstractButton::clicked, this, &MonitorChartsView::retry);
    // Retry follows the message; the rest of the row stays empty.
    row->addWidget(m_retry);
    row->addStretch(1);
    return errorRow;
}

void MonitorChartsView::retry()
{
    // Not tied to the tab: a retry runs to its end even when the tab goes away; the model drops a stale result.
    startDetached([model = &m_model, time = &m_time]() -> QCoro::Task<void> { co_await model->load(time->date()); });
}

void MonitorChartsView::refreshRange()
{
    for (std::size_t i = 0; i < m_rangeButtons.size(); ++i) {
        const bool selected = allChartPresets[i] == m_model.preset();
        m_rangeButtons[i]->setButtonStyle(
            {selected ? TavlenButtonStyle::Variant::primary : TavlenButtonStyle::Variant::standard,
             TavlenButtonStyle::Size::compact});
        m_rangeButtons[i]->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        if (selected) {
            m_rangeOutline->attach(m_rangeButtons[i]);
        }
    }
}

void MonitorChartsView::refresh()
{
    refreshStatus();
    refreshPanels();
}

void MonitorChartsView::refreshStatus()
{
    const std::vector<std::shared_ptr<const ChartSeries>> filtered = m_model.filteredSeriesInPlace();
    const bool hasSeries = !m_model.series().empty();
    const bool showsHeader = chartsShowsHeader(m_model.hasLoaded(), hasSeries);
    m_header->setVisible(showsHeader);
    m_divider->setVisible(showsHeader);
    const QString filter = toQString(m_model.filter());
    if (m_filter->text() != filter) {
        m_filter->setText(filter);
    }
    m_clearFilter->setVisible(!filter.isEmpty());
    m_count->setText(toQString(chartsFieldCountText(filtered.size())));
    m_errorRow->setVisible(m_model.error().has_value());
    m_errorText->setFullText(m_model.error() ? toQString(*m_model.error()) : QString());
    m_retry->setEnabled(!m_model.isLoading());
    const ChartsTabContent content =
        chartsTabContent(m_model.isLoading(), m_model.hasLoaded(), hasSeries, !filtered.empty());
    m_content->setCurrentIndex(static_cast<int>(content));
    m_reloading->setVisible(m_model.isLoading());
    placeReloading();
}

void MonitorChartsView::refreshPanels()
{
    const std::vector<std::shared_ptr<const ChartSeries>> filtered =
        m_model.hasLoaded() ? m_model.filteredSeriesInPlace() : std::vector<std::shared_ptr<const ChartSeries>>{};
    // Panels are kept by field, so a field that stays keeps its panel and the state of its strip. They share the
    // model's series rather than copying them.
    std::unordered_map<Uuid, ChartPanel*> kept;
    int index = 0;
    for (const std::shared_ptr<const ChartSeries>& series : filtered) {
        const Uuid fieldID = series->field.id;
        ChartPanel* panel = nullptr;
        const auto found = m_panels.find(fieldID);
        const bool isNew = found == m_panels.end();
        if (!isNew) {
            panel = found->second;
            m_panels.erase(found);
            panel->setSeries(series);
            m_list->removeWidget(panel);
        } else {
            panel = new ChartPanel(series);
            panel->setHeightLimit(laneHeightLimit());
        }
        m_list->insertWidget(index++, panel);
        if (isNew) {
            // Shown at once rather than by the layout's queued call: shown from there, a new panel was painted whole
            // twice, in the first frame and again in the next, and a year of texts takes tens of milliseconds a paint.
            panel->show();
        }
        kept.emplace(fieldID, panel);
    }
    for (const auto& [id, panel] : m_panels) {
        delete panel;
    }
    m_panels = std::move(kept);
    // The scroll bar is settled now rather than by the layout's queued request: when the panels overflow the tab,
    // a lane painted before that request ran was drawn at the full width, then again beside the scroll bar, and on
    // two cores a year's first lane took twice as long to appear.
    // The tab's page is measured afresh from the lanes, which lie a few layouts below it.
    m_page->layout()->invalidate();
    QEvent layoutRequest(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &layoutRequest);
}

int MonitorChartsView::laneHeightLimit() const
{
    // Scrolled to, a panel shows whole; the list's margins around it may lie outside the view.
    return m_scroll->viewport()->height();
}

void MonitorChartsView::placeReloading()
{
    // The lanes' top trailing corner, or the view's top while the lanes' top is scrolled away.
    const QRect viewport = m_scroll->viewport()->geometry();
    const int lanesTop = m_content->mapTo(m_scroll, QPoint(0, 0)).y();
    const QSize size = m_reloading->sizeHint();
    m_reloading->setGeometry(
        viewport.right() + 1 - size.width() - 12, std::max(lanesTop, viewport.top()) + 12, size.width(), size.height());
}

void MonitorChartsView::arrangeControls()
{
    // The controls scroll with the charts: their room is the scroll view's, less its vertical scroll bar. Measured
    // against the whole tab, controls up to a scroll bar wider than their room stayed side by side and the tab
    // scrolled sideways.
    const bool sideBySide = m_scroll->viewport()->width() >= headerMargin + m_rangeRow->sizeHint().width() +
                                                                 controlsSpacing + filterWidth + headerMargin;
    m_controls->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_controls->setSpacing(sideBySide ? controlsSpacing : stackedControlsSpacing);
}

bool MonitorChartsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        arrangeControls();
        for (const auto& [id, panel] : m_panels) {
            panel->setHeightLimit(laneHeightLimit());
        }
    }
    if ((watched == m_scroll->viewport() || watched == m_content) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        placeReloading();
    }
    return QWidget::eventFilter(watched, event);
}

void MonitorChartsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_model.cancel();
}

} // namespace tavlen::ui
