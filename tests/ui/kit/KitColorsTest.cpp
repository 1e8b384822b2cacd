#include "KitColors.h"

#include "PixelContrast.h"
#include "WidgetTestEnvironment.h"

#include <QPalette>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

using test::WidgetTestAppearance;

struct Look
{
    const char* name;
    QPalette palette;
};

std::vector<Look> looks()
{
    // Qt's palette from a button colour alone sets only what it derives: the kit must not rely on the rest.
    return {{"light", test::widgetTestPalette(WidgetTestAppearance::light)},
            {"dark", test::widgetTestPalette(WidgetTestAppearance::dark)},
            {"derived from a dark button", QPalette(QColor(0x35, 0x35, 0x38))}};
}

TEST(KitColorsTest, theKitsColoursReadAsTextOnWindowsAndCards)
{
    for (const Look& look : looks()) {
        for (const KitColor color : {KitColor::red, KitColor::orange, KitColor::green}) {
            SCOPED_TRACE(std::string(look.name) + " " + std::to_string(static_cast<int>(color)));
            const QColor shown = kitColor(color, look.palette);
            if (std::string(look.name) != "derived from a dark button") {
                EXPECT_GE(test::wcagContrast(shown, look.palette.color(QPalette::Window)), 4.5);
                EXPECT_GE(test::wcagContrast(shown, look.palette.color(QPalette::Base)), 4.5);
            }
            EXPECT_GE(test::wcagContrast(textColorOn(shown), shown), 4.5) << "a badge of the colour";
        }
    }
}

TEST(KitColorsTest, edgesAndFocusRingsStandOutFromWindowsAndCards)
{
    for (const Look& look : looks()) {
        SCOPED_TRACE(look.name);
        for (const QPalette::ColorRole behind : {QPalette::Window, QPalette::Base}) {
            const QColor background = look.palette.color(behind);
            EXPECT_GE(test::wcagContrast(boundaryColor(look.palette), background), 3.0);
            EXPECT_GE(test::wcagContrast(focusRingColor(look.palette), background), 3.0);
        }
        EXPECT_EQ(focusRingColor(look.palette).alpha(), 255) << "drawn as it is measured";
    }
}

} // namespace
} // namespace tavlen::ui
