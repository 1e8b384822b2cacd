#include "KitTextColor.h"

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

void useAppearance(WidgetTestAppearance appearance)
{
    test::applyWidgetTestLook(appearance);
    QCoreApplication::sendPostedEvents();
}

// Whether the picture holds an opaque pixel of the colour (the inside of a filled symbol).
bool paintedIn(const QPixmap& picture, const QColor& color)
{
    const QImage image = picture.toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 255 && pixel.rgb() == color.rgb()) {
                return true;
            }
        }
    }
    return false;
}

class KitTextColorTest : public ::testing::Test
{
protected:
    void TearDown() override { useAppearance(WidgetTestAppearance::light); }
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

    for (const auto appearance :
         {WidgetTestAppearance::light, WidgetTestAppearance::dark, WidgetTestAppearance::light}) {
        SCOPED_TRACE(appearance == WidgetTestAppearance::dark ? "dark" : "light");
        useAppearance(appearance);
        const QPalette expected = test::widgetTestPalette(appearance);
        EXPECT_EQ(secondary->palette().color(QPalette::WindowText), secondaryColor(expected));
        EXPECT_EQ(red->palette().color(QPalette::WindowText), kitColor(KitColor::red, expected));
        EXPECT_EQ(red->palette().color(QPalette::Text), kitColor(KitColor::red, expected));
        EXPECT_TRUE(paintedIn(symbol->pixmap(), kitColor(KitColor::red, expected)));
        EXPECT_EQ(symbol->pixmap().deviceIndependentSize(), QSizeF(12, 12));
    }

    // A parent of its own colours (a selected row, say) colours the text by its palette; a new rule replaces the old.
    QPalette selected = window.palette();
    selected.setColor(QPalette::WindowText, Qt::white);
    window.setPalette(selected);
    EXPECT_EQ(secondary->palette().color(QPalette::WindowText), secondaryColor(selected));
    setTextColor(secondary, &primaryColor);
    EXPECT_EQ(secondary->palette().color(QPalette::WindowText), QColor(Qt::white));
}

} // namespace
} // namespace tavlen::ui
