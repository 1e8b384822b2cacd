/*
 * Checks the conversions between image pixels and page coordinates at a given capture scale. The
 * main test takes a region of image pixels to a page area with onGrid, takes that area back with
 * pixelsCovering, and requires the result to contain the region it began with. The other tests pin
 * the whole-page answer for a scale without a grid, the inward and outward rounding, and the exact
 * return from pixels to page coordinates.
 */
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
        // The default is a multiple of the step in each row that uses it. The widths written out
        // are not (1366 / 4 = 341.5), so there the page's right edge lies off the grid.
        double pageWidth = 1280;
    };

    // Chrome rounds the image's size: at 1366 px and 1.25 the page is 1707.5 pixels across and the image 1708.
    const Row rows[] = {{1, 1},
                        {1.25, 4},
                        {1.5, 2},
                        {1.75, 4},
                        {2, 1},
                        {2.625, 8},
                        {3, 1},
                        {0.75, 4},
                        {1.1, 10, 1366},
                        {1.25, 4, 1366},
                        {1.75, 4, 1366},
                        {2.625, 8, 1366},
                        {1.33, 100, 1280},
                        {2.625, 8, 375}};
    for (const Row& row : rows) {
        SCOPED_TRACE("scale " + std::to_string(row.factor) + " across " + std::to_string(row.pageWidth));
        const CaptureScale scale(row.factor);
        // The step is the smallest whole number of CSS px that makes whole image pixels: 4 * 1.25
        // = 5, 8 * 2.625 = 21, 100 * 1.33 = 133.
        EXPECT_EQ(scale.gridStep(), row.step);
        // 3001 leaves a remainder of 1 for each step above 1, so the bottom edge is off the grid
        // too.
        const double pageHeight = 3001;
        const auto width = static_cast<std::uint32_t>(std::lround(row.pageWidth * row.factor));
        const auto height = static_cast<std::uint32_t>(std::lround(pageHeight * row.factor));
        const auto lastColumn = width - 1;
        const auto lastRow = height - 1;
        for (const PngRegion pixels : {PngRegion{151, 61, 300, 121},
                                       PngRegion{0, 0, 7, 5},
                                       PngRegion{1, 3, 1, 1},
                                       PngRegion{lastColumn - 40, lastRow, 41, 1},
                                       PngRegion{lastColumn, 700, 1, 30},
                                       PngRegion{0, lastRow - 2, width, 3}}) {
            SCOPED_TRACE("pixels " + std::to_string(pixels.x) + "," + std::to_string(pixels.y) + " " +
                         std::to_string(pixels.width) + "x" + std::to_string(pixels.height));
            const BrowserRect area = scale.onGrid(pixels, row.pageWidth, pageHeight);
            // It starts on whole image pixels, and ends on them or at the page's edge, within the page.
            for (const double edge : {area.x, area.y}) {
                EXPECT_EQ(edge, std::round(edge)) << "whole CSS px";
                EXPECT_TRUE(scale.pixelAt(edge).has_value()) << edge << " lies on a pixel's edge";
            }
            // The page's own edge has to be accepted as it is, because the next grid line would
            // lie outside the page.
            EXPECT_TRUE(area.x + area.width == row.pageWidth || scale.pixelAt(area.x + area.width).has_value());
            EXPECT_TRUE(area.y + area.height == pageHeight || scale.pixelAt(area.y + area.height).has_value());
            EXPECT_LE(area.x + area.width, row.pageWidth);
            EXPECT_LE(area.y + area.height, pageHeight);
            const std::optional<PngRegion> covered = scale.pixelsCovering(area, width, height);
            ASSERT_TRUE(covered.has_value());
            EXPECT_LE(covered->x, pixels.x);
            EXPECT_LE(covered->y, pixels.y);
            EXPECT_GE(covered->x + covered->width, pixels.x + pixels.width) << "up to the image's last column";
            EXPECT_GE(covered->y + covered->height, pixels.y + pixels.height) << "up to the image's last row";
            // A capture of the area is its size at the scale, rounded as Chrome rounds it: the covered pixels.
            EXPECT_EQ(covered->width, std::lround(area.width * row.factor));
            EXPECT_EQ(covered->height, std::lround(area.height * row.factor));
            // Each side may move outward by less than one step, so the area grows by less than
            // two.
            EXPECT_LT(area.width, pixels.width / row.factor + 2 * row.step);
            EXPECT_LT(area.height, pixels.height / row.factor + 2 * row.step);
        }
    }
}

TEST(CaptureScaleTest, aScaleWithNoGrid_looksAtTheWholePage)
{
    const CaptureScale scale(1.2345678);
    EXPECT_EQ(scale.gridStep(), std::nullopt);
    EXPECT_EQ(scale.onGrid({500, 700, 20, 20}, 1366, 5000), (BrowserRect{0, 0, 1366, 5000}));
}

TEST(CaptureScaleTest, pixelsInsideAndCovering_roundInwardAndOutward_andStayOnTheImage)
{
    const CaptureScale scale(1.5);
    // At 1.5 the area spans 151.5 to 450 across and 61.5 to 360 down. Inward that is 152 to 450,
    // 298 pixels; outward it is 151 to 450, 299 pixels.
    EXPECT_EQ(scale.pixelsInside({101, 41, 199, 199}, 600, 450), (PngRegion{152, 62, 298, 298}));
    EXPECT_EQ(scale.pixelsCovering({101, 41, 199, 199}, 600, 450), (PngRegion{151, 61, 299, 299}));
    // 390 to 430 becomes 585 to 645, cut at the image's width of 600, which leaves 15.
    EXPECT_EQ(scale.pixelsCovering({390, 290, 40, 40}, 600, 450), (PngRegion{585, 435, 15, 15}));
    // 151.5 to 152.25 holds no whole pixel.
    EXPECT_EQ(scale.pixelsInside({101, 41, 0.5, 199}, 600, 450), std::nullopt);
    EXPECT_EQ(scale.pixelsCovering({500, 400, 10, 10}, 600, 450), std::nullopt);
    EXPECT_EQ(scale.pixelAt(101), std::nullopt) << "151.5 lies half a pixel off";
    EXPECT_EQ(scale.pixelAt(102), 153);
    EXPECT_EQ(CaptureScale(0).factor(), 1);
    EXPECT_EQ(CaptureScale(std::nan("")).factor(), 1);
    EXPECT_EQ(CaptureScale::of(1050, 400).factor(), 2.625);
}

TEST(CaptureScaleTest, anImagePixelsEdge_isThePageCoordinateItWasMadeFrom_withoutARoundingError)
{
    for (const double factor : {1.1, 1.25, 1.33, 1.75, 2.625, 0.75, 3.5}) {
        const CaptureScale scale(factor);
        for (const double css : {0.0, 1.0, 100.0, 1100.0, 1459.25, 7000.125, 16257.0}) {
            // Six decimals hold each of these products exactly, so the rounding removes only
            // floating-point noise. The comparison below is exact, and a result off in its last
            // bit fails.
            const double pixels = std::round(css * factor * 1e6) / 1e6;
            EXPECT_EQ(scale.toPage(pixels), css) << "at " << factor << ": " << pixels << " pixels";
        }
    }
}

} // namespace
} // namespace tavlen::test
