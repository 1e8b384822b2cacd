/*
 * Exercises the preview that shows a Read step's region cut out of a screenshot. Setting a source
 * starts a crop on the background pool, and the image view appears, fitted, when the crop arrives;
 * a region that yields no crop shows a warning instead. The tests hold the pool to show that a
 * replaced crop is never made, then check the fit, the wheel zoom and the difference between a
 * click and a pan. Since the crop arrives later, a test must wait for it before it looks at the
 * image.
 */
#include "StepsCropPreview.h"

#include "Background.h"
#include "BoundedWait.h"
#include "ScreenshotViewFixture.h"
#include "StepsCropImageView.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QWheelEvent>

#include <atomic>
#include <future>

namespace tavlen::ui::test {
namespace {

class StepsCropPreviewTest : public testing::Test
{
protected:
    // EXPECT and not ASSERT, which can't be used in a constructor.
    StepsCropPreviewTest()
    {
        preview.resize(600, 120);
        preview.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&preview));
    }

    // Both conditions are needed: with a region outside the screenshot the preview isn't loading
    // either, yet shows no image.
    void waitForCrop()
    {
        ASSERT_TRUE(tavlen::test::waitUntil([&] { return !preview.isLoading() && preview.imageView()->isVisible(); }));
    }

    // Sends the event straight to the image. Qt counts 120 for one notch of a common wheel, so
    // callers pass multiples of it, and the event must be accepted or it would go on to the
    // parent.
    void wheel(QPointF at, int angleDeltaY)
    {
        QWheelEvent event(at,
                          preview.imageView()->mapToGlobal(at),
                          QPoint(),
                          QPoint(0, angleDeltaY),
                          Qt::NoButton,
                          Qt::NoModifier,
                          Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(preview.imageView(), &event);
        EXPECT_TRUE(event.isAccepted());
    }

    std::shared_ptr<const StepsCapture> screenshot = plainCapture(1000, 800);
    StepsCropPreview preview;
};

// Counts the reads of its bitmap off the main thread, which only a crop job makes.
class CountedCapture final : public StepsCapture
{
public:
    explicit CountedCapture(std::shared_ptr<const StepsCapture> inner)
        : m_inner(std::move(inner))
    {}

    const RgbaImage& image() const override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            ++reads;
        }
        return m_inner->image();
    }

    // Mutable because image() is const, and atomic because crop jobs read on pool threads while
    // the test reads the count on its own.
    mutable std::atomic<int> reads = 0;

private:
    std::shared_ptr<const StepsCapture> m_inner;
};

TEST_F(StepsCropPreviewTest, aCropNoLongerWantedBeforeItStartsIsNotMade)
{
    // Every background thread is held, so the first crop still waits its turn when a new source replaces it.
    QThreadPool& pool = backgroundPool();
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> held = 0;
    const int threads = pool.maxThreadCount();
    for (int thread = 0; thread < threads; ++thread) {
        pool.start([released, &held] {
            ++held;
            released.wait();
        });
    }
    // A thread not yet held could start the first crop at once, so the sources are set only after
    // each thread has reported in.
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return held == threads; }));

    const auto replaced = std::make_shared<CountedCapture>(screenshot);
    preview.setSource(replaced, {10, 10, 10, 5});
    preview.setSource(screenshot, {10, 10, 20, 10});
    release.set_value();
    waitForCrop();
    // Waits for jobs still in the pool, so a late read of the replaced capture would be counted
    // before the check.
    pool.waitForDone();
    EXPECT_EQ(replaced->reads, 0);
}

TEST_F(StepsCropPreviewTest, aRegionOutsideTheScreenshotShowsTheWarningAndNoCrop)
{
    // The first region starts at 1200, beyond the screenshot's width of 1000. The second lies
    // within it but is only half a unit wide and high.
    for (BrowserRect region : {BrowserRect{1200, 10, 50, 50}, BrowserRect{10, 10, 0.5, 0.5}}) {
        preview.setSource(screenshot, region);
        EXPECT_TRUE(preview.isOutsideScreenshot());
        EXPECT_FALSE(preview.isLoading());
        EXPECT_FALSE(preview.imageView()->isVisible());
    }
    preview.setSource(screenshot, {10, 10, 20, 10});
    EXPECT_FALSE(preview.isOutsideScreenshot());
    waitForCrop();
}

TEST_F(StepsCropPreviewTest, aCropIsShownFittedAndANewRegionRefitsAZoomedOne)
{
    preview.setSource(screenshot, {10, 10, 10, 5});
    waitForCrop();
    StepsCropImageView* image = preview.imageView();
    // The 10 by 5 crop at scale 8 gives 80 by 40.
    EXPECT_EQ(image->size(), QSize(80, 40));
    EXPECT_EQ(image->zoom().scale, 8);

    preview.setSource(screenshot, {10, 10, 200, 50});
    waitForCrop();
    EXPECT_EQ(image->zoom().scale, 2);
    // Five notches zoom in past the fit, so the next source has a zoom to undo.
    wheel({50, 20}, 120 * 5);
    EXPECT_GT(image->zoom().scale, 2);

    // One unit wider is enough to count as a new region, so the zoom is fitted again and not kept.
    preview.setSource(screenshot, {10, 10, 201, 50});
    waitForCrop();
    EXPECT_EQ(image->zoom(), fittedCrop(image->size(), {201, 50}));
}

TEST_F(StepsCropPreviewTest, aShortDragSelectsAndALongerOnePans)
{
    preview.setSource(screenshot, {0, 0, 480, 100});
    waitForCrop();
    StepsCropImageView* image = preview.imageView();
    QSignalSpy selects(&preview, &StepsCropPreview::selectRequested);

    QTest::mousePress(image, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    // A move of 2 pixels each way is still a click, so the release asks for the selection.
    QTest::mouseMove(image, QPoint(102, 52));
    QTest::mouseRelease(image, Qt::LeftButton, Qt::NoModifier, QPoint(102, 52));
    EXPECT_EQ(selects.size(), 1);

    // A thousand notches run into the upper limit, so the scale stops at 8 and the image is large
    // enough to be panned.
    wheel({100, 50}, 120 * 1000);
    EXPECT_EQ(image->zoom().scale, 8);
    const QPointF before = image->zoom().origin;
    QTest::mousePress(image, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    QTest::mouseMove(image, QPoint(110, 45));
    EXPECT_TRUE(image->isPanning());
    QTest::mouseMove(image, QPoint(130, 40));
    QTest::mouseRelease(image, Qt::LeftButton, Qt::NoModifier, QPoint(130, 40));
    EXPECT_EQ(selects.size(), 1);
    EXPECT_FALSE(image->isPanning());
    // The origin moves by the whole way from the press, (130, 40) minus (100, 50), so the distance
    // used up to recognise the drag isn't lost.
    EXPECT_EQ(image->zoom().origin, before + QPointF(30, -10));
}

} // namespace
} // namespace tavlen::ui::test
