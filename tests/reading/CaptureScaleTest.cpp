#include "CaptureScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tavlen::test {
namespace {

TEST(CaptureScaleTest, aPartOfThePageOnTheGrid_liesOnWholePixels_andCoversExactlyThePixelsItWasMadeFor)
{
    struct Row
    {
        double factor;
        double step;
    };

    const Row rows[] = {{1, 1}, {1.25, 4}, {1.5, 2}, {1.75, 4}, {2, 1}, {2.625, 8}, {3, 1}, {0.75, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE("scale " + std::to_string(row.factor));
        const CaptureScale scale(row.factor);
        EXPECT_EQ(scale.gridStep(), row.step);
        const auto width = static_cast<std::uint32_t>(std::lround(1280 * row.factor));
        const auto height = static_cast<std::uint32_t>(std::lround(3001 * row.factor));
        for (const PngRegion pixels : {PngRegion{151, 61, 300, 121}, PngRegion{0, 0, 7, 5}, PngRegion{1, 3, 1, 1}}) {
            const BrowserRect area = scale.onGrid(pixels, width, height);
            for (const double edge : {area.x, area.y, area.x + area.width, area.y + area.height}) {
                EXPECT_EQ(edge, std::round(edge)) << "whole CSS px";
                EXPECT_TRUE(scale.pixelAt(edge).has_value()) << edge << " lies on a pixel's edge";
            }
            const std::optional<PngRegion> covered = scale.pixelsCovering(area, width, height);
            ASSERT_TRUE(covered.has_value());
            EXPECT_LE(covered->x, pixels.x);
            EXPECT_LE(covered->y, pixels.y);
            EXPECT_GE(covered->x + covered->width, pixels.x + pixels.width);
            EXPECT_GE(covered->y + covered->height, pixels.y + pixels.height);
            EXPECT_EQ(static_cast<double>(covered->width), area.width * row.factor);
            EXPECT_EQ(static_cast<double>(covered->height), area.height * row.factor);
        }
        // The image's last pixels, where the page's CSS height is not on the grid: the area stays on the page.
        const BrowserRect last = scale.onGrid({0, height - 1, width, 1}, width, height);
        EXPECT_LE((last.y + last.height) * row.factor, height);
        EXPECT_GE(last.height, row.step);
    }
}

TEST(CaptureScaleTest, pixelsInsideAndCovering_roundInwardAndOutward_andStayOnTheImage)
{
    const CaptureScale scale(1.5);
    EXPECT_EQ(scale.pixelsInside({101, 41, 199, 199}, 600, 450), (PngRegion{152, 62, 298, 298}));
    EXPECT_EQ(scale.pixelsCovering({101, 41, 199, 199}, 600, 450), (PngRegion{151, 61, 299, 299}));
    EXPECT_EQ(scale.pixelsCovering({390, 290, 40, 40}, 600, 450), (PngRegion{585, 435, 15, 15}));
    EXPECT_EQ(scale.pixelsInside({101, 41, 0.5, 199}, 600, 450), std::nullopt);
    EXPECT_EQ(scale.pixelsCovering({500, 400, 10, 10}, 600, 450), std::nullopt);
    EXPECT_EQ(scale.pixelAt(101), std::nullopt) << "151.5 lies half a pixel off";
    EXPECT_EQ(scale.pixelAt(102), 153);
    EXPECT_EQ(CaptureScale(0).factor(), 1);
    EXPECT_EQ(CaptureScale(std::nan("")).factor(), 1);
    EXPECT_EQ(CaptureScale::of(1050, 400).factor(), 2.625);
}

} // namespace
} // namespace tavlen::test
