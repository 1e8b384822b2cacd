/*
 * Shows what a schedule will do as six labels stacked in one column. setSchedule keeps copies of
 * the rule, the enabled flag and the runtime state, and refresh works out the texts from these
 * together with the time source's date and the system's current zone. The timer calls the same
 * refresh, so a tick needs nothing from the owner. It runs between a show and a hide event; the
 * constructor sets it up but doesn't start it.
 */
#include "SchedulePreviewView.h"

#include "Accessibility.h"
#include "KitColors.h"
#include "KitTextColor.h"
#include "ScheduleCalculator.h"
#include "ScheduleEditing.h"
#include "TextStyles.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace tavlen::ui {

namespace {

// 30'000 ms is 30 seconds, so a visible preview lags the clock by about that much at most.
constexpr int tickMilliseconds = 30'000;

} // namespace

SchedulePreviewView::SchedulePreviewView(QWidget* parent, const TimeSource& time)
    : QWidget(parent)
    , m_time(time)
    , m_tick(new QTimer(this))
    , m_summary(new QLabel(this))
    , m_enabledLabel(new QLabel(this))
    , m_heading(new QLabel(this))
    , m_times(new QLabel(this))
    , m_count(new QLabel(this))
    , m_zone(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QLabel* label : {m_summary, m_enabledLabel, m_heading, m_times, m_count, m_zone}) {
        label->setFont(textStyleFont(TextStyle::callout));
        setTextColor(label, &secondaryColor);
        label->setWordWrap(true);
    }
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Must come after the loop above, which gives this label the callout font too; set earlier,
    // the medium subheadline would be lost.
    QFont enabledFont = textStyleFont(TextStyle::subheadline);
    enabledFont.setWeight(QFont::Medium);
    m_enabledLabel->setFont(enabledFont);
    // The heading and its times sit in a layout of their own, 4 pixels apart against 8 between the
    // other parts, so they read as one block.
    auto* times = new QVBoxLayout;
    times->setSpacing(4);
    times->addWidget(m_heading);
    times->addWidget(m_times);
    layout->addWidget(m_summary);
    layout->addWidget(m_enabledLabel);
    layout->addLayout(times);
    layout->addWidget(m_count);
    layout->addWidget(m_zone);
    setIdentifier(m_summary, QStringLiteral("schedule-preview-summary"));
    setIdentifier(m_heading, QStringLiteral("schedule-preview-heading"));
    setIdentifier(m_times, QStringLiteral("schedule-preview-times"));
    setIdentifier(m_count, QStringLiteral("schedule-preview-count"));
    setIdentifier(m_zone, QStringLiteral("schedule-preview-zone"));
    m_tick->setInterval(tickMilliseconds);
    connect(m_tick, &QTimer::timeout, this, &SchedulePreviewView::refresh);
}

void SchedulePreviewView::setSchedule(std::optional<ScheduleRule> rule,
                                      bool enabled,
                                      std::optional<ScheduleState> state)
{
    m_rule = std::move(rule);
    m_enabled = enabled;
    m_state = std::move(state);
    refresh();
}

void SchedulePreviewView::refresh()
{
    // This also shows m_times again, so the check for an empty list has to come later in this
    // method.
    for (QLabel* label : {m_summary, m_enabledLabel, m_heading, m_times, m_count, m_zone}) {
        label->setVisible(m_rule.has_value());
    }
    if (!m_rule) {
        return;
    }
    // The calculator is made anew on each pass, since a kept one would go on with the zone it was
    // made in.
    const SchedulePreviewContent content =
        schedulePreviewContent(*m_rule, m_enabled, m_time.date(), m_state, ScheduleCalculator::inCurrentZone());
    m_summary->setText(content.summary);
    m_enabledLabel->setText(content.enabledText);
    m_heading->setText(content.heading);
    m_times->setText(content.times.join(QLatin1Char('\n')));
    m_times->setVisible(!content.times.isEmpty());
    m_count->setText(content.weeklyCount);
    m_zone->setText(content.timeZone);
}

void SchedulePreviewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The timer stood still while the view was hidden, so the texts may be old; waiting for the
    // first tick would leave them so for another 30 seconds.
    refresh();
    m_tick->start();
}

void SchedulePreviewView::hideEvent(QHideEvent* event)
{
    m_tick->stop();
    QWidget::hideEvent(event);
}

} // namespace tavlen::ui
