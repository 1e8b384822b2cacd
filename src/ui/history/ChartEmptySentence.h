#pragma once

#include <QRectF>
#include <QString>

class QPainter;
class QPalette;
class QWidget;

namespace tavlen::ui {

// The line a lane's sentence in place of its readings ("No numeric readings in this range") is written in: centred in
// the area, reaching past it on both sides where it is wider. Measured in the lane's own font metrics.
QRectF chartEmptySentenceLine(const QWidget& lane, const QString& sentence, const QRectF& area);

// Writes the sentence in that line, in the callout style and the secondary colour.
void paintChartEmptySentence(QPainter& painter, const QWidget& lane, const QString& sentence, const QRectF& area);

} // namespace tavlen::ui
