#pragma once

#include "ChartTimeScale.h"

#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;
class QPointF;
class QPalette;

namespace tavlen::ui {

// The inset on the leading side of every lane, where the number lane writes its value labels.
inline constexpr double chartLeadingInset = 64;

// The height the time axis takes below a plot inside its chart frame: a tick and one line of labels.
inline constexpr double chartTimeAxisHeight = 20;

// The plot of a chart frame: everything above the time axis.
QRectF chartPlotRect(const QRectF& chartFrame);

// The left edge of a tick's label: centred under the tick, moved inwards where that would reach past either edge of
// the plot, so a label at the window's start or end is read whole (a label wider than the plot starts at its left).
double chartTimeLabelLeft(double tickX, double labelWidth, const QRectF& plot);

// Dashed vertical grid lines across the plot at the ticks (0.5 points, 4 on 4 off, secondary at 20 %), a short
// tick below the plot and each tick's label centred under it, kept inside the plot's width.
void paintChartTimeAxis(QPainter& painter,
                        const QPalette& palette,
                        const ChartTimeScale& scale,
                        const QRectF& plot,
                        const std::vector<ChartTimeTick>& ticks);

// The time axis in two layers: its lines (the grid lines and ticks) and its labels, which lie below both.
void paintChartTimeAxisLines(QPainter& painter,
                             const QPalette& palette,
                             const ChartTimeScale& scale,
                             const QRectF& plot,
                             const std::vector<ChartTimeTick>& ticks);

// A label of the time axis with the width its text takes, measured once.
struct ChartTimeAxisLabel
{
    std::int64_t milliseconds = 0;
    QString text;
    double width = 0;
};

std::vector<ChartTimeAxisLabel> chartTimeAxisLabels(const std::vector<ChartTimeTick>& ticks);

// The line a label of the time axis is written in below the plot; none where its time has no place on the scale.
std::optional<QRectF>
chartTimeLabelLine(const ChartTimeScale& scale, const QRectF& plot, const ChartTimeAxisLabel& label);

// A lane's time ticks and their labels, made when first asked for, which is when the lane is first painted: made as
// it is built, the first lane of a process loaded the locale's date formats before its drawing was even asked for.
class ChartTimeAxis
{
public:
    explicit ChartTimeAxis(const ChartWindow& window)
        : m_window(window)
    {}

    const std::vector<ChartTimeTick>& ticks();
    const std::vector<ChartTimeAxisLabel>& labels();

private:
    ChartWindow m_window;
    std::optional<std::vector<ChartTimeTick>> m_ticks;
    std::optional<std::vector<ChartTimeAxisLabel>> m_labels;
};

// The labels whose text reaches into the area: a repaint of a few small rectangles lays out no other text.
void paintChartTimeAxisLabels(QPainter& painter,
                              const QPalette& palette,
                              const ChartTimeScale& scale,
                              const QRectF& plot,
                              const std::vector<ChartTimeAxisLabel>& labels,
                              const QRectF& area);

// The grid lines' pen: 0.5 points, dashes of 4 on and 4 off, secondary colour at 20 %.
void setChartGridPen(QPainter& painter, const QPalette& palette);

// A line in the painter's pen, as drawLine draws it, without Qt's painting threads.
void drawChartGridLine(QPainter& painter, const QPointF& from, const QPointF& to);

} // namespace tavlen::ui
