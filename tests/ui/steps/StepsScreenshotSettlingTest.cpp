#include "EventLoopSettling.h"
#include "OffscreenScreenRun.h"
#include "ScreenshotViewFixture.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace tavlen::ui::test {
namespace {

using tavlen::test::settleApplication;
using tavlen::test::Settling;

// The screenshot view as the Open page card shows it, 300 points tall, at 100 % to 225 % desktop fonts (the scroll
// bars grow with the fonts). A fitted picture's height follows the view's width, so a vertical bar that a fit brings
// in narrows the view and may make the picture short enough to need no bar: the view must settle at every width all
// the same, fitted to what it shows.
class StepsScreenshotSettlingTest : public ::testing::TestWithParam<int>
{};

TEST_P(StepsScreenshotSettlingTest, aFittedCaptureSettlesAtEveryWidth)
{
    if (!tavlen::test::isOffscreenScreenRun()) {
        tavlen::test::runCurrentTestOnOffscreenScreen({1366, 768}, GetParam());
        return;
    }
    constexpr int height = 300;

    const struct
    {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
    } captures[] = {
        // A page as tall as Chrome's window at scale 2, and a long one.
        {"short page", 2560, 1800},
        {"long page", 2560, 16000},
    };

    for (const auto& capture : captures) {
        SCOPED_TRACE(std::string(capture.name) + " " + std::to_string(capture.width) + "x" +
                     std::to_string(capture.height));
        StepsScreenshotView view;
        view.resize(250, height);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        StepsScreenshotViewInputs inputs;
        inputs.screenshot = plainCapture(capture.width, capture.height);
        inputs.zoomRequest = {Uuid::random(), StepsZoomRequest::Action::fit};
        view.apply(inputs);
        // Narrower and wider, as a user drags the window's edge both ways.
        for (const int step : {5, -7}) {
            for (int width = step > 0 ? 250 : 800; width >= 250 && width <= 800; width += step) {
                view.resize(width, height);
                const Settling settling = settleApplication();
                ASSERT_TRUE(settling.settled)
                    << "at " << width << " points wide, after " << settling.rounds
                    << " rounds; bars that came and went: " << settling.changedBars.toStdString();
                ASSERT_LE(settling.scrollBarChanges, 2) << "at " << width << " points wide";
                // Fitted: the whole width of the page shows, with no sideways bar.
                ASSERT_TRUE(view.fitsWidth());
                ASSERT_FALSE(view.horizontalScrollBar()->isVisible()) << "at " << width << " points wide";
                const double shown = capture.width * view.magnification();
                ASSERT_LE(shown, view.viewport()->width() + 1e-6) << "at " << width << " points wide";
                ASSERT_GE(shown, view.viewport()->width() - view.verticalScrollBar()->sizeHint().width() - 1)
                    << "at " << width << " points wide";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         StepsScreenshotSettlingTest,
                         ::testing::Values(96, 120, 144, 168, 192, 216),
                         [](const ::testing::TestParamInfo<int>& row) { return "Dpi" + std::to_string(row.param); });

} // namespace
} // namespace tavlen::ui::test
