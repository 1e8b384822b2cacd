#include "ChartAxisPainter.h"

#include "KitColors.h"
#include "QtText.h"
#include "TextStyles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace tavlen::ui {

QRectF chartPlotRect(const QRectF& chartFrame)
{
    return chartFrame.adjusted(0, 0, 0, -chartTimeAxisHeight);
}

double chartTimeLabelLeft(double tickX, double labelWidth, const QRectF& plot)
{
    return std::max(std::min(tickX - labelWidth / 2, plot.right() - labelWidth), plot.left());
}

void setChartGridPen(QPainter& painter, const QPalette& palette)
{
    QPen pen(withOpacity(secondaryColor(palette), 0.2), 0.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(5); // as the lines': 10 line widths of miter length
    // Qt counts dashes in pen widths.
    pen.setDashPattern({4 / 0.5, 4 / 0.5});
    painter.setPen(pen);
}

void drawChartGridLine(QPainter& painter, const QPointF& from, const QPointF& to)
{
    // The whole line drawn once per short band of its length, clipped to the band: a call that fills many pixels of
    // a line has Qt share them out to its thread pool, and the painting thread then waits for those threads however
    // busy the machine is. Rectangular clips fall on whole pixels, so each pixel is drawn by exactly one band, as one
    // call draws it.
    const double band = 32 / painter.device()->devicePixelRatioF();
    const QRectF bounds = QRectF(from, to).normalized().adjusted(-2, -2, 2, 2);
    const bool vertical = bounds.height() > bounds.width();
    const double length = vertical ? bounds.height() : bounds.width();
    for (double offset = 0; offset < length; offset += band) {
        painter.save();
        painter.setClipRect(vertical ? QRectF(bounds.left(), bounds.top() + offset, bounds.width(), band)
                                     : QRectF(bounds.left() + offset, bounds.top(), band, bounds.height()),
                            Qt::IntersectClip);
        painter.drawLine(from, to);
        painter.restore();
    }
}

namespace {

constexpr double tickLength = 4;

QFont timeAxisFont()
{
    return textStyleFont(TextStyle::caption2);
}

} // namespace

void paintChartTimeAxisLines(QPainter& painter,
                             const QPalette& palette,
                             const ChartTimeScale& scale,
                             const QRectF& plot,
                             const std::vector<ChartTimeTick>& ticks)
{
    painter.save();
    for (const ChartTimeTick& tick : ticks) {
        const std::optional<double> x = scale.position(tick.milliseconds);
        if (!x) {
            continue;
        }
        setChartGridPen(painter, palette);
        drawChartGridLine(painter, QPointF(*x, plot.top()), QPointF(*x, plot.bottom()));
        painter.setPen(QPen(withOpacity(secondaryColor(palette), 0.5), 0.5));
        painter.drawLine(QPointF(*x, plot.bottom()), QPointF(*x, plot.bottom() + tickLength));
    }
    painter.restore();
}

std::vector<ChartTimeAxisLabel> chartTimeAxisLabels(const std::vector<ChartTimeTick>& ticks)
{
    const QFontMetricsF metrics(timeAxisFont());
    std::vector<ChartTimeAxisLabel> labels;
    labels.reserve(ticks.size());
    for (const ChartTimeTick& tick : ticks) {
        QString text = toQString(tick.label);
        const double width = metrics.horizontalAdvance(text);
        labels.push_back({tick.milliseconds, std::move(text), width});
    }
    return labels;
}

const std::vector<ChartTimeTick>& ChartTimeAxis::ticks()
{
    if (!m_ticks) {
        m_ticks = chartTimeTicks(m_window);
    }
    return *m_ticks;
}

const std::vector<ChartTimeAxisLabel>& ChartTimeAxis::labels()
{
    if (!m_labels) {
        m_labels = chartTimeAxisLabels(ticks());
    }
    return *m_labels;
}

std::optional<QRectF>
chartTimeLabelLine(const ChartTimeScale& scale, const QRectF& plot, const ChartTimeAxisLabel& label)
{
    const std::optional<double> x = scale.position(label.milliseconds);
    if (!x) {
        return std::nullopt;
    }
    const double height = QFontMetricsF(timeAxisFont()).height();
    return QRectF(chartTimeLabelLeft(*x, label.width, plot), plot.bottom() + tickLength + 1, label.width, height);
}

void paintChartTimeAxisLabels(QPainter& painter,
                              const QPalette& palette,
                              const ChartTimeScale& scale,
                              const QRectF& plot,
                              const std::vector<ChartTimeAxisLabel>& labels,
                              const QRectF& area)
{
    painter.save();
    const QFont font = timeAxisFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(secondaryColor(palette));
    for (const ChartTimeAxisLabel& label : labels) {
        const std::optional<QRectF> line = chartTimeLabelLine(scale, plot, label);
        if (!line) {
            continue;
        }
        // Antialiased glyphs and their overhangs reach a little past the text's line.
        const QRectF ink = line->adjusted(-3, -2, 3, 2);
        if (ink.intersects(area)) {
            painter.drawText(QPointF(line->left(), line->top() + metrics.ascent()), label.text);
        }
    }
    painter.restore();
}

void paintChartTimeAxis(QPainter& painter,
                        const QPalette& palette,
                        const ChartTimeScale& scale,
                        const QRectF& plot,
                        const std::vector<ChartTimeTick>& ticks)
{
    // A tick's label lies below every line and tick, so drawing the labels after all the lines gives the same picture.
    paintChartTimeAxisLines(painter, palette, scale, plot, ticks);
    const QRectF everywhere(QPointF(-1e9, -1e9), QPointF(1e9, 1e9));
    paintChartTimeAxisLabels(painter, palette, scale, plot, chartTimeAxisLabels(ticks), everywhere);
}

} // namespace tavlen::ui
