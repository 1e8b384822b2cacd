#pragma once

#include <QRectF>
#include <QString>

#include <vector>

class QWidget;

namespace tavlen::ui::test {

// A text a widget paints itself, and the line it is written in, in the widget's coordinates.
struct PaintedText
{
    const QWidget* widget;
    QString text;
    QRectF line;
};

// The texts the window's charts paint, read from their own layout: each lane's time axis labels and the number
// lane's value labels.
std::vector<PaintedText> paintedTexts(const QWidget& window);

} // namespace tavlen::ui::test
