/*
 * Offers a lane's text intervals to Qt's accessibility as marks, read from the lane at each call
 * rather than copied. Marks are counted and indexed by the series' intervals, not by the laid-out
 * blocks, so an interval without a bar still has its name and value.
 */
#include "ChartTextChartAccessible.h"

#include "ChartTextChart.h"
#include "ChartTextLayout.h"
#include "ChartsText.h"
#include "QtText.h"

namespace tavlen::ui {

namespace {

// Null leaves the object to Qt's other factories; an interface returned here is owned by Qt's
// accessibility cache.
QAccessibleInterface* textChartFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String(ChartTextChart::staticMetaObject.className())) {
        if (auto* lane = qobject_cast<ChartTextChart*>(object)) {
            return new ChartTextChartAccessible(lane);
        }
    }
    return nullptr;
}

} // namespace

ChartTextChartAccessible::ChartTextChartAccessible(ChartTextChart* lane)
    : ChartMarksAccessible(lane)
{}

void ChartTextChartAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(textChartFactory);
        return true;
    }();
    (void)installed;
}

ChartTextChart* ChartTextChartAccessible::lane() const
{
    // The cast holds because the constructor accepts nothing but a ChartTextChart.
    return static_cast<ChartTextChart*>(widget());
}

std::size_t ChartTextChartAccessible::markCount() const
{
    return lane()->series().textIntervals.size();
}

std::optional<ChartMarkDescription> ChartTextChartAccessible::mark(std::size_t index, ChartMarkPart part) const
{
    const std::vector<ChartTextInterval>& intervals = lane()->series().textIntervals;
    if (index >= intervals.size()) {
        return std::nullopt;
    }
    const ChartTextInterval& interval = intervals[index];
    ChartMarkDescription description;
    // Only the part asked for is filled in; the others keep their defaults.
    switch (part) {
    case ChartMarkPart::name:
        description.name = interval.text.empty() ? toQString(chartsText::emptyText) : toQString(interval.text);
        break;
    case ChartMarkPart::value:
        description.value = chartTextAccessibilityValue(interval);
        break;
    // blocks() first lays the lane out if a resize is pending, so the rectangle fits the present
    // size.
    case ChartMarkPart::rect:
        // Where its bar shows: the block's rectangle cut to the plot; nothing for a bar the lane cannot place.
        if (const ChartTextBlock* block = chartTextBlockOf(lane()->blocks(), intervals, index)) {
            description.rect = block->rect.intersected(lane()->plotRect()).toAlignedRect();
        }
        break;
    }
    return description;
}

} // namespace tavlen::ui
