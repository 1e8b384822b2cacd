/*
 * Checks that rendered symbols are shared through a cache and still follow the colours in use.
 * Cache keys tell whether two requests got the same pixmap; pixels of painted icons and of a
 * grabbed button tell which colour was drawn. The appearance is state shared by the whole
 * application, so tests switch it and the fixture puts it back to light.
 */
#include "Icons.h"

#include "AppearanceFollowing.h"
#include "TavlenButton.h"
#include "WidgetTestEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tavlen::ui {
namespace {

using test::WidgetTestAppearance;

// Paints through the icon engine, as a QLabel or a tool button does.
QImage painted(const QIcon& icon, qreal ratio)
{
    // The buffer is sized in device pixels and then told its ratio, so the painter below still
    // works in a 24 by 24 square: at ratio 2 the image holds 48 by 48 pixels.
    QImage image(QSize(24, 24) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, which could otherwise pass for a drawn colour.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(0, 0, 24, 24));
    painter.end();
    return image;
}

class KitIconsCacheTest : public ::testing::Test
{
protected:
    // Runs even when an ASSERT leaves a test halfway through its dark part, so the next test does
    // not start dark.
    void TearDown() override { test::switchWidgetTestAppearance(WidgetTestAppearance::light); }
};

// Copies of a QPixmap share their cache key, while one rendered anew has its own. Equal keys
// therefore show that the second request was served without rendering, and different keys that
// each changed argument counts.
TEST_F(KitIconsCacheTest, aSymbolIsRenderedOncePerNameColourSizeAndRatio)
{
    const QString name = QStringLiteral("trash");
    const QColor colour(0x20, 0x40, 0x60);
    const QPixmap first = kitIconPixmap(name, colour, QSize(16, 16), 2);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(kitIconPixmap(name, colour, QSize(16, 16), 2).cacheKey(), first.cacheKey());

    struct Row
    {
        const char* change;
        QPixmap pixmap;
    };

    // Same red, green and blue as the first colour, so this row fails if the cache looks at those
    // three alone.
    QColor translucent = colour;
    translucent.setAlphaF(0.5f);
    const Row rows[] = {
        {"another name", kitIconPixmap(QStringLiteral("plus"), colour, QSize(16, 16), 2)},
        {"another colour", kitIconPixmap(name, QColor(0x20, 0x40, 0x61), QSize(16, 16), 2)},
        {"another alpha", kitIconPixmap(name, translucent, QSize(16, 16), 2)},
        {"another size", kitIconPixmap(name, colour, QSize(14, 14), 2)},
        {"another ratio", kitIconPixmap(name, colour, QSize(16, 16), 1.5)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.change);
        ASSERT_FALSE(row.pixmap.isNull());
        EXPECT_NE(row.pixmap.cacheKey(), first.cacheKey());
    }
    // These checks pick rows by position, so keep the order of the table. A size of 14 at ratio 2
    // makes 28 device pixels.
    EXPECT_EQ(rows[3].pixmap.size(), QSize(28, 28));
    EXPECT_DOUBLE_EQ(rows[4].pixmap.devicePixelRatio(), 1.5);
    EXPECT_TRUE(kitIconPixmap(QStringLiteral("no.such.symbol"), colour, QSize(16, 16), 2).isNull());
}

// The icon and the button are made once and never rebuilt, so their colour has to be looked up
// when they are drawn. The second round returns to each appearance after both have been drawn,
// which would bring out a pixmap kept from the wrong one.
TEST_F(KitIconsCacheTest, paletteIconsAndButtonsRetintWhenTheAppearanceChanges)
{
    const QIcon icon = kitIcon(QStringLiteral("play.fill"), QPalette::WindowText);
    TavlenButton button({TavlenButtonStyle::Variant::icon, TavlenButtonStyle::Size::regular});
    button.setSymbolName(QStringLiteral("play.fill"));
    button.resize(button.sizeHint());

    const QColor lightText = test::widgetTestPalette(WidgetTestAppearance::light).color(QPalette::WindowText);
    const QColor darkText = test::widgetTestPalette(WidgetTestAppearance::dark).color(QPalette::WindowText);
    ASSERT_NE(lightText, darkText);
    // Read before the first switch, so it counts on the test starting in the light appearance.
    const QColor lightButton = button.currentAppearance().foreground;

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first drawing" : "drawn again from the cache");
        test::switchWidgetTestAppearance(WidgetTestAppearance::light);
        for (qreal ratio : {1.0, 2.0}) {
            EXPECT_TRUE(test::holdsColour(painted(icon, ratio), lightText, 4));
            EXPECT_FALSE(test::holdsColour(painted(icon, ratio), darkText, 4));
        }
        // Asks the icon for a finished pixmap, a second way to its pixels beside painting through
        // the engine.
        EXPECT_TRUE(test::holdsColour(icon.pixmap(QSize(24, 24), 2.0).toImage(), lightText, 4));
        EXPECT_TRUE(test::holdsColour(button.grab().toImage(), lightButton, 4));

        test::switchWidgetTestAppearance(WidgetTestAppearance::dark);
        const QColor darkButton = button.currentAppearance().foreground;
        ASSERT_NE(darkButton, lightButton);
        for (qreal ratio : {1.0, 2.0}) {
            EXPECT_TRUE(test::holdsColour(painted(icon, ratio), darkText, 4));
            EXPECT_FALSE(test::holdsColour(painted(icon, ratio), lightText, 4));
        }
        EXPECT_TRUE(test::holdsColour(icon.pixmap(QSize(24, 24), 2.0).toImage(), darkText, 4));
        const QImage darkGrab = button.grab().toImage();
        EXPECT_TRUE(test::holdsColour(darkGrab, darkButton, 4));
        EXPECT_FALSE(test::holdsColour(darkGrab, lightButton, 4));
    }
}

// Counts fully opaque pixels: the normal icon must have some and the disabled one none, which
// shows the fading in the alpha and not in the colour.
TEST_F(KitIconsCacheTest, aDisabledIconIsPaintedFainter)
{
    const QIcon icon = kitIcon(QStringLiteral("plus"), QColor(Qt::red));
    const QImage normal = icon.pixmap(QSize(16, 16), 1.0, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage();
    int normalOpaque = 0;
    int disabledOpaque = 0;
    // The normal image gives the bounds for both, so the two must be requested at the same size
    // and ratio.
    for (int y = 0; y < normal.height(); ++y) {
        for (int x = 0; x < normal.width(); ++x) {
            normalOpaque += normal.pixelColor(x, y).alpha() == 255;
            disabledOpaque += disabled.pixelColor(x, y).alpha() == 255;
        }
    }
    EXPECT_GT(normalOpaque, 0);
    EXPECT_EQ(disabledOpaque, 0);
}

} // namespace
} // namespace tavlen::ui
