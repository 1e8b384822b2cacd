#pragma once

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace tavlen::ui::test {

// A text a widget paints itself, the line it is written in and, where the painting clips it to a part of the widget,
// that part, in the widget's coordinates.
struct PaintedText
{
    const QWidget* widget;
    QString text;
    QRectF line;
    std::optional<QRectF> clip = std::nullopt;
};

// The texts the window's charts paint, read from their own layout: each lane's time axis labels, the number lane's
// value labels, the text lane's labels in their bars, and the sentence a lane writes where the range holds none of
// its readings.
std::vector<PaintedText> paintedTexts(const QWidget& window);

} // namespace tavlen::ui::test
