/*
 * Measures a font's digits and, only where their widths differ, replaces its families with the
 * system's fixed-pitch ones.
 */
#include "UniformDigits.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QWidget>

namespace tavlen::ui {

namespace {

QStringList fixedPitchFamilies()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).families();
}

} // namespace

bool hasUniformDigits(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit) {
        // Compared without tolerance, so a difference of a fraction of a pixel already counts.
        if (metrics.horizontalAdvance(QLatin1Char(digit)) != zero) {
            return false;
        }
    }
    return true;
}

QFont withUniformDigits(const QFont& font)
{
    if (hasUniformDigits(font)) {
        return font;
    }
    QFont fixed = font;
    fixed.setFamilies(fixedPitchFamilies());
    return fixed;
}

void useUniformDigits(QWidget* widget, QFont own)
{
    // Attributes that own leaves unset are filled from the widget's current font, so the digits
    // are measured as they would show.
    if (!hasUniformDigits(own.resolve(widget->font()))) {
        own.setFamilies(fixedPitchFamilies());
    }
    widget->setFont(own);
}

} // namespace tavlen::ui
