#include "KitLinkButton.h"

#include "AppearanceFollowing.h"
#include "KitColors.h"
#include "WidgetTestEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

using test::WidgetTestAppearance;

TEST(KitLinkColorTest, aLinkReadsOnTheWindow)
{
    // A palette that sets only the main roles keeps Qt's dark blue link.
    QPalette darkWithDarkLink = test::widgetTestPalette(WidgetTestAppearance::dark);
    darkWithDarkLink.setColor(QPalette::Link, QColor(0x00, 0x00, 0xff));
    QPalette lightWithPaleLink = test::widgetTestPalette(WidgetTestAppearance::light);
    lightWithPaleLink.setColor(QPalette::Link, QColor(0x9c, 0xc8, 0xff));

    const struct
    {
        const char* name;
        QPalette palette;
        bool keepsLink;
    } rows[] = {
        {"light desktop palette", test::widgetTestPalette(WidgetTestAppearance::light), true},
        {"dark desktop palette", test::widgetTestPalette(WidgetTestAppearance::dark), true},
        {"dark palette, dark blue link", darkWithDarkLink, false},
        {"light palette, pale link", lightWithPaleLink, false},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QColor link = row.palette.color(QPalette::Link);
        const QColor shown = linkColor(row.palette);
        EXPECT_GE(contrastRatio(shown, row.palette.color(QPalette::Window)), 4.5);
        EXPECT_EQ(shown == link, row.keepsLink);
        // An unreadable link takes the accent's hue.
        const QColor hueOf = row.keepsLink ? link : row.palette.color(QPalette::Highlight);
        EXPECT_NEAR(shown.hslHueF(), hueOf.hslHueF(), 0.01);
    }
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::gray, Qt::gray), 1, 0.01);
}

class KitLinkButtonTest : public ::testing::Test
{
protected:
    void TearDown() override { test::switchWidgetTestAppearance(WidgetTestAppearance::light); }
};

TEST_F(KitLinkButtonTest, theTextFollowsTheAppearanceAndReads)
{
    QWidget window;
    window.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&window);
    auto* link = new KitLinkButton(QStringLiteral("Manage AI models\u2026"));
    layout->addWidget(link);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QColor lightLink = linkColor(link->palette());
    EXPECT_TRUE(test::holdsColour(link->grab().toImage(), lightLink));

    test::switchWidgetTestAppearance(WidgetTestAppearance::dark);
    const QColor darkLink = linkColor(link->palette());
    ASSERT_NE(darkLink, lightLink);
    EXPECT_GE(contrastRatio(darkLink, link->palette().color(QPalette::Window)), 4.5);
    const QImage dark = link->grab().toImage();
    EXPECT_TRUE(test::holdsColour(dark, darkLink));
    EXPECT_FALSE(test::holdsColour(dark, lightLink));

    QSignalSpy clicked(link, &KitLinkButton::clicked);
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(KitLinkButtonTest, theKeyboardClicksIt)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* link = new KitLinkButton(QStringLiteral("Get an API key"));
    layout->addWidget(link);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    link->setFocus();

    const struct
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        int clicks;
    } rows[] = {
        {"Space", Qt::Key_Space, Qt::NoModifier, false, 1},
        {"Return", Qt::Key_Return, Qt::NoModifier, false, 1},
        {"Enter on the keypad", Qt::Key_Enter, Qt::KeypadModifier, false, 1},
        {"Return held down", Qt::Key_Return, Qt::NoModifier, true, 0},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, false, 0},
        {"a letter", Qt::Key_A, Qt::NoModifier, false, 0},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QSignalSpy clicked(link, &KitLinkButton::clicked);
        QKeyEvent press(QEvent::KeyPress, row.key, row.modifiers, QString(), row.autoRepeat);
        QApplication::sendEvent(link, &press);
        QKeyEvent release(QEvent::KeyRelease, row.key, row.modifiers, QString(), row.autoRepeat);
        QApplication::sendEvent(link, &release);
        EXPECT_EQ(clicked.count(), row.clicks);
    }
}

} // namespace
} // namespace tavlen::ui
