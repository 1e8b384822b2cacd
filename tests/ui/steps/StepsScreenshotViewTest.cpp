/*
 * Drives a StepsScreenshotView with inputs and with mouse, key and wheel events, then checks the
 * commits, selections, magnification, scroll position and painted pixels that come of them. State
 * goes in through apply with a whole set of inputs, which the tests change and apply again; edits
 * come back as commits in image pixels. Zoom requests and focus tokens carry ids and act once per
 * id, so a test that wants another effect has to make a new id. The picture tests at the end hold
 * back the view's drawing jobs to compare the frames before and after the sharp picture arrives.
 */
#include "DeviceScaleRun.h"
#include "ScreenshotViewFixture.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <functional>

namespace tavlen::ui::test {
namespace {

using Action = StepsZoomRequest::Action;

// The assertion leaves just this helper when there is no commit, before the optional is read.
// Width and height get twice the tolerance because each is the distance between two edges that can
// both be off.
void expectRectNear(const std::optional<RegionCommit>& commit, const BrowserRect& expected, double tolerance)
{
    ASSERT_TRUE(commit);
    EXPECT_NEAR(commit->rect.x, expected.x, tolerance);
    EXPECT_NEAR(commit->rect.y, expected.y, tolerance);
    EXPECT_NEAR(commit->rect.width, expected.width, 2 * tolerance);
    EXPECT_NEAR(commit->rect.height, expected.height, 2 * tolerance);
}

TEST_F(ScreenshotViewTest, dragsCommitImagePixelsAtEveryMagnification)
{
    // Makes sure the requested scale really took effect; otherwise the run at scale two would pass
    // while repeating the ordinary one.
    if (tavlen::test::isDeviceScaleRun()) {
        ASSERT_DOUBLE_EQ(view->devicePixelRatioF(), tavlen::test::expectedDeviceScale());
    }
    const Uuid region = Uuid::random();
    inputs.regions = {{region, 1, StepKind::read, {100, 120, 100, 80}}};
    applyInputs();
    for (double magnification : {0.25, 1.0, 2.0}) {
        SCOPED_TRACE(magnification);
        // Back to 1 in each round, since the pinch works from the current magnification: -0.75
        // leads from 1 to 0.25, and 1 leads from 1 to 2.
        requestZoom(Action::actual);
        if (magnification != 1) {
            pinch(magnification - 1, {0, 0});
        }
        ASSERT_DOUBLE_EQ(view->magnification(), magnification);
        // Viewport points are whole, so an image coordinate can be off by half a point.
        const double tolerance = 0.5 / magnification + 1e-9;

        inputs.selectedID.reset();
        applyInputs();
        // Starts outside the region, which spans 100 to 200 across and 120 to 200 down, so it
        // draws a new rectangle: from 230 to 310 and 200 to 260, 80 by 60, with no region id.
        dragImage({230, 200}, {310, 260});
        expectRectNear(lastCommit(), {230, 200, 80, 60}, tolerance);
        EXPECT_EQ(lastCommit()->regionID, std::nullopt);
        EXPECT_EQ(selections->back().at(0).value<std::optional<Uuid>>(), std::nullopt);

        // Starts inside the region, away from its corners, and so moves it by 30 and -10: the
        // origin goes from 100, 120 to 130, 110 and the size stays. The press also selects the
        // region.
        dragImage({120, 140}, {150, 130});
        expectRectNear(lastCommit(), {130, 110, 100, 80}, tolerance);
        EXPECT_EQ(lastCommit()->regionID, region);
        EXPECT_EQ(selections->back().at(0).value<std::optional<Uuid>>(), region);

        inputs.selectedID = region;
        applyInputs();
        const qsizetype selectionsBefore = selections->size();
        // Now that the region is selected, its corners are handles. The commits so far never went
        // back into the inputs, so it still lies at 100, 120. Pulling the top left corner to 60,
        // 100 keeps the opposite corner at 200, 200, which makes 140 by 100.
        dragImage({100, 120}, {60, 100});
        expectRectNear(lastCommit(), {60, 100, 140, 100}, tolerance);
        // The bottom right corner this time, again from the unchanged region: 250 - 100 by 230 -
        // 120 is 150 by 110.
        dragImage({200, 200}, {250, 230});
        expectRectNear(lastCommit(), {100, 120, 150, 110}, tolerance);
        EXPECT_EQ(lastCommit()->regionID, region);
        EXPECT_EQ(selections->size(), selectionsBefore) << "pressing the selected region's handles selects nothing";
    }
}

TEST(ScreenshotViewDeviceScaleTest, dragsCommitImagePixelsAtDeviceScaleTwo)
{
    // The run at scale two must not start a further one from here.
    if (tavlen::test::isDeviceScaleRun()) {
        GTEST_SKIP() << "runs only from the parent run";
    }
    // The test is named by a string, which the compiler does not check: renaming the test means
    // changing it here as well.
    tavlen::test::runAtDeviceScaleTwo(QStringLiteral("ScreenshotViewTest.dragsCommitImagePixelsAtEveryMagnification"));
}

TEST_F(ScreenshotViewTest, aGestureEndsWithoutCommitWhenItsScreenshotOrEditingGoes)
{
    struct Row
    {
        const char* name;
        std::function<void(StepsScreenshotViewInputs&)> interrupt;
    };

    const Row rows[] = {
        {"a new screenshot", [](StepsScreenshotViewInputs& changed) { changed.screenshot = plainCapture(2000, 4000); }},
        {"editing switched off", [](StepsScreenshotViewInputs& changed) { changed.allowsEditing = false; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The inputs carry over from row to row, so editing is switched on again for whichever row
        // comes next.
        inputs.allowsEditing = true;
        applyInputs();
        press({300, 300});
        moveTo({400, 400});
        // Proves that a drag is under way. Without it the checks after the interruption would pass
        // even if the press had never begun one.
        ASSERT_TRUE(view->editing().workingRect());
        row.interrupt(inputs);
        applyInputs();
        EXPECT_FALSE(view->editing().workingRect());
        EXPECT_FALSE(view->editing().hasGesture());
        // The mouse button is still down for the user, so the rest of the movement arrives anyway;
        // it must neither revive the gesture nor commit it.
        moveTo({450, 450});
        release({450, 450});
        EXPECT_TRUE(commits->isEmpty());
    }
}

TEST_F(ScreenshotViewTest, escapeAbandonsTheDrag)
{
    press({300, 300});
    moveTo({400, 400});
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->editing().workingRect());
    // Letting go after Escape is the moment a commit would normally be made, and none may come.
    release({400, 400});
    EXPECT_TRUE(commits->isEmpty());
}

TEST_F(ScreenshotViewTest, zoomRequestsApplyOncePerIdAndFittingFollowsTheWidth)
{
    const double fitted = view->magnification();
    EXPECT_TRUE(view->fitsWidth());
    EXPECT_NEAR(fitted * 2000, view->viewport()->width(), 1e-6);

    inputs.zoomRequest = {Uuid::random(), Action::zoomIn};
    applyInputs();
    // The same id a second time must change nothing: the result is 1.25 times the fitted
    // magnification, not 1.5625 times.
    applyInputs();
    EXPECT_DOUBLE_EQ(view->magnification(), fitted * 1.25);

    requestZoom(Action::actual);
    // At actual size the magnification is the user's choice and stays at 1 when the width changes;
    // after the fit below it follows the width again.
    view->resize(600, 600);
    EXPECT_DOUBLE_EQ(view->magnification(), 1);

    requestZoom(Action::fit);
    EXPECT_NEAR(view->magnification() * 2000, view->viewport()->width(), 1e-6);
    view->resize(500, 600);
    // Delivers what the resize posted, so that the viewport's width and the fit are both up to
    // date when they are compared.
    QCoreApplication::sendPostedEvents();
    EXPECT_NEAR(view->magnification() * 2000, view->viewport()->width(), 1e-6);
}

TEST_F(ScreenshotViewTest, aNewScreenshotIsFittedFromItsTopLeftWhateverZoomCameWithIt)
{
    requestZoom(Action::actual);
    // Scrolled away from the top first, so that the offset of 0 at the end shows a reset and not
    // merely an untouched view.
    view->verticalScrollBar()->setValue(900);
    inputs.screenshot = plainCapture(1600, 9000);
    inputs.zoomRequest = {Uuid::random(), Action::zoomIn};
    applyInputs();
    EXPECT_NEAR(view->magnification() * 1600, view->viewport()->width(), 1e-6);
    EXPECT_EQ(view->scrollOffset(), QPointF(0, 0));
}

TEST_F(ScreenshotViewTest, aNarrowScreenshotStopsAtEightAndIsCentred)
{
    // Filling the view would take more than 8, for example 16 in a viewport 800 wide. Capped at 8,
    // the 50 pixels are 400 points wide, and the remaining 400 are split into margins of 200.
    inputs.screenshot = plainCapture(50, 4000);
    applyInputs();
    EXPECT_DOUBLE_EQ(view->magnification(), 8);
    EXPECT_DOUBLE_EQ(view->viewportPoint({0, 0}).x(), (view->viewport()->width() - 400) / 2.0);
}

TEST_F(ScreenshotViewTest, aFocusTokenRevealsTheSelectedRegionOnce)
{
    const Uuid region = Uuid::random();
    inputs.regions = {{region, 1, StepKind::read, {100, 3000, 200, 100}}};
    inputs.selectedID = region;
    inputs.focusToken = Uuid::random();
    applyInputs();
    const QRectF shown(view->viewportPoint({100, 3000}), view->viewportPoint({300, 3100}));
    EXPECT_TRUE(QRectF(view->viewport()->rect()).contains(shown));

    // Scrolls away and applies the same token again: if the token still counted, the view would
    // jump back to the region and undo the user's scrolling.
    view->verticalScrollBar()->setValue(0);
    applyInputs();
    EXPECT_EQ(view->scrollOffset(), QPointF(0, 0));

    // A fresh token with nothing selected has nothing to reveal, so the view stays where it is.
    inputs.selectedID.reset();
    inputs.focusToken = Uuid::random();
    applyInputs();
    EXPECT_EQ(view->scrollOffset(), QPointF(0, 0));
}

TEST_F(ScreenshotViewTest, theWheelHandsOverAtTheImagesEnds)
{
    struct Row
    {
        const char* name;
        int scrollBefore;
        int angleDeltaY;
        // Whether the view leaves the event unaccepted, which lets Qt offer it to the parent, so
        // that the page around the screenshot scrolls on.
        bool handedOver;
    };

    const int bottom = view->verticalScrollBar()->maximum();
    const Row rows[] = {
        {"up at the top", 0, 120, true},
        {"down at the top", 0, -120, false},
        {"down at the bottom", bottom, -120, true},
        {"up at the bottom", bottom, 120, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        view->verticalScrollBar()->setValue(row.scrollBefore);
        const QPointF at(100, 100);
        QWheelEvent wheel(at,
                          view->viewport()->mapToGlobal(at),
                          QPoint(),
                          QPoint(0, row.angleDeltaY),
                          Qt::NoButton,
                          Qt::NoModifier,
                          Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(view->viewport(), &wheel);
        EXPECT_EQ(wheel.isAccepted(), !row.handedOver);
        // Ties the two together: the scroll bar stands still exactly when the event is handed
        // over. A positive delta scrolls up.
        EXPECT_EQ(view->verticalScrollBar()->value() == row.scrollBefore, row.handedOver);
    }
}

TEST_F(ScreenshotViewTest, outsideTheRegionsThePageIsDimmed)
{
    const Uuid region = Uuid::random();
    const QPoint outside = viewportPointOf({1000, 500});
    const QPoint inside = viewportPointOf({1000, 300});
    // With no regions at all nothing is dimmed; this also shows that the pixel is white to begin
    // with, so the darker value below comes from the region.
    EXPECT_EQ(view->viewport()->grab().toImage().pixelColor(outside), QColor(Qt::white));

    inputs.regions = {{region, 1, StepKind::read, {800, 200, 400, 200}}};
    applyInputs();
    const QImage shown = view->viewport()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(inside), QColor(Qt::white));
    EXPECT_LT(shown.pixelColor(outside).lightness(), 200);
}

// A capture with edges everywhere: grey stripes a few pixels apart each way, so any resampling shows.
class StripedCapture final : public StepsCapture
{
public:
    StripedCapture(std::uint32_t width, std::uint32_t height)
    {
        m_image.width = width;
        m_image.height = height;
        // Four bytes a pixel, filled with 255 so that the alpha the loop leaves alone is opaque.
        // Widening before multiplying keeps the size out of 32-bit arithmetic.
        m_image.pixels = PixelBuffer(std::size_t(width) * height * 4, 255);
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                std::uint8_t* pixel = &m_image.pixels[(std::size_t(y) * width + x) * 4];
                // The two stripe patterns add up to four greys: 180 where they cross, as at 1, 1;
                // 120 at 3, 0; 60 at 0, 3; and 0 at 2, 2.
                pixel[0] = pixel[1] = pixel[2] =
                    static_cast<std::uint8_t>((x % 7 < 2 ? 60 : 0) + (y % 5 < 2 ? 120 : 0));
            }
        }
    }

    const RgbaImage& image() const override { return m_image; }

private:
    RgbaImage m_image;
};

// A view whose pictures are drawn only when the test runs the jobs it was handed.
struct HeldPictures
{
    void runAll()
    {
        while (!jobs.empty()) {
            // Taken off the list before it runs, because the job or the events after it may append
            // another, which could move the vector's storage. The loop goes on until those later
            // jobs have run too.
            std::function<void()> job = std::move(jobs.front());
            jobs.erase(jobs.begin());
            job();
            QCoreApplication::processEvents(); // the picture handed back to the main thread
        }
    }

    std::vector<std::function<void()>> jobs;
};

// The scroll bars a new zoom brings laid out and what they changed painted; held pictures stay held.
void settleView()
{
    // More than one round, because laying out a scroll bar resizes the viewport, and that can post
    // events for the next round.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

std::unique_ptr<StepsScreenshotView> shownView(HeldPictures& pictures, const StepsScreenshotViewInputs& inputs)
{
    // The view keeps a reference to the pictures through this function, so they have to outlive
    // it; the test declares them before the view for that reason.
    auto shown = std::make_unique<StepsScreenshotView>(
        [&pictures](std::function<void()> job) { pictures.jobs.push_back(std::move(job)); });
    shown->resize(800, 600);
    shown->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
    // Applied once the window is exposed, so the fit is worked out from the viewport's real size.
    shown->apply(inputs);
    settleView();
    return shown;
}

TEST(ScreenshotViewPictureTest, aZoomStepShowsTheLastPictureAtOnceAndThenTheSharpOneThatDrawingDirectlyShows)
{
    StepsScreenshotViewInputs inputs;
    inputs.screenshot = std::make_shared<StripedCapture>(1600, 3000);
    inputs.zoomRequest = {Uuid::random(), Action::fit};
    inputs.regions = {{Uuid::random(), 1, StepKind::read, {100, 200, 300, 150}}};
    HeldPictures pictures;
    const auto view = shownView(pictures, inputs);
    QWidget* viewport = view->viewport();
    // No job has run yet, so this frame was drawn directly and can serve as the measure for the
    // picture.
    const QImage fitted = viewport->grab().toImage();
    ASSERT_FALSE(pictures.jobs.empty()) << "the picture of what is shown is asked for";
    pictures.runAll();
    EXPECT_EQ(viewport->grab().toImage(), fitted) << "at its own magnification the picture is what was drawn";

    // Drawn directly by a view that never gets a picture.
    HeldPictures never;
    const auto reference = shownView(never, inputs);

    for (const Action action : {Action::zoomIn, Action::zoomIn, Action::zoomOut}) {
        SCOPED_TRACE(static_cast<int>(action));
        // A new id for each step, or the view would take it for a request already carried out.
        // Both views get the same inputs and so must reach the same magnification, without which
        // comparing pixels would mean nothing.
        inputs.zoomRequest = {Uuid::random(), action};
        view->apply(inputs);
        reference->apply(inputs);
        settleView();
        ASSERT_EQ(view->magnification(), reference->magnification());
        const QImage direct = reference->viewport()->grab().toImage();
        // Grabbed while the jobs are still held, so it can show just the earlier picture, scaled.
        // The stripes make that scaling visible; on a plain capture the two frames could look the
        // same.
        const QImage first = viewport->grab().toImage();
        EXPECT_FALSE(pictures.jobs.empty()) << "the sharp picture is drawn off the main thread";
        EXPECT_NE(first, direct) << "the frame did not wait for it";
        pictures.runAll();
        EXPECT_EQ(viewport->grab().toImage(), direct) << "the sharp picture is what drawing directly shows";
    }
}

} // namespace
} // namespace tavlen::ui::test
