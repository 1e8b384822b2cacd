#include "TextStyles.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

namespace tavlen::ui {
namespace {

bool digitsShareOneWidth(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (std::abs(metrics.horizontalAdvance(QLatin1Char(digit)) - zero) >= 0.01) {
            return false;
        }
    }
    return true;
}

TEST(TextStylesTest, numbersThatChangeKeepTheirPlaceInEveryInstalledFamily)
{
    int proportional = 0;
    for (const QString& family : QFontDatabase::families()) {
        SCOPED_TRACE(family.toStdString());
        QFont font(family);
        font.setPixelSize(10);
        proportional += digitsShareOneWidth(font) ? 0 : 1;
        const QFont equal = withEqualWidthDigits(font);
        EXPECT_TRUE(digitsShareOneWidth(equal));
        EXPECT_EQ(equal.pixelSize(), 10);
        if (digitsShareOneWidth(font)) {
            EXPECT_EQ(equal, font) << "a font whose digits already line up is kept";
        }
    }
    std::cout << proportional << " of " << QFontDatabase::families().size()
              << " installed families have digits of differing widths\n";
}

} // namespace
} // namespace tavlen::ui
