/*
 * Records how a view's labels look, then compares them after an appearance switch, and searches
 * rendered images for a colour. A ShownLabels must be made before the switch, since its
 * constructor takes the reference that expectColours compares with.
 */
#include "AppearanceFollowing.h"

#include <QLabel>
#include <QPalette>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tavlen::test {

bool holdsColour(const QImage& image, const QColor& colour, int tolerance)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Half-transparent pixels, as at smoothed edges, do not count. With tolerance 10, a
            // red of 200 matches 190 to 210.
            if (pixel.alpha() == 255 && std::abs(pixel.red() - colour.red()) <= tolerance &&
                std::abs(pixel.green() - colour.green()) <= tolerance &&
                std::abs(pixel.blue() - colour.blue()) <= tolerance) {
                return true;
            }
        }
    }
    return false;
}

ShownLabels::ShownLabels(QWidget* view)
{
    for (QLabel* label : view->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(view)) {
            continue;
        }
        // A label with a pixmap is judged by its image alone; one with neither pixmap nor text has
        // nothing to compare.
        const bool isSymbol = !label->pixmap().isNull();
        if (!isSymbol && label->text().isEmpty()) {
            continue;
        }
        m_labels.push_back(
            {label, label->palette().color(QPalette::WindowText), isSymbol ? label->pixmap().toImage() : QImage()});
    }
}

void ShownLabels::expectColours(bool changed) const
{
    for (const Shown& shown : m_labels) {
        // The QPointer turns null when its label is deleted, so a rebuilt view is no error here.
        if (!shown.label || !shown.label->isVisible()) {
            continue;
        }
        const QLabel& label = *shown.label;
        SCOPED_TRACE(label.objectName().isEmpty() ? label.text().toStdString() : label.objectName().toStdString());
        if (!shown.symbol.isNull()) {
            // Two truth values are compared: "still the same" must differ from "changed". With
            // changed true, an equal image fails.
            EXPECT_NE(label.pixmap().toImage() == shown.symbol, changed) << "symbol";
        } else {
            EXPECT_NE(label.palette().color(QPalette::WindowText) == shown.text, changed)
                << "text colour " << label.palette().color(QPalette::WindowText).name().toStdString();
        }
    }
}

} // namespace tavlen::test
