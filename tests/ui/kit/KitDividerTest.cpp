/*
 * Shows a divider in a real window and measures its pixels, to check that it is one pixel high and
 * faint but visible in both appearances.
 */
#include "KitDivider.h"

#include "PixelContrast.h"
#include "WidgetTestEnvironment.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

using test::WidgetTestAppearance;

TEST(KitDividerTest, aOnePointLineThatShowsOnLightAndDarkWindows)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* divider = new KitDivider;
    layout->addWidget(divider);
    window.resize(200, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(divider->height(), 1);
    for (const WidgetTestAppearance appearance : {WidgetTestAppearance::light, WidgetTestAppearance::dark}) {
        test::switchWidgetTestAppearance(appearance);
        const QImage pixels = window.grab().toImage();
        // Column 100 is the middle of the 200 wide window. The second sample, four rows down, lies
        // past the one-pixel line and gives the window's own colour.
        const QColor line = pixels.pixelColor(100, divider->y());
        const QColor around = pixels.pixelColor(100, divider->y() + 4);
        // Faint, as dividers are, yet plainly there on either window.
        EXPECT_GE(test::wcagContrast(line, around), 1.4) << line.name().toStdString();
        EXPECT_LE(test::wcagContrast(line, around), 3.0) << line.name().toStdString();
    }
    // The appearance outlives this test, so it is set back for those that follow.
    test::switchWidgetTestAppearance(WidgetTestAppearance::light);
}

} // namespace
} // namespace tavlen::ui
