/*
 * Drives real buttons in a shown window and checks what they display and how they react. Events
 * are sent to a button or its window, and the result is read either from currentAppearance() or
 * from the pixels of a grab. The window has to be active first, because a primary button gives up
 * its accent in an inactive one. The last two tests need no widget: one calls the painter
 * directly, the other renders the symbols in the icon resources.
 */
#include "TavlenButton.h"

#include "BoundedWait.h"
#include "Icons.h"
#include "TavlenButtonPainter.h"

#include <QApplication>
#include <QDirIterator>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

using Variant = TavlenButtonStyle::Variant;
using Size = TavlenButtonStyle::Size;

// Compares red, green and blue one by one and ignores alpha. With the default tolerance a channel
// may be off by 6 but not by 7, so slight rounding in the painting passes.
bool near(QColor actual, QColor expected, int tolerance = 6)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Each test gets a new window with one button of each variant, so focus, checked state and running
// fades do not carry over.
class TavlenButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(&window);
        primary = new TavlenButton(QStringLiteral("Create monitor"), {Variant::primary, Size::regular});
        icon = new TavlenButton({Variant::icon, Size::compact});
        icon->setSymbolName(QStringLiteral("play"));
        standard = new TavlenButton(QStringLiteral("Retry"), {Variant::standard, Size::regular});
        // Adding a button to the window's layout makes the window its parent, which then deletes
        // it; the raw pointers below stay valid as long as the fixture does.
        layout->addWidget(primary);
        layout->addWidget(icon);
        layout->addWidget(standard);
        window.show();
        window.activateWindow();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on in a
        // window that never became active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Delivers the hover directly, without moving the real pointer. sendEvent returns after the
    // button has handled it, so the look can be read on the next line.
    static void enter(TavlenButton* button)
    {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(button, &event);
    }

    QWidget window;
    TavlenButton* primary = nullptr;
    TavlenButton* icon = nullptr;
    TavlenButton* standard = nullptr;
};

TEST_F(TavlenButtonTest, sizesFollowTheStyle)
{
    EXPECT_EQ(icon->size(), QSize(24, 24));
    EXPECT_EQ(standard->height(), 28);
    const QSize shortTitle = standard->sizeHint();
    standard->setText(QStringLiteral("Retry storage now"));
    EXPECT_GT(standard->sizeHint().width(), shortTitle.width()) << "as wide as its one-line label";
    EXPECT_EQ(standard->sizeHint().height(), 28);
}

TEST_F(TavlenButtonTest, primaryIsFilledWithTheAccentAndAnIdleIconButtonIsNot)
{
    const QColor accent = window.palette().color(QPalette::Highlight);
    const QColor background = window.palette().color(QPalette::Window);
    const QImage primaryPixels = primary->grab().toImage();
    const QImage iconPixels = icon->grab().toImage();

    const struct
    {
        const char* name;
        // A reference, so both grabs must stay alive as long as the table does.
        const QImage& image;
        // The spots keep clear of the label: row 3 lies above a centred title, and column 6 lies
        // before the title's padding ends.
        QPoint spot;
        QColor expected;
    } spots[] = {
        {"primary: above the title, inside the capsule", primaryPixels, {primary->width() / 2, 3}, accent},
        {"primary: left cap", primaryPixels, {6, primary->height() / 2}, accent},
        {"icon: above the symbol", iconPixels, {12, 2}, background},
        {"icon: left of the symbol", iconPixels, {2, 12}, background},
    };

    for (const auto& spot : spots) {
        SCOPED_TRACE(spot.name);
        const QColor actual = spot.image.pixelColor(spot.spot);
        EXPECT_TRUE(near(actual, spot.expected))
            << actual.name().toStdString() << " vs " << spot.expected.name().toStdString();
    }
}

// The look is read twice: straight after the event, while the fade has barely begun, and again
// once the animation has stopped.
TEST_F(TavlenButtonTest, hoverOfAnEnabledButtonFadesInOverATenthOfASecond)
{
    enter(standard);
    auto* fade = standard->findChild<QVariantAnimation*>();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
    EXPECT_EQ(fade->duration(), 100);
    EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::OutCubic);
    EXPECT_LT(standard->currentAppearance().fillOpacity, 0.11) << "not at once";
    // The animation advances only while events are processed, so the wait has to come before the
    // final value is read.
    EXPECT_TRUE(test::waitUntil([&] { return fade->state() == QAbstractAnimation::Stopped; }));
    EXPECT_DOUBLE_EQ(standard->currentAppearance().fillOpacity, 0.11);
}

TEST_F(TavlenButtonTest, pressAndDisabledShowAtOnce)
{
    standard->setDown(true);
    // Read with no wait in between, so a press that faded in would fail here.
    EXPECT_DOUBLE_EQ(standard->currentAppearance().fillOpacity, 0.18);
    standard->setDown(false);
    standard->setEnabled(false);
    enter(standard);
    EXPECT_DOUBLE_EQ(standard->currentAppearance().fillOpacity, 0.05) << "a disabled button ignores hover";
    // The opacity alone could be read before a fade had moved, so the animation's state is checked
    // too.
    EXPECT_NE(standard->findChild<QVariantAnimation*>()->state(), QAbstractAnimation::Running);
}

// The steps build on each other: a click, then Tab, then a click again, then hiding the focused
// button. Each one starts from the focus and the input kind the step before left behind.
TEST_F(TavlenButtonTest, focusShowsOnlyAfterTheKeyboardMovedIt)
{
    const auto ringed = [](const TavlenButton* button) {
        return button->hasFocus() && button->currentAppearance().focusRing.has_value();
    };
    QTest::mouseClick(standard, Qt::LeftButton);
    ASSERT_TRUE(standard->hasFocus());
    EXPECT_FALSE(ringed(standard)) << "a click gives focus but no ring";
    // 0.07 is the idle fill, so the click counts neither as hover nor as keyboard focus.
    EXPECT_DOUBLE_EQ(standard->currentAppearance().fillOpacity, 0.07) << "nor the focused fill";

    QTest::keyClick(&window, Qt::Key_Tab);
    // Asks which button has focus instead of naming one, so the test does not depend on the tab
    // order, only on focus having left the clicked button.
    auto* tabbed = qobject_cast<TavlenButton*>(QApplication::focusWidget());
    ASSERT_NE(tabbed, nullptr);
    ASSERT_NE(tabbed, standard);
    EXPECT_TRUE(ringed(tabbed)) << "Tab shows where focus went";
    EXPECT_DOUBLE_EQ(tabbed->currentAppearance().fillOpacity, 0.11) << "and the focused fill";

    QTest::mouseClick(icon, Qt::LeftButton);
    ASSERT_TRUE(icon->hasFocus());
    EXPECT_FALSE(ringed(icon)) << "a click ends the keyboard's rings";

    // A view that hides the focused control (a tab switched by a click) passes focus on as Tab would.
    icon->hide();
    // Qt moves focus on as soon as the focused widget hides, so the new holder can be read at
    // once. Without one, the ring check would have nothing to test.
    auto* passed = qobject_cast<TavlenButton*>(QApplication::focusWidget());
    ASSERT_NE(passed, nullptr);
    EXPECT_FALSE(ringed(passed)) << "focus passed on by a click shows no ring";
}

TEST_F(TavlenButtonTest, aCheckedStandardButtonIsFilledWithTheAccent)
{
    const QColor accent = window.palette().color(QPalette::Highlight);
    standard->setCheckable(true);
    const QPoint aboveTheTitle(standard->width() / 2, 3);
    // The unchecked button is sampled at the same point first, which shows that the accent comes
    // from the checked state.
    EXPECT_FALSE(near(standard->grab().toImage().pixelColor(aboveTheTitle), accent));
    standard->setChecked(true);
    EXPECT_TRUE(near(standard->grab().toImage().pixelColor(aboveTheTitle), accent));
    EXPECT_EQ(standard->buttonStyle().variant, Variant::standard) << "the style set stays";

    // Another window in front: the selection still shows, where a primary button gives up its accent.
    QWidget other;
    other.show();
    other.activateWindow();
    // Until the other window is active, the fixture's window still counts as active and the
    // primary button would keep its accent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(near(standard->grab().toImage().pixelColor(aboveTheTitle), accent));
    EXPECT_FALSE(near(primary->grab().toImage().pixelColor(QPoint(primary->width() / 2, 3)), accent));
}

TEST_F(TavlenButtonTest, theWholeFrameTakesClicks)
{
    QSignalSpy clicked(primary, &QAbstractButton::clicked);
    // In a capsule 28 high the left cap is centred at (14, 14) with radius 14. The point (1, 1) is
    // about 18 away, so it lies outside the shape but inside the widget's rectangle.
    QTest::mouseClick(primary, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicked.count(), 1) << "the corner outside the capsule";
}

// Uses the rectangle paintTavlenButton returns for the symbol, so no pixels have to be searched.
TEST(TavlenButtonPainterTest, theSymbolLeadsTheTitleUnlessItTrailsIt)
{
    const TavlenButtonStyle style{Variant::standard, Size::compact};
    const int padding = tavlenButtonMetrics(style).horizontalPadding;
    const QFont font = QGuiApplication::font();
    for (const bool trails : {false, true}) {
        SCOPED_TRACE(trails ? "trailing" : "leading");
        const TavlenButtonLabel label{QStringLiteral("Add step"), QStringLiteral("chevron.down"), false, trails};
        const QSize size = tavlenButtonSize(style, label, font);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Declared after the image, so it is destroyed first and never outlives what it paints on.
        QPainter painter(&image);
        const QRect symbol = paintTavlenButton(painter, image.rect(), style, TavlenButtonAppearance{}, label, font);
        if (trails) {
            // QRect::right() is the last column inside the rectangle: with a width of 100 and a
            // padding of 10 the symbol ends at column 89.
            EXPECT_EQ(symbol.right(), size.width() - padding - 1) << "the chevron ends the label";
        } else {
            EXPECT_EQ(symbol.left(), padding) << "the symbol starts the label";
        }
    }
}

// Takes the names from the resource folder itself, so a newly added symbol is tested without being
// listed here.
TEST(KitIconsTest, everySymbolRendersInItsColour)
{
    QDirIterator files(QStringLiteral(":/icons"));
    int count = 0;
    while (files.hasNext()) {
        // Keeps the part after the last slash and drops four characters, so ":/icons/play.svg"
        // gives "play". A file with a longer or shorter ending would give a wrong name.
        const QString name = files.next().section(QLatin1Char('/'), -1).chopped(4);
        SCOPED_TRACE(name.toStdString());
        const QImage image = kitIconPixmap(name, Qt::red, QSize(16, 16), 2).toImage();
        // 16 points at a pixel ratio of 2 make 32 pixels.
        ASSERT_EQ(image.size(), QSize(32, 32));
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; ++y) {
            for (int x = 0; x < image.width() && !painted; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // One fully opaque red pixel is enough and ends both loops; edge pixels are
                // blended and may not reach full alpha.
                painted = pixel.alpha() == 255 && pixel.red() == 255 && pixel.green() == 0;
            }
        }
        EXPECT_TRUE(painted);
        ++count;
    }
    // If the folder were empty the loop would run zero times and check nothing, so a minimum count
    // is required.
    EXPECT_GE(count, 35);
    EXPECT_TRUE(kitIcon(QStringLiteral("no.such.symbol")).isNull());
}

} // namespace
} // namespace tavlen::ui
