#include "Icons.h"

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

bool containsColour(const QImage& image, QColor colour, int tolerance = 4)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 255 && std::abs(pixel.red() - colour.red()) <= tolerance &&
                std::abs(pixel.green() - colour.green()) <= tolerance &&
                std::abs(pixel.blue() - colour.blue()) <= tolerance) {
                return true;
            }
        }
    }
    return false;
}

// Paints through the icon engine, as a QLabel or a tool button does.
QImage painted(const QIcon& icon, qreal ratio)
{
    QImage image(QSize(24, 24) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(0, 0, 24, 24));
    painter.end();
    return image;
}

// Widgets take the new application palette when its change event, which Qt posts, is delivered.
void useAppearance(WidgetTestAppearance appearance)
{
    test::applyWidgetTestLook(appearance);
    QCoreApplication::sendPostedEvents();
}

class KitIconsCacheTest : public ::testing::Test
{
protected:
    void TearDown() override { useAppearance(WidgetTestAppearance::light); }
};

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
    EXPECT_EQ(rows[3].pixmap.size(), QSize(28, 28));
    EXPECT_DOUBLE_EQ(rows[4].pixmap.devicePixelRatio(), 1.5);
    EXPECT_TRUE(kitIconPixmap(QStringLiteral("no.such.symbol"), colour, QSize(16, 16), 2).isNull());
}

TEST_F(KitIconsCacheTest, paletteIconsAndButtonsRetintWhenTheAppearanceChanges)
{
    const QIcon icon = kitIcon(QStringLiteral("play.fill"), QPalette::WindowText);
    TavlenButton button({TavlenButtonStyle::Variant::icon, TavlenButtonStyle::Size::regular});
    button.setSymbolName(QStringLiteral("play.fill"));
    button.resize(button.sizeHint());

    const QColor lightText = test::widgetTestPalette(WidgetTestAppearance::light).color(QPalette::WindowText);
    const QColor darkText = test::widgetTestPalette(WidgetTestAppearance::dark).color(QPalette::WindowText);
    ASSERT_NE(lightText, darkText);
    const QColor lightButton = button.currentAppearance().foreground;

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first drawing" : "drawn again from the cache");
        useAppearance(WidgetTestAppearance::light);
        for (qreal ratio : {1.0, 2.0}) {
            EXPECT_TRUE(containsColour(painted(icon, ratio), lightText));
            EXPECT_FALSE(containsColour(painted(icon, ratio), darkText));
        }
        EXPECT_TRUE(containsColour(icon.pixmap(QSize(24, 24), 2.0).toImage(), lightText));
        EXPECT_TRUE(containsColour(button.grab().toImage(), lightButton));

        useAppearance(WidgetTestAppearance::dark);
        const QColor darkButton = button.currentAppearance().foreground;
        ASSERT_NE(darkButton, lightButton);
        for (qreal ratio : {1.0, 2.0}) {
            EXPECT_TRUE(containsColour(painted(icon, ratio), darkText));
            EXPECT_FALSE(containsColour(painted(icon, ratio), lightText));
        }
        EXPECT_TRUE(containsColour(icon.pixmap(QSize(24, 24), 2.0).toImage(), darkText));
        const QImage darkGrab = button.grab().toImage();
        EXPECT_TRUE(containsColour(darkGrab, darkButton));
        EXPECT_FALSE(containsColour(darkGrab, lightButton));
    }
}

TEST_F(KitIconsCacheTest, aDisabledIconIsPaintedFainter)
{
    const QIcon icon = kitIcon(QStringLiteral("plus"), QColor(Qt::red));
    const QImage normal = icon.pixmap(QSize(16, 16), 1.0, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage();
    int normalOpaque = 0;
    int disabledOpaque = 0;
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
