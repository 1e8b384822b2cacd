/*
 * Checks that UTF-8 text survives the way to QString and back, and that the test application runs
 * with the style and locale other widget tests count on.
 */
#include "QtText.h"

#include <QApplication>
#include <QLocale>
#include <QProxyStyle>
#include <QStyle>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

TEST(QtTextTest, textRoundTripsThroughQString)
{
    // The last case passes its length, as the embedded null would otherwise end the string after
    // "a".
    const std::string cases[] = {
        "", "plain", "Caf\xC3\xA9", "e\xCC\x81", "\xF0\x9F\x98\x80 emoji", std::string("a\0b", 3)};
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fromQString(toQString(text)), text);
    }
    EXPECT_EQ(toQString("\xE2\x80\x94").size(), 1);
}

TEST(QtTextTest, widgetTestsRunUnderFusionInEnglish)
{
    ASSERT_NE(qApp, nullptr);
    // Fusion, under the application's own style.
    const auto* style = qobject_cast<const QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->baseStyle()->name(), QStringLiteral("fusion"));
    EXPECT_EQ(QLocale().name(), QStringLiteral("en_US"));
}

} // namespace
} // namespace tavlen::ui
