/*
 * Builds the text style fonts from a copy of the application's font taken at each call, so a later
 * change of that font shows only in fonts asked for afterwards.
 */
#include "TextStyles.h"

#include "UniformDigits.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace tavlen::ui {

QFont systemFont(double points, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    // Halves round away from zero, so 12.5 gives 13; the floor of 1 is there because QFont refuses
    // a pixel size of zero or less.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points))));
    font.setWeight(weight);
    return font;
}

QFont withEqualWidthDigits(const QFont& base)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    QFont font = base;
    font.setFeature(QFont::Tag("tnum"), 1);
    return font;
#else
    return withUniformDigits(base);
#endif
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
    // Reached only by a value outside the enumerators, which gets the body size.
    return systemFont(13);
}

} // namespace tavlen::ui
