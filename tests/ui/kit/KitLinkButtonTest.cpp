/*
 * Checks a button drawn as a link from three sides: the colour it picks, where its text and focus
 * ring lie, and what clicks it. The colour is tested first as a plain function of a palette, then
 * in the pixels of a shown button before and after the appearance switches. The widget tests share
 * an application-wide appearance, which the fixture puts back to light after each of them. The
 * layout test needs an active window because it moves real keyboard focus, while the others only
 * wait until the window is exposed.
 */
#include "KitLinkButton.h"

#include "AppearanceFollowing.h"
#include "KitColors.h"
#include "WidgetTestEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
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
        // True when linkColor() must hand back the palette's own link colour, false when it must
        // replace it.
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
        // 4.5:1 is the WCAG AA minimum for text of normal size.
        EXPECT_GE(contrastRatio(shown, row.palette.color(QPalette::Window)), 4.5);
        // Compared in both directions: a readable link must stay exactly as the palette has it,
        // and an unreadable one must not slip through unchanged.
        EXPECT_EQ(shown == link, row.keepsLink);
        // An unreadable link takes the accent's hue.
        const QColor hueOf = row.keepsLink ? link : row.palette.color(QPalette::Highlight);
        // Hues run from 0 to 1 here, so 0.01 allows 3.6 degrees of drift from rounding when only
        // the lightness should differ.
        EXPECT_NEAR(shown.hslHueF(), hueOf.hslHueF(), 0.01);
    }
    // The two ends of the scale: black on white is (1 + 0.05) / (0 + 0.05) = 21, and a colour on
    // itself is 1.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::gray, Qt::gray), 1, 0.01);
}

class KitLinkButtonTest : public ::testing::Test
{
protected:
    // Runs even when an ASSERT ends a test early, so a failure in the dark appearance does not
    // carry over into the next test.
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
    // Has to stop the test: with equal colours, the two checks on the dark image below would
    // contradict each other.
    ASSERT_NE(darkLink, lightLink);
    EXPECT_GE(contrastRatio(darkLink, link->palette().color(QPalette::Window)), 4.5);
    const QImage dark = link->grab().toImage();
    EXPECT_TRUE(test::holdsColour(dark, darkLink));
    EXPECT_FALSE(test::holdsColour(dark, lightLink));

    QSignalSpy clicked(link, &KitLinkButton::clicked);
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(KitLinkButtonTest, theTextLinesUpWithTheColumnAndTheRingGoesAroundIt)
{
    QWidget window;
    window.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* before = new QPushButton(QStringLiteral("Before"));
    layout->addWidget(before);
    auto* link = new KitLinkButton(QStringLiteral("Get an API key"));
    layout->addWidget(link);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // The text's first column of ink is at the link's own edge, where the layout's column starts.
    const QImage text = link->grab().toImage();
    const QColor ink = linkColor(link->palette());
    // The image's width stands for "no ink found"; it also fails the check below if the text was
    // never drawn in this colour.
    int firstInk = text.width();
    for (int x = 0; x < text.width() && firstInk == text.width(); ++x) {
        for (int y = 0; y < text.height(); ++y) {
            if (test::holdsColour(text.copy(x, y, 1, 1), ink, 80)) {
                firstInk = x;
                break;
            }
        }
    }
    EXPECT_LE(firstInk, 2) << "no inset beyond the first letter's own bearing";
    EXPECT_EQ(link->x(), 20);

    // Tabbed to, the link is ringed outside its text; a click elsewhere takes the ring away with the focus.
    const QColor ring = focusRingColor(link->palette());
    // With the left margin at 20 this strip covers x 17 to 19, so the text's own pixels cannot be
    // mistaken for the ring.
    const QRect around(link->x() - 3, link->y(), 3, link->height()); // beside the text, where only a ring lies
    // Tab moves on from whichever widget has the focus, so it has to start at the button just
    // before the link.
    before->setFocus();
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(link->hasFocus());
    QCoreApplication::processEvents();
    // Grabs the window, since a grab of the link would be cut off at its own edges and miss the
    // ring.
    EXPECT_TRUE(test::holdsColour(window.grab(around).toImage(), ring));
    QTest::mouseClick(before, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(test::holdsColour(window.grab(around).toImage(), ring));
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
        // A new spy for each row starts again at zero, so clicks from earlier rows are not
        // counted.
        QSignalSpy clicked(link, &KitLinkButton::clicked);
        // Built by hand because QTest::keyClick() cannot mark a key as auto-repeated. sendEvent()
        // delivers at once, so the count can be read right after.
        QKeyEvent press(QEvent::KeyPress, row.key, row.modifiers, QString(), row.autoRepeat);
        QApplication::sendEvent(link, &press);
        // Qt's buttons click on Space only when the key is released, so a press alone would not
        // cover that row.
        QKeyEvent release(QEvent::KeyRelease, row.key, row.modifiers, QString(), row.autoRepeat);
        QApplication::sendEvent(link, &release);
        EXPECT_EQ(clicked.count(), row.clicks);
    }
}

} // namespace
} // namespace tavlen::ui
