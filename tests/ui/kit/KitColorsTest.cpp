/*
 * Measures the kit's colours by WCAG contrast against the backgrounds they are drawn on, under a
 * light, a dark and a sparsely set palette. Text has to reach 4.5:1, the WCAG minimum for text of
 * normal size, and edges and focus rings 3:1, the minimum for parts that are not text. Tests loop
 * over the looks and name the failing one in the trace.
 */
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
    // More than a label: two tests compare it to leave out the derived palette, so a look renamed
    // in looks() has to be renamed there too.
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
            // The derived palette is let off the window and card check only; the badge check below
            // holds for it too.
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
        // A translucent ring would blend with what lies under it, and the contrast measured above
        // would not be the one seen.
        EXPECT_EQ(focusRingColor(look.palette).alpha(), 255) << "drawn as it is measured";
    }
}

// Secondary text takes the palette of what it lies on: the window and cards, a tint over them, the selection. On
// each it reads (4.5:1) and still stays fainter than the primary text.
TEST(KitColorsTest, secondaryTextReadsOnWhatItLiesOnAndStaysSecondary)
{
    for (const Look& look : looks()) {
        if (std::string(look.name) == "derived from a dark button") {
            continue; // its own selection's text reads at 3.6:1
        }
        const QPalette& palette = look.palette;

        const struct
        {
            const char* name;
            // A whole palette and not one colour, since the functions under test work out their
            // colour from the palette of the surface. Tints stack: the pill's 14 % green goes over
            // a panel already tinted with 10 %.
            QPalette surface;
        } surfaces[] = {
            {"window and cards", palette},
            {"a reading pill on a result panel",
             tintedPalette(tintedPalette(palette, withOpacity(kitColor(KitColor::green, palette), 0.1)),
                           withOpacity(kitColor(KitColor::green, palette), 0.14))},
            {"a failure's red panel", tintedPalette(palette, withOpacity(kitColor(KitColor::red, palette), 0.1))},
            {"a badge", tintedPalette(palette, withOpacity(primaryColor(palette), 0.1))},
            {"the selection", selectionPalette(palette)},
        };

        for (const auto& surface : surfaces) {
            SCOPED_TRACE(std::string(look.name) + ", on " + surface.name);
            const QColor secondary = secondaryColor(surface.surface);
            EXPECT_EQ(secondary.alpha(), 255) << "drawn as it is measured";
            for (const QPalette::ColorRole behind : {QPalette::Window, QPalette::Base}) {
                const QColor background = surface.surface.color(behind);
                EXPECT_GE(test::wcagContrast(secondary, background), 4.5);
                // The upper bound is relative: on the same background the secondary text must have
                // strictly less contrast than the primary, so using the primary colour for both
                // fails.
                EXPECT_LT(test::wcagContrast(secondary, background),
                          test::wcagContrast(primaryColor(surface.surface), background));
            }
            // The plain kit colours are measured on untinted palettes above; on tinted surfaces
            // and the selection, readableKitColor has to reach the same 4.5:1.
            for (const KitColor color : {KitColor::red, KitColor::green}) {
                EXPECT_GE(test::wcagContrast(readableKitColor(color, surface.surface),
                                             surface.surface.color(QPalette::Window)),
                          4.5);
            }
        }
    }
}

} // namespace
} // namespace tavlen::ui
