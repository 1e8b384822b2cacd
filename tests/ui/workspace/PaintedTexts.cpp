/*
 * Gathers the texts that a window's chart lanes draw themselves, together with their places,
 * without reading pixels. Number lanes come first, then text lanes; within a lane the time axis
 * labels come before its own labels. The places are those of the layout at the time of the call,
 * and the entries hold plain pointers to the lanes, so they must not outlive the window.
 */
#include "PaintedTexts.h"

#include "ChartAxisPainter.h"
#include "ChartNumberChart.h"
#include "ChartTextChart.h"
#include "ChartsText.h"
#include "QtText.h"

namespace tavlen::ui::test {

namespace {

void addTimeAxisLabels(const QWidget& lane,
                       const ChartSeries& series,
                       const QRectF& plot,
                       std::vector<PaintedText>& texts)
{
    const ChartTimeScale scale{series.window, plot.left(), plot.width()};
    for (const ChartTimeAxisLabel& label : chartTimeAxisLabels(chartTimeTicks(series.window))) {
        // A label without a line is left out of the result.
        if (const std::optional<QRectF> line = chartTimeLabelLine(scale, plot, label)) {
            texts.push_back({&lane, label.text, *line});
        }
    }
}

} // namespace

std::vector<PaintedText> paintedTexts(const QWidget& window)
{
    std::vector<PaintedText> texts;
    for (const ChartNumberChart* lane : window.findChildren<ChartNumberChart*>()) {
        if (!lane->isVisible()) {
            // A hidden lane can still hold a layout, but none of it is on screen.
            continue;
        }
        addTimeAxisLabels(*lane, lane->series(), lane->plotRect(), texts);
        for (std::size_t index = 0; index < lane->tickLabels().size(); ++index) {
            texts.push_back({lane, lane->tickLabels()[index], lane->tickLabelLine(index)});
        }
        if (const std::optional<QRectF> line = lane->noNumbersLine()) {
            texts.push_back({lane, toQString(chartsText::noNumericReadings), *line});
        }
    }
    for (ChartTextChart* lane : window.findChildren<ChartTextChart*>()) {
        if (!lane->isVisible()) {
            continue;
        }
        addTimeAxisLabels(*lane, lane->series(), lane->plotRect(), texts);
        for (const ChartTextLabel& label : lane->labels()) {
            // Only these entries carry a clip, the label's bar; the others leave it null.
            texts.push_back({lane, label.text, label.line, label.bar});
        }
        if (const std::optional<QRectF> line = lane->noTextsLine()) {
            texts.push_back({lane, toQString(chartsText::noTextReadings), *line});
        }
    }
    return texts;
}

} // namespace tavlen::ui::test
