#include "TextStyles.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace tavlen::ui {

QFont systemFont(double points, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points))));
    font.setWeight(weight);
    return font;
}

QFont withEqualWidthDigits(const QFont& base)
{
    const QFontMetricsF metrics(base);
    const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
    bool equal = true;
    for (char digit = '1'; digit <= '9' && equal; ++digit) {
        equal = std::abs(metrics.horizontalAdvance(QLatin1Char(digit)) - zero) < 0.01;
    }
    if (equal) {
        return base;
    }
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (base.pixelSize() > 0) {
        fixed.setPixelSize(base.pixelSize());
    } else {
        fixed.setPointSizeF(base.pointSizeF());
    }
    fixed.setWeight(base.weight());
    return fixed;
}

QFont textStyleFont(TextStyle style)
{
    switch (style) {
    case TextStyle::body:
        return systemFont(13);
    case TextStyle::callout:
        return systemFont(12);
    case TextStyle::caption:
        return systemFont(10);
    case TextStyle::caption2: {
        QFont font = systemFont(10);
        font.setLetterSpacing(QFont::PercentageSpacing, 102);
        return font;
    }
    case TextStyle::headline:
        return systemFont(13, QFont::DemiBold);
    case TextStyle::subheadline:
        return systemFont(11);
    case TextStyle::title2:
        return systemFont(17);
    }
    return systemFont(13);
}

} // namespace tavlen::ui
