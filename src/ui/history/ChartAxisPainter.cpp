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

void paintChartTimeAxis(QPainter& painter,
                        const QPalette& palette,
                        const ChartTimeScale& scale,
                        const QRectF& plot,
                        const std::vector<ChartTimeTick>& ticks)
{
    constexpr double tickLength = 4;
    painter.save();
    const QFont font = textStyleFont(TextStyle::caption2);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    for (const ChartTimeTick& tick : ticks) {
        const std::optional<double> x = scale.position(tick.milliseconds);
        if (!x) {
            continue;
        }
        setChartGridPen(painter, palette);
        drawChartGridLine(painter, QPointF(*x, plot.top()), QPointF(*x, plot.bottom()));
        painter.setPen(QPen(withOpacity(secondaryColor(palette), 0.5), 0.5));
        painter.drawLine(QPointF(*x, plot.bottom()), QPointF(*x, plot.bottom() + tickLength));
        const QString label = toQString(tick.label);
        const double width = metrics.horizontalAdvance(label);
        painter.setPen(secondaryColor(palette));
        painter.drawText(
            QPointF(chartTimeLabelLeft(*x, width, plot), plot.bottom() + tickLength + metrics.ascent() + 1), label);
    }
    painter.restore();
}

} // namespace tavlen::ui
