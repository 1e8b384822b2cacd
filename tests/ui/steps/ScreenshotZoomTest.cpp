/*
 * Checks the zoom and scroll arithmetic of the screenshot view with plain numbers, without a
 * widget. Most tests run a table of rows, each traced by its name, through one function; the
 * others call the functions directly. Lengths come in two units: image pixels, and points on
 * screen, which are image pixels times the magnification. Scroll offsets are in points, while
 * region rectangles are in image pixels. The expected values were chosen around the limits 0.005
 * and 8, the fitting tolerance and the ends of the scroll range.
 */
#include "ScreenshotZoom.h"

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

using Action = StepsZoomRequest::Action;

TEST(ScreenshotZoomTest, zoomActionsStepWithinTheLimits)
{
    struct Row
    {
        const char* name;
        Action action;
        double current;
        double viewportWidth;
        double imageWidth;
        ZoomOutcome expected;
    };

    // The fit is viewport width over image width: 800 / 2560 = 0.3125. For an image 50 wide it
    // would be 16, cut to 8, and 100 / 1e6 is raised to 0.005. A current value of 0.31255 is only
    // 0.00005 away from the fit, so it stays instead of jumping. The flag says whether the view
    // goes on fitting the width: true after a fit, even one without a viewport, and false after a
    // manual step. Steps are cut the same way: 7 * 1.25 = 8.75 becomes 8.
    const Row rows[] = {
        {"fit fills the width", Action::fit, 1, 800, 2560, {0.3125, true}},
        {"fit of a narrow image stops at 8", Action::fit, 1, 800, 50, {8, true}},
        {"fit of a huge image stops at the minimum", Action::fit, 1, 100, 1e6, {0.005, true}},
        {"fit within the tolerance keeps the magnification", Action::fit, 0.31255, 800, 2560, {0.31255, true}},
        {"fit without a viewport keeps the magnification", Action::fit, 2, 0, 2560, {2, true}},
        {"actual size is exactly 1", Action::actual, 0.3125, 800, 2560, {1, false}},
        {"zoom in steps by 1.25", Action::zoomIn, 2, 800, 2560, {2.5, false}},
        {"zoom in stops at 8", Action::zoomIn, 7, 800, 2560, {8, false}},
        {"zoom in at 8 stays at 8", Action::zoomIn, 8, 800, 2560, {8, false}},
        {"zoom out steps by 1.25", Action::zoomOut, 1, 800, 2560, {0.8, false}},
        {"zoom out at the minimum stays there", Action::zoomOut, 0.005, 800, 2560, {0.005, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ZoomOutcome outcome = zoomOutcome(row.action, row.current, row.viewportWidth, row.imageWidth);
        EXPECT_DOUBLE_EQ(outcome.magnification, row.expected.magnification);
        EXPECT_EQ(outcome.fitsWidth, row.expected.fitsWidth);
    }
}

TEST(ScreenshotZoomTest, layoutRefitsOnlyWhileFittingAndOnlyForRealWidthChanges)
{
    // A width of 0 stands for no earlier layout, so the first real width refits.
    EXPECT_TRUE(layoutRefits(true, 800, 0));
    EXPECT_TRUE(layoutRefits(true, 800.6, 800));
    // A difference of exactly 0.5 does not count as a change, while 0.6 above does. Once the user
    // has left the fit, even halving the width keeps the magnification.
    EXPECT_FALSE(layoutRefits(true, 800.5, 800));
    EXPECT_FALSE(layoutRefits(false, 400, 800));
}

TEST(ScreenshotZoomTest, theFitKeepsTheVerticalBarsRoomWhereTheWholeWidthWouldNeedIt)
{
    struct Row
    {
        const char* name;
        QSizeF image;
        double expected;
    } rows[] = {
        {"short enough at the whole width", {2560, 1200}, 427},
        // 300.2 points tall at 427 wide: it needs the bar, and fitted to 413 it is short enough to need none.
        {"taller by a fraction at the whole width", {2560, 1800}, 413},
        {"long", {1280, 16000}, 413},
        {"no image yet", {}, 427},
    };

    // The bar takes 14 of the 427 points, which leaves 413. An image of 2560 x 1200 is about 200
    // points tall at 427 wide, below the 300 available, so it may use the whole width. One of 1280
    // x 16000 would be over 5300 tall and must leave room for the bar.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(fittingWidth({427, 300}, row.image, 14), row.expected);
    }
    // The range is the scaled length less the viewport length, rounded up to whole points and
    // never negative here: 414.2 - 413 = 1.2 gives 2, and 412 - 413 gives 0. An excess of 0.0001
    // is ignored, since rounding it up would let a fitted image scroll by one point.
    EXPECT_EQ(scrollRange(413, 2560, 413.0001 / 2560), 0) << "a fit within its tolerance scrolls nothing";
    EXPECT_EQ(scrollRange(413, 2560, 414.2 / 2560), 2);
    EXPECT_EQ(scrollRange(413, 2560, 412.0 / 2560), 0);
}

TEST(ScreenshotZoomTest, aNarrowImageIsCentredAndAWideOneFollowsTheScroll)
{
    struct Row
    {
        const char* name;
        QSizeF image;
        double magnification;
        QPointF scroll;
        QPointF expected;
    };

    // At 8 the image 50 wide covers 400 of the 800 points, so half of the remaining 400 goes on
    // each side and x is 200. Its height of 8000 exceeds the viewport, so y is still the negated
    // scroll. At exactly 800 points the margin and the scroll are both 0, so the two cases meet
    // without a jump.
    const Row rows[] = {
        {"narrow at 8", {50, 1000}, 8, {0, 30}, {200, -30}},
        {"exactly as wide", {400, 1000}, 2, {0, 0}, {0, 0}},
        {"wider follows the scroll", {2560, 32000}, 1, {100, 2000}, {-100, -2000}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(imageOriginInViewport({800, 600}, row.image, row.magnification, row.scroll), row.expected);
    }
}

TEST(ScreenshotZoomTest, zoomingAboutAnAnchorKeepsTheImagePointUnderIt)
{
    const QSizeF viewport(800, 600);
    const QSizeF image(2560, 32000);
    // Image point (500, 1000) lies under (100, 200) at magnification 1 with scroll (400, 800).
    QPointF scroll = scrollKeepingAnchor(viewport, image, 1, 2, {400, 800}, {100, 200});
    // At magnification 2 that point lies 1000 across and 2000 down in the scaled image; taking off
    // the anchor (100, 200) leaves the new scroll. The next case gives (10 + 400) * 0.5 - 400 =
    // -195 across, which is raised to 0.
    EXPECT_EQ(scroll, QPointF(900, 1800));
    // Near the top-left corner the clamp wins.
    EXPECT_EQ(scrollKeepingAnchor(viewport, image, 1, 0.5, {10, 10}, {400, 300}), QPointF(0, 0));
    // At the bottom-right corner zooming out cannot scroll past the end.
    QPointF end(maximumScroll(800, 2560, 1), maximumScroll(600, 32000, 1));
    // The old end is (1760, 31400). Halved about the corner it gives (1760 + 800) * 0.5 - 800 =
    // 480 across, which is also the new maximum, 1280 - 800.
    QPointF out = scrollKeepingAnchor(viewport, image, 1, 0.5, end, {800, 600});
    EXPECT_EQ(out, QPointF(maximumScroll(800, 2560, 0.5), maximumScroll(600, 32000, 0.5)));
}

TEST(ScreenshotZoomTest, revealingMovesAsLittleAsPossible)
{
    const QSizeF viewport(800, 600);
    const QSizeF image(2560, 32000);

    struct Row
    {
        const char* name;
        QPointF scroll;
        BrowserRect rect;
        QPointF expected;
    };

    // A rectangle below the view is brought in by its bottom edge: 1000 + 100 - 600 = 500. One
    // above the view, or one too tall to fit, is aligned by its top. The last row would need
    // (1800, 31490) to show its far corner, but the scroll ends at (1760, 31400).
    const Row rows[] = {
        {"already visible", {0, 0}, {10, 10, 100, 100}, {0, 0}},
        {"below the view", {0, 0}, {10, 1000, 100, 100}, {0, 500}},
        {"above the view", {0, 5000}, {10, 1000, 100, 100}, {0, 1000}},
        {"taller than the view shows its top", {0, 0}, {10, 1000, 100, 2000}, {0, 1000}},
        {"near the end is clamped", {0, 0}, {2500, 31990, 100, 100}, {1760, 31400}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(scrollRevealing(viewport, image, 1, row.scroll, row.rect), row.expected);
    }
}

TEST(ScreenshotZoomTest, focusRectangleIsTheSelectedRegionClampedAndGrown)
{
    const Uuid first = Uuid::random();
    const Uuid second = Uuid::random();
    // The first and third entries share an id on purpose, to show that the search stops at the
    // first match.
    const std::vector<StepsRegionOverlay> regions = {
        {first, 1, StepKind::read, {100, 200, 50, 60}},
        {second, 2, StepKind::read, {-10, -10, 30, 30}},
        {first, 3, StepKind::read, {0, 0, 5, 5}},
    };
    const QSizeF image(1000, 2000);

    struct Row
    {
        const char* name;
        std::vector<StepsRegionOverlay> regions;
        std::optional<Uuid> selected;
        std::optional<BrowserRect> expected;
    };

    // The region is cut to the image first and then grown by 20 on each side. The second one
    // becomes {0, 0, 20, 20} and then {-20, -20, 60, 60}, so the result may reach outside the
    // image; growing first would give other numbers. A region with nothing left inside the image,
    // or one only 0.5 wide, yields no rectangle.
    const Row rows[] = {
        {"first match in list order", regions, first, BrowserRect{80, 180, 90, 100}},
        {"clamped before growing", regions, second, BrowserRect{-20, -20, 60, 60}},
        {"no selection", regions, std::nullopt, std::nullopt},
        {"no matching region", regions, Uuid::random(), std::nullopt},
        {"wholly outside", {{first, 1, StepKind::read, {1200, 10, 50, 50}}}, first, std::nullopt},
        {"thinner than a pixel", {{first, 1, StepKind::read, {10, 10, 0.5, 50}}}, first, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(focusRectangle(row.regions, row.selected, image), row.expected);
    }
}

TEST(ScreenshotZoomTest, wheelHandsOffOnlyAtTheEndItTurnsTowards)
{
    struct Row
    {
        const char* name;
        double deltaY;
        double top;
        double bottom;
        double imageHeight;
        bool expected;
    };

    // A positive delta turns up and needs top at 0; a negative one turns down and needs bottom at
    // or past the image height. An image 700 tall in a view of 800 is therefore at its end
    // already, whatever the size of the delta. A delta of 0 is refused even where both ends are in
    // view.
    const Row rows[] = {
        {"up at the top", 120, 0, 600, 10000, true},
        {"up in the middle", 120, 10, 610, 10000, false},
        {"down at the bottom", -120, 9400, 10000, 10000, true},
        {"down in the middle", -120, 9000, 9600, 10000, false},
        {"down at the top", -120, 0, 600, 10000, false},
        {"horizontal only", 0, 0, 10000, 10000, false},
        {"down on an image shorter than the view", -3, 0, 800, 700, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(wheelHandsOff(row.deltaY, row.top, row.bottom, row.imageHeight), row.expected);
    }
}

TEST(ScreenshotZoomTest, onScreenSizesDivideByTheMagnificationButNotBelowItsMinimum)
{
    EXPECT_DOUBLE_EQ(imagePixelsForPoints(7, 2), 3.5);
    EXPECT_DOUBLE_EQ(imagePixelsForPoints(7, 0.25), 28);
    // 1 / 0.001 would be 1000; the divisor is held at 0.005, which gives 200.
    EXPECT_DOUBLE_EQ(imagePixelsForPoints(1, 0.001), 200);
}

TEST(ScreenshotZoomTest, regionOverlaysCompareByEveryFieldAndOrder)
{
    const Uuid id = Uuid::random();
    const StepsRegionOverlay a{id, 1, StepKind::read, {1, 2, 3, 4}};
    StepsRegionOverlay moved = a;
    // Rectangles are compared exactly: a shift of a ten-millionth of a pixel already makes the
    // lists differ.
    moved.rect.x = 1.0000001;
    StepsRegionOverlay renumbered = a;
    renumbered.number = 2;
    StepsRegionOverlay otherKind = a;
    otherKind.kind = StepKind::openPage;
    const StepsRegionOverlay b{Uuid::random(), 2, StepKind::read, {5, 6, 7, 8}};
    const std::vector<StepsRegionOverlay> list = {a, b};
    EXPECT_TRUE(regionOverlaysEqual({}, {}));
    EXPECT_TRUE(regionOverlaysEqual(list, list));
    EXPECT_TRUE(regionOverlaysEqual(list, {a, b}));
    EXPECT_FALSE(regionOverlaysEqual(list, {b, a}));
    EXPECT_FALSE(regionOverlaysEqual(list, {a}));
    EXPECT_FALSE(regionOverlaysEqual({a}, {moved}));
    EXPECT_FALSE(regionOverlaysEqual({a}, {renumbered}));
    EXPECT_FALSE(regionOverlaysEqual({a}, {otherKind}));
}

} // namespace
} // namespace tavlen::ui
