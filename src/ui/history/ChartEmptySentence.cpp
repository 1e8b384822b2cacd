/*
 * Measures one sentence in the callout font and centres its line in an area, then draws the text
 * in that same line, so measurement and drawing agree.
 */
#include "ChartEmptySentence.h"

#include "KitColors.h"
#include "TextStyles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

namespace tavlen::ui {

QRectF chartEmptySentenceLine(const QWidget& lane, const QString& sentence, const QRectF& area)
{
    const QFontMetricsF metrics(textStyleFont(TextStyle::callout), &lane);
    const QSizeF size(metrics.horizontalAdvance(sentence), metrics.height());
    // Text 200 wide in an area from 0 to 100 starts at 50 - 100 = -50.
    return {area.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

void paintChartEmptySentence(QPainter& painter, const QWidget& lane, const QString& sentence, const QRectF& area)
{
    painter.setFont(textStyleFont(TextStyle::callout));
    painter.setPen(secondaryColor(lane.palette()));
    painter.drawText(chartEmptySentenceLine(lane, sentence, area), Qt::AlignCenter, sentence);
}

} // namespace tavlen::ui
