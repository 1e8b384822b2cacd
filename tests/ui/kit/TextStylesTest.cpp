#include "TextStyles.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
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

// A step number, a running time or a status caption draws its digits at one width, in the application font's own
// family whenever that family's digits already share one width (the test font's do, in every style).
TEST(TextStylesTest, textsWithFiguresDrawTheirDigitsAtOneWidthInTheApplicationFontWhereItCan)
{
    const QFont application = QApplication::font();
    int proportional = 0;
    for (const QString& family : QFontDatabase::families()) {
        SCOPED_TRACE(family.toStdString());
        QApplication::setFont(QFont(family, 10));
        const QFont plain = textStyleFont(TextStyle::caption);
        const QFont caption = withEqualWidthDigits(plain);
        EXPECT_EQ(caption.pixelSize(), 10);
        EXPECT_EQ(caption.weight(), plain.weight());
        EXPECT_TRUE(digitsShareOneWidth(caption));
        if (digitsShareOneWidth(plain)) {
            EXPECT_EQ(QFontInfo(caption).family().toStdString(), QFontInfo(plain).family().toStdString());
        } else {
            ++proportional;
        }
    }
    QApplication::setFont(application);
    std::cout << proportional << " of " << QFontDatabase::families().size()
              << " installed families have digits of differing widths\n";
    for (const TextStyle style : {TextStyle::caption, TextStyle::callout, TextStyle::body, TextStyle::headline}) {
        const QFont font = withEqualWidthDigits(textStyleFont(style));
        EXPECT_EQ(QFontInfo(font).family(), QFontInfo(application).family());
        EXPECT_TRUE(digitsShareOneWidth(font)) << font.toString().toStdString();
    }
}

} // namespace
} // namespace tavlen::ui
