#include "Base64.h"
#include "MainBundle.h"
#include "StepsDraft.h"
#include "StepsScreenshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace tavlen {
namespace {

// A capture of a page of contentWidth × contentHeight CSS px at the scale, its image rounded as Chrome rounds it.
std::shared_ptr<const StepsScreenshot> capture(double contentWidth, double contentHeight, double scale)
{
    const auto width = static_cast<std::uint32_t>(std::floor(contentWidth * scale + 0.5));
    const auto height = static_cast<std::uint32_t>(std::floor(contentHeight * scale + 0.5));
    RgbaImage image{width, height, PixelBuffer(std::size_t{width} * height * 4, 0xFF)};
    BrowserSnapshot snapshot;
    snapshot.contentRect = {0, 0, contentWidth, contentHeight};
    snapshot.imageWidth = width;
    snapshot.imageHeight = height;
    snapshot.imageBase64 = base64Encode(encodePng(image));
    snapshot.snapshotID = "s";
    snapshot.pageTree.snapshotId = "s";
    snapshot.pageTree.startedAt = "2026-01-02T03:04:05.000Z";
    snapshot.pageTree.finishedAt = "2026-01-02T03:04:05.000Z";
    snapshot.pageTree.status = "unavailable";
    snapshot.pageTree.reasons = {"tree_unavailable"};
    return StepsScreenshot::make(snapshot);
}

// The part of the page a region covers at the scale, in CSS px.
BrowserRect pageBox(const BrowserRect& region, double scale)
{
    return {region.x / scale, region.y / scale, region.width / scale, region.height / scale};
}

class StepsRegionScalingTest : public testing::Test
{
protected:
    void SetUp() override { overrideMainBundleDirectory(std::filesystem::path(TAVLEN_BUNDLE_DIR)); }

    void TearDown() override { overrideMainBundleDirectory(std::nullopt); }

    // A draft whose Open page shows the page at the viewport and holds a Read step of each region.
    void open(const BrowserCaptureSettings& viewport,
              double contentWidth,
              double contentHeight,
              const std::vector<BrowserRect>& regions)
    {
        draft = StepsDraft::makeNew("https://example.com/", viewport);
        page()->setScreenshot(capture(contentWidth, contentHeight, viewport.deviceScaleFactor));
        for (const BrowserRect& region : regions) {
            ASSERT_TRUE(draft->addReadStep(draft->steps().front()->id(), std::nullopt, region));
        }
        edits = 0;
        draft->setOnEdit([this] { ++edits; });
    }

    StepsOpenPageSettings* page() const { return draft->steps().front()->content().openPageSettings(); }

    // Types the texts into the scale field one after another, as keystrokes do.
    void typeScale(const std::vector<std::string>& texts)
    {
        for (const std::string& text : texts) {
            page()->setDeviceScaleFactorText(text);
        }
    }

    std::vector<BrowserRect> regions() const
    {
        std::vector<BrowserRect> result;
        for (const auto& step : draft->steps()) {
            if (step->region()) {
                result.push_back(*step->region());
            }
        }
        return result;
    }

    std::shared_ptr<StepsDraft> draft;
    int edits = 0;
};

const std::vector<std::string> typing2625 = {"", "2", "2.", "2.6", "2.62", "2.625"};

// A region drawn round a price's words at 1.5 covers the same words at 2.625: the same page box, widened to whole
// pixels by less than one, however the new scale was typed; and it comes back as drawn with the scale.
TEST_F(StepsRegionScalingTest, aScaleChangeKeepsTheRegionOnTheSameWords)
{
    // The words' box at 1.5: CSS 100.67,66.67 to 191.33,88. A second region lies along the foot of the page, 301
    // CSS px high: 451.5 device px at 1.5 and 790.125 at 2.625, whose images Chrome rounds to 452 and 790.
    const BrowserRect words{151, 100, 136, 32};
    const BrowserRect foot{0, 422, 600, 30};

    struct Row
    {
        const char* name;
        std::vector<std::string> texts;
    };

    const Row rows[] = {
        {"typed", typing2625},
        {"past a much larger scale on the way", {"2", "26", "2", "2.", "2.6", "2.62", "2.625"}},
        {"past a text that is no scale", {"2.625x", "2.625"}},
        {"pasted", {"2.625"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open({400, 300, 1.5, false}, 400, 301, {words, foot});
        typeScale(row.texts);
        ASSERT_EQ(regions().size(), 2u);
        EXPECT_EQ(regions()[0], (BrowserRect{264, 175, 239, 56}));
        EXPECT_EQ(regions()[1], (BrowserRect{0, 738, 1050, 52})) << "cut to the capture at 2.625, 790 px high";
        const BrowserRect drawnBox = pageBox(words, 1.5);
        const BrowserRect box = pageBox(regions()[0], 2.625);
        EXPECT_LE(box.x, drawnBox.x);
        EXPECT_LE(box.y, drawnBox.y);
        EXPECT_GE(box.x + box.width, drawnBox.x + drawnBox.width);
        EXPECT_GE(box.y + box.height, drawnBox.y + drawnBox.height);
        EXPECT_LT((drawnBox.x - box.x) * 2.625, 1);
        EXPECT_LT((box.x + box.width - drawnBox.x - drawnBox.width) * 2.625, 1);
        EXPECT_EQ(edits, static_cast<int>(row.texts.size())) << "one edit a keystroke, regions and all";

        typeScale({"1.", "1.5"});
        EXPECT_EQ(regions(), (std::vector<BrowserRect>{words, foot})) << "back at 1.5, as drawn";
    }
}

// Where the page's own layout changes, a region is left as drawn; a region drawn anew follows from there.
TEST_F(StepsRegionScalingTest, aLayoutChangeLeavesTheRegionAsDrawn)
{
    const BrowserRect words{151, 100, 136, 32};
    using Edit = std::function<void(StepsOpenPageSettings&)>;

    struct Row
    {
        const char* name;
        BrowserCaptureSettings viewport;
        Edit edit;
    };

    const Row rows[] = {
        {"a wider viewport", {400, 300, 1.5, false}, [](auto& p) { p.setViewportWidthText("500"); }},
        {"a taller viewport", {400, 300, 1.5, false}, [](auto& p) { p.setViewportHeightText("900"); }},
        {"Mobile turned on", {400, 300, 1.5, false}, [](auto& p) { p.setMobile(true); }},
        {"a scale change in Mobile mode", {600, 450, 1.5, true}, [](auto& p) { p.setDeviceScaleFactorText("2.625"); }},
        {"a scale that is no number", {400, 300, 1.5, false}, [](auto& p) { p.setDeviceScaleFactorText("2,6"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.viewport, 400, 300, {words});
        row.edit(*page());
        EXPECT_EQ(regions(), std::vector<BrowserRect>{words});
    }

    // Scaled, then drawn anew at 2.625: the next change follows the new drawing.
    open({400, 300, 1.5, false}, 400, 300, {words});
    typeScale(typing2625);
    const BrowserRect redrawn{262, 174, 240, 58};
    draft->steps().back()->setRegion(redrawn);
    typeScale({"1.5"});
    EXPECT_EQ(regions(), (std::vector<BrowserRect>{{149, 99, 138, 34}}));

    // In Mobile mode the scale changes the layout: a region scaled before is drawn at the new scale from then on.
    open({400, 300, 1.5, false}, 400, 300, {words});
    typeScale({"2.625"});
    page()->setMobile(true);
    typeScale({"3"});
    page()->setMobile(false);
    typeScale({"1.5"});
    EXPECT_EQ(regions(), (std::vector<BrowserRect>{{132, 87, 120, 29}}));
}

// A page whose width at the scale is not whole ends in a partial pixel: the region along its edge is cut to the new
// capture's width, as Chrome rounds it.
TEST_F(StepsRegionScalingTest, aRegionAlongThePagesEdgeIsCutToTheNewCapture)
{
    // 1366 CSS px at 1.25 are 1707.5 device px: Chrome's image is 1708 wide, 2049 at 1.5.
    open({1366, 800, 1.25, false}, 1366, 40, {{1608, 0, 100, 50}});
    typeScale({"1.5"});
    EXPECT_EQ(regions(), (std::vector<BrowserRect>{{1929, 0, 120, 60}}));
}

} // namespace
} // namespace tavlen
