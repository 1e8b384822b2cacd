/*
 * Answers accessibility queries about a number lane from the lane's current state. A factory
 * registered with Qt wraps the lane in this interface, and the count and the descriptions are then
 * read from the lane at each call, so no copy of the marks is kept here.
 */
#include "ChartNumberChartAccessible.h"

#include "ChartNumberChart.h"
#include "ChartsText.h"
#include "Formatting.h"
#include "QtText.h"

namespace tavlen::ui {

namespace {

// Null for any other class leaves the object to Qt's remaining factories.
QAccessibleInterface* numberChartFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String(ChartNumberChart::staticMetaObject.className())) {
        if (auto* lane = qobject_cast<ChartNumberChart*>(object)) {
            return new ChartNumberChartAccessible(lane);
        }
    }
    return nullptr;
}

} // namespace

ChartNumberChartAccessible::ChartNumberChartAccessible(ChartNumberChart* lane)
    : ChartMarksAccessible(lane)
{}

void ChartNumberChartAccessible::install()
{
    // The static's initialiser runs on the first call alone, so later calls register nothing.
    static const bool installed = [] {
        QAccessible::installFactory(numberChartFactory);
        return true;
    }();
    (void)installed;
}

ChartNumberChart* ChartNumberChartAccessible::lane() const
{
    // The cast holds because the constructor takes nothing but a ChartNumberChart.
    return static_cast<ChartNumberChart*>(widget());
}

std::size_t ChartNumberChartAccessible::markCount() const
{
    return lane()->markIndex().count();
}

std::optional<ChartMarkDescription> ChartNumberChartAccessible::mark(std::size_t index, ChartMarkPart part) const
{
    const std::optional<ChartNumberMark> shown =
        lane()->markIndex().mark(lane()->drawnSegments(), lane()->drawing().points, index);
    if (!shown) {
        return std::nullopt;
    }
    // Only the part asked for is filled in; the other keeps its default.
    ChartMarkDescription description;
    if (part == ChartMarkPart::name) {
        description.name = toQString(chartsText::markTime) + formatMoment(shown->timeMilliseconds) +
                           toQString(chartsText::markValue) + formatNumber(shown->value);
    } else if (part == ChartMarkPart::rect) {
        // A centre of (100, 50) gives a square from (96, 46), in the lane's coordinates.
        constexpr int side = 8;
        const QPoint centre = lane()->markPosition(*shown).toPoint();
        description.rect = {centre.x() - side / 2, centre.y() - side / 2, side, side};
    }
    return description;
}

} // namespace tavlen::ui
