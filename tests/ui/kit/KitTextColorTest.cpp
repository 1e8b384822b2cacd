/*
 * Checks that colours given to labels and symbols as rules, not as fixed values, are worked out
 * again whenever the palette around them changes. One window holds two texts and a symbol; the
 * appearance is switched under them, then the window gets a palette of its own, and finally one
 * rule is replaced. Each expected colour is computed from the surrounding palette, never from the
 * label's already coloured one.
 */
#include "KitTextColor.h"

#include "AppearanceFollowing.h"
#include "KitColors.h"
#include "WidgetTestEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

using test::WidgetTestAppearance;

class KitTextColorTest : public ::testing::Test
{
protected:
    void TearDown() override { test::switchWidgetTestAppearance(WidgetTestAppearance::light); }
};

TEST_F(KitTextColorTest, aTextColourFollowsTheAppearanceAndItsParent)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* secondary = new QLabel(QStringLiteral("Stored locally"));
    auto* red = new QLabel(QStringLiteral("Enter a number"), &window);
    setTextColor(secondary, &secondaryColor); // before it has a parent
    setTextColor(red, [](const QPalette& palette) { return kitColor(KitColor::red, palette); });
    auto* symbol = new QLabel(&window);
    setSymbol(symbol, QStringLiteral("exclamationmark.circle.fill"), QSize(12, 12), kitColorRule(KitColor::red));
    layout->addWidget(secondary);
    layout->addWidget(red);
    layout->addWidget(symbol);

    // Going back to light shows that the rules run on each switch and that nothing of the dark
    // colours sticks.
    for (const auto appearance :
         {WidgetTestAppearance::light, WidgetTestAppearance::dark, WidgetTestAppearance::light}) {
        SCOPED_TRACE(appearance == WidgetTestAppearance::dark ? "dark" : "light");
        test::switchWidgetTestAppearance(appearance);
        const QPalette expected = test::widgetTestPalette(appearance);
        EXPECT_EQ(secondary->palette().color(QPalette::WindowText), secondaryColor(expected));
        EXPECT_EQ(red->palette().color(QPalette::WindowText), kitColor(KitColor::red, expected));
        EXPECT_EQ(red->palette().color(QPalette::Text), kitColor(KitColor::red, expected));
        EXPECT_TRUE(test::holdsColour(symbol->pixmap().toImage(), kitColor(KitColor::red, expected)));
        // The size in logical pixels must hold whatever the screen's pixel ratio is.
        EXPECT_EQ(symbol->pixmap().deviceIndependentSize(), QSizeF(12, 12));
    }

    // A parent of its own colours (a selected row, say) colours the text by its palette; a new rule replaces the old.
    QPalette selected = window.palette();
    selected.setColor(QPalette::WindowText, Qt::white);
    window.setPalette(selected);
    EXPECT_EQ(secondary->palette().color(QPalette::WindowText), secondaryColor(selected));
    // The primary colour is the parent's own white here, so a leftover secondary rule would show
    // up as a different colour.
    setTextColor(secondary, &primaryColor);
    EXPECT_EQ(secondary->palette().color(QPalette::WindowText), QColor(Qt::white));
}

} // namespace
} // namespace tavlen::ui
