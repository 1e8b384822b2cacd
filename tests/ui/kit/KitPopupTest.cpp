/*
 * Checks where a popup is placed, what closes it and that its frame is painted whole. The
 * placement tests are pure arithmetic on rectangles: popupArea() narrows the screen to an area
 * that survives rounding, and popupGeometry() places a size beside an anchor within it. The
 * fixture's tests then open real popups over an active window and send them keys and clicks. The
 * frame test runs once per font resolution and hands itself over to an offscreen screen before it
 * measures anything.
 */
#include "KitPopup.h"

#include "BoundedWait.h"
#include "FrameSides.h"
#include "OffscreenScreenRun.h"
#include "PopupPlacement.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <sstream>

namespace tavlen::ui {
namespace {

TEST(PopupPlacementTest, placesByEdgeAndRoom)
{
    const QRect screen(0, 0, 1000, 800);

    struct Row
    {
        const char* name;
        QRect anchor;
        QSize size;
        PopupEdge preferred;
        QRect expected;
    };

    // The gap to the anchor is 4 pixels. Below, the first row gives top 100 + 30 + 4 = 134 and
    // left 450 - 100 = 350; above, the second gives 300 - 4 - 100 = 196. In the third, 784 + 100
    // passes 800, so the popup flips to 750 - 4 - 100 = 646. At the right edge 980 - 100 = 880 is
    // pulled back to 1000 - 200 = 800. The last fits on neither side, so its top becomes 800 - 700
    // = 100.
    const Row rows[] = {
        {"below, centred on the anchor", {400, 100, 100, 30}, {200, 100}, PopupEdge::below, {350, 134, 200, 100}},
        {"above when asked", {400, 300, 100, 30}, {200, 100}, PopupEdge::above, {350, 196, 200, 100}},
        {"flipped above when no room below", {400, 750, 100, 30}, {200, 100}, PopupEdge::below, {350, 646, 200, 100}},
        {"flipped below when no room above", {400, 20, 100, 30}, {200, 100}, PopupEdge::above, {350, 54, 200, 100}},
        {"kept on the screen at the left edge", {0, 100, 40, 30}, {200, 100}, PopupEdge::below, {0, 134, 200, 100}},
        {"kept on the screen at the right edge",
         {960, 100, 40, 30},
         {200, 100},
         PopupEdge::below,
         {800, 134, 200, 100}},
        {"taller than either side stays below, clamped",
         {400, 380, 100, 30},
         {200, 700},
         PopupEdge::below,
         {350, 100, 200, 700}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(popupGeometry(row.anchor, row.size, screen, row.preferred), row.expected);
    }
}

// At a fractional device pixel ratio Qt rounds the screen's area and a window's place and size each to whole pixels;
// the popup's area is where whatever lies inside it in whole logical pixels also lies within the screen's device
// pixels.
TEST(PopupPlacementTest, theAreaKeepsPopupsWithinTheScreensDevicePixels)
{
    struct Row
    {
        const char* name;
        QRect device; // the screen's free area in device pixels
        // The screen's top left corner, which is the same in logical and device pixels; only
        // distances from it are scaled.
        QPoint origin;
        qreal ratio;
        QRect expected;
    };

    const Row rows[] = {
        {"96 dpi: the whole area", {0, 0, 1366, 768}, {0, 0}, 1.0, {0, 0, 1366, 768}},
        {"twice: the whole area", {0, 0, 2732, 1536}, {0, 0}, 2.0, {0, 0, 1366, 768}},
        {"120 dpi: 1092.8 wide, reported 1093", {0, 0, 1366, 768}, {0, 0}, 1.25, {0, 0, 1092, 613}},
        {"144 dpi: 910.7 wide, reported 911", {0, 0, 1366, 768}, {0, 0}, 1.5, {0, 0, 910, 511}},
        {"144 dpi under a 27-pixel panel", {0, 27, 1366, 741}, {0, 0}, 1.5, {0, 18, 910, 493}},
        {"144 dpi on a second screen", {1366, 0, 1920, 1080}, {1366, 0}, 1.5, {1366, 0, 1279, 719}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The area as Qt reports it: each of place and size scaled from the origin and rounded.
        const QPoint offset = row.device.topLeft() - row.origin;
        const QRect reported(row.origin + QPoint(qRound(offset.x() / row.ratio), qRound(offset.y() / row.ratio)),
                             QSize(qRound(row.device.width() / row.ratio), qRound(row.device.height() / row.ratio)));
        // Place and size can both round up, which is why the area gives up a pixel. On the second
        // screen, with 1280 kept at 1.5, a popup 101 wide would start at 1179: 1768.5 and 151.5
        // round to 1769 and 152, which ends at 1921 of 1920. With 1279 it ends at 1767 + 152 =
        // 1919.
        const QRect area = popupArea(reported, row.origin, row.ratio);
        EXPECT_EQ(area, row.expected);
        // Every popup placed against an edge of the area stays within the device pixels, whatever its size.
        for (int width = 100; width <= 600; ++width) {
            // The height grows by one for every two widths, so even and odd widths meet even and
            // odd heights.
            const QSize size(width, width / 2 + 1);
            // The first anchor pushes the popup against the right edge; the second leaves no room
            // below, so the popup flips above it and is held at the left edge.
            for (const QRect& anchor :
                 {QRect(area.right() - 10, area.top(), 10, 10), QRect(area.left(), area.bottom() - 10, 10, 10)}) {
                const QRect placed = popupGeometry(anchor, size, area, PopupEdge::below);
                const QPoint relative = placed.topLeft() - row.origin;
                const QRect device(row.origin +
                                       QPoint(qRound(relative.x() * row.ratio), qRound(relative.y() * row.ratio)),
                                   QSize(qRound(size.width() * row.ratio), qRound(size.height() * row.ratio)));
                ASSERT_TRUE(row.device.contains(device))
                    << "a popup at " << placed.x() << "," << placed.y() << " of " << width << " px lands at "
                    << device.x() << "," << device.y() << " " << device.width() << "x" << device.height();
            }
        }
    }
}

class KitPopupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        anchor = new QPushButton(QStringLiteral("Anchor"));
        outside = new QPushButton(QStringLiteral("Elsewhere"));
        layout->addWidget(anchor);
        layout->addStretch(1);
        layout->addWidget(outside);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on without
        // an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Opens a popup whose content and size rule are set before it is shown. The window is its
    // parent and deletes it, so callers must not.
    KitPopup* openPopup(KitPopup::Kind kind = KitPopup::Kind::interactive)
    {
        auto* popup = new KitPopup(kind, &window);
        auto* content = new QLineEdit;
        content->setObjectName(QStringLiteral("popup-field"));
        popup->setContent(content);
        // The field's own hint is lower than 80, so the rule yields 240 x 80.
        popup->setSizeRule([](QSize hint) { return QSize(240, std::max(hint.height(), 80)); });
        popup->showAt(anchor);
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(popup));
        return popup;
    }

    // Held by value: its destructor deletes the buttons and any popup still parented to it, so the
    // raw pointers below need no cleanup.
    QWidget window;
    QPushButton* anchor = nullptr;
    QPushButton* outside = nullptr;
};

TEST_F(KitPopupTest, sizedByTheRuleBelowTheAnchor)
{
    KitPopup* popup = openPopup();
    EXPECT_EQ(popup->size(), QSize(242, 82)) << "the rule's size and the one-pixel frame";
    const QPoint anchorBottom = anchor->mapToGlobal(QPoint(0, anchor->height()));
    EXPECT_GE(popup->geometry().top(), anchorBottom.y());
    EXPECT_EQ(popup->geometry().center().x(), anchor->mapToGlobal(anchor->rect().center()).x());
}

TEST_F(KitPopupTest, escapeInsideTheContentCloses)
{
    KitPopup* popup = openPopup();
    QSignalSpy closed(popup, &KitPopup::closed);
    QWidget* field = popup->findChild<QWidget*>(QStringLiteral("popup-field"));
    ASSERT_NE(field, nullptr);
    // Sent to the field and not to the popup, so the key has to take effect from inside the
    // content.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return !popup->isVisible(); }));
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(KitPopupTest, clickOutsideClosesAndClickInsideDoesNot)
{
    KitPopup* popup = openPopup();
    // In the popup's own coordinates (5, 5) lies past the one-pixel frame, on the content.
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(popup->isVisible());
    QSignalSpy closed(popup, &KitPopup::closed);
    // Goes to the popup itself with a point outside its rectangle, which is how Qt hands an open
    // popup window a click made elsewhere.
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_TRUE(test::waitUntil([&] { return !popup->isVisible(); }));
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(KitPopupTest, hoverKindNeitherTakesFocusNorClicks)
{
    KitPopup* popup = openPopup(KitPopup::Kind::hover);
    EXPECT_TRUE(popup->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(popup->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(QApplication::activeWindow(), &window) << "the window keeps the keyboard";
    QTest::mouseClick(outside, Qt::LeftButton);
    EXPECT_TRUE(popup->isVisible()) << "its owner hides it";
}

// At 100, 125 and 150 % desktop fonts, where Qt scales windows by a fraction and rounds their size to device pixels,
// a popup keeps its frame on all four sides whatever its size, over content that paints all of itself.
class KitPopupFrameTest : public ::testing::TestWithParam<int>
{};

TEST_P(KitPopupFrameTest, theFrameShowsOnFourSidesAtEverySize)
{
    // The first pass only starts this same test on an offscreen screen of the given size and font
    // resolution, then returns; the checks below run in that second pass.
    if (!test::isOffscreenScreenRun()) {
        test::runCurrentTestOnOffscreenScreen({1366, 768}, GetParam());
        return;
    }
    QPushButton anchor(QStringLiteral("Anchor"));
    anchor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));
    KitPopup popup(KitPopup::Kind::hover);
    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    popup.setContent(content);
    // Gathers each failing size with its missing sides, so one failure shows the whole pattern
    // instead of the first size only.
    std::ostringstream missing;
    // Widths and heights a pixel apart meet each way 1.25 and 1.5 round.
    for (int width = 300; width < 304; ++width) {
        for (int height = 100; height < 104; ++height) {
            // Captured by value, since the popup may keep the rule after this pass of the loop has
            // ended.
            popup.setSizeRule([width, height](QSize) { return QSize(width, height); });
            popup.showAt(&anchor);
            const QImage image = popup.grab().toImage();
            const QString sides = test::missingFrameSides(image, popup.palette().color(QPalette::Window), 2);
            if (!sides.isEmpty()) {
                missing << " " << width << "x" << height << ": " << sides.toStdString();
            }
        }
    }
    EXPECT_EQ(missing.str(), "");
}

// The three resolutions stand for scales of 1, 1.25 and 1.5. The suffix, such as Dpi120, keeps to
// letters and digits, as googletest requires of names.
INSTANTIATE_TEST_SUITE_P(FontDpi,
                         KitPopupFrameTest,
                         ::testing::Values(96, 120, 144),
                         [](const ::testing::TestParamInfo<int>& row) { return "Dpi" + std::to_string(row.param); });

} // namespace
} // namespace tavlen::ui
