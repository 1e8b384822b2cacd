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

// A fitted page exactly as tall as the view needs no bar. Narrowed at once from a width where the page was fitted
// beside a vertical bar, the old magnification first brings in the sideways bar too; the new fit then fills the
// whole view, and each bar had kept the other's reason: both stayed, and cut the page by a bar's width.
class StepsScreenshotFitBarsTest : public ::testing::TestWithParam<int>
{};

TEST_P(StepsScreenshotFitBarsTest, aFittedPageAsTallAsTheViewShowsNoBars)
{
    if (!tavlen::test::isOffscreenScreenRun()) {
        tavlen::test::runCurrentTestOnOffscreenScreen({1366, 768}, GetParam());
        return;
    }
    constexpr int side = 150;
    for (const int before : {side + 10, side + 50, 2 * side}) {
        SCOPED_TRACE("narrowed from " + std::to_string(before) + " points");
        StepsScreenshotView view;
        view.resize(before, side);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        StepsScreenshotViewInputs inputs;
        inputs.screenshot = plainCapture(40, 40);
        inputs.zoomRequest = {Uuid::random(), StepsZoomRequest::Action::fit};
        view.apply(inputs);
        ASSERT_TRUE(settleApplication().settled);

        view.resize(side, side);
        ASSERT_TRUE(settleApplication().settled);
        ASSERT_TRUE(view.fitsWidth());
        EXPECT_DOUBLE_EQ(40 * view.magnification(), side);
        EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
        EXPECT_FALSE(view.verticalScrollBar()->isVisible());
        EXPECT_EQ(view.viewport()->size(), QSize(side, side));
    }
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         StepsScreenshotFitBarsTest,
                         ::testing::Values(96, 144, 216),
                         [](const ::testing::TestParamInfo<int>& row) { return "Dpi" + std::to_string(row.param); });

} // namespace
} // namespace tavlen::ui::test
