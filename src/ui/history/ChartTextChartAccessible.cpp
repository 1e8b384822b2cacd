#include "ChartTextChartAccessible.h"

#include "ChartTextChart.h"
#include "ChartTextLayout.h"
#include "ChartsText.h"
#include "QtText.h"

namespace tavlen::ui {

namespace {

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
    return static_cast<ChartTextChart*>(widget());
}

std::size_t ChartTextChartAccessible::markCount() const
{
    return lane()->series().textIntervals.size();
}

std::optional<ChartMarkDescription> ChartTextChartAccessible::mark(std::size_t index) const
{
    const std::vector<ChartTextInterval>& intervals = lane()->series().textIntervals;
    if (index >= intervals.size()) {
        return std::nullopt;
    }
    const ChartTextInterval& interval = intervals[index];
    // Where its bar shows: the block's rectangle cut to the plot; nothing for a bar the lane cannot place.
    const ChartTextBlock* block = chartTextBlockOf(lane()->blocks(), intervals, index);
    const QRect rect = block ? block->rect.intersected(lane()->plotRect()).toAlignedRect() : QRect();
    return ChartMarkDescription{interval.text.empty() ? toQString(chartsText::emptyText) : toQString(interval.text),
                                chartTextAccessibilityValue(interval),
                                rect};
}

} // namespace tavlen::ui
