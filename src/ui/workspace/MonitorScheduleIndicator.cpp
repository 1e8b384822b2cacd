/*
 * Shows as an eye icon whether a monitor's schedule is enabled, with a tooltip about the next
 * check. A new monitor or palette redraws the icon through one method, which also fades it in when
 * the enabled flag has flipped. The runtime state matters only to the tooltip, which is built on
 * request, so setting it redraws nothing.
 */
#include "MonitorScheduleIndicator.h"

#include "Formatting.h"
#include "Icons.h"
#include "KitColors.h"
#include "WorkspaceViewText.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QToolTip>

namespace tavlen::ui {

QString scheduleIndicatorHelpText(const Monitor& monitor,
                                  const std::optional<ScheduleState>& state,
                                  const ScheduleCalculator& calculator,
                                  Date now)
{
    const MonitorSchedulePreferences& preferences = monitor.schedule.preferences;
    // Comes first, so a disabled schedule says so even while a runtime state exists.
    if (!preferences.scheduleEnabled) {
        return text::scheduleDisabled;
    }
    if (!state) {
        return text::scheduleEnabled;
    }
    const auto occurrence = calculator.nextOccurrence(preferences.rule, *state, now);
    if (!occurrence) {
        return text::scheduleEnabled;
    }
    return text::nextCheckAt +
           formatDateTime(occurrence->due.milliseconds(), DateStyle::abbreviated, TimeStyle::shortened);
}

// The time source is kept by reference and must outlive the indicator. The first image appears
// without a fade.
MonitorScheduleIndicator::MonitorScheduleIndicator(
    Monitor monitor, std::optional<ScheduleState> state, Size size, QWidget* parent, const TimeSource& time)
    : QWidget(parent)
    , m_monitor(std::move(monitor))
    , m_state(std::move(state))
    , m_size(size)
    , m_time(time)
    , m_image(new QLabel(this))
    , m_fade(new QGraphicsOpacityEffect(m_image))
    , m_fadeAnimation(new QPropertyAnimation(m_fade, "opacity", this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_image, 0, Qt::AlignCenter);
    // Leaves room beside the icon: 36 around one of 28, 24 around one of 18.
    setFixedWidth(size == Size::detail ? 36 : 24);
    m_image->setAlignment(Qt::AlignCenter);
    // The label owns the effect from here on.
    m_image->setGraphicsEffect(m_fade);
    m_fade->setOpacity(1);
    m_fadeAnimation->setDuration(250);
    m_fadeAnimation->setStartValue(0.0);
    m_fadeAnimation->setEndValue(1.0);
    showImage(false);
}

bool MonitorScheduleIndicator::isScheduleEnabled() const
{
    return m_monitor.schedule.preferences.scheduleEnabled;
}

QString MonitorScheduleIndicator::helpText() const
{
    return scheduleIndicatorHelpText(m_monitor, m_state, ScheduleCalculator::inCurrentZone(), m_time.date());
}

void MonitorScheduleIndicator::setMonitor(const Monitor& monitor)
{
    // Read before the monitor is replaced, since the old flag is lost afterwards. A change of the
    // name alone redraws the icon without a fade.
    const bool wasEnabled = isScheduleEnabled();
    m_monitor = monitor;
    showImage(wasEnabled != isScheduleEnabled());
}

void MonitorScheduleIndicator::setScheduleState(std::optional<ScheduleState> state)
{
    m_state = std::move(state);
}

bool MonitorScheduleIndicator::event(QEvent* event)
{
    // The next due time depends on the moment it is read, so it is computed when the tooltip is asked for.
    if (event->type() == QEvent::ToolTip) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), helpText(), this);
        return true;
    }
    // Handled here and then passed on, so the base class still sees the change.
    if (event->type() == QEvent::PaletteChange) {
        showImage(false); // the eye is tinted with the text colour (a selected row, a change of appearance)
    }
    return QWidget::event(event);
}

void MonitorScheduleIndicator::showImage(bool animated)
{
    const bool enabled = isScheduleEnabled();
    const int side = m_size == Size::detail ? 28 : 18;
    // The text colour and the pixel ratio go into the pixmap itself, so it has to be made anew
    // when the palette changes.
    m_image->setPixmap(kitIconPixmap(enabled ? QStringLiteral("EyeOpen") : QStringLiteral("EyeClosed"),
                                     primaryColor(palette()),
                                     QSize(side, side),
                                     devicePixelRatioF()));
    setAccessibleName(enabled ? text::scheduleEnabled : text::scheduleDisabled);
    if (animated) {
        // One cross-fade into the new image: the replace transition where the toolkit has no symbol effects.
        m_fadeAnimation->stop();
        // Starting a running animation does nothing in Qt; the stop before it makes a second flip
        // fade from the beginning again.
        m_fadeAnimation->start();
    }
}

} // namespace tavlen::ui
