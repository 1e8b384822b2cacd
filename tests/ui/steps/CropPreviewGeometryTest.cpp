/*
 * Pins down the arithmetic of a zoomable crop preview and the cutting of a crop out of a
 * screenshot's pixels. A CropZoom pairs a scale with an origin, the place of the image's top-left
 * corner in the bounds, so image point p shows at origin + p * scale. The zoom tests take the
 * value from fittedCrop and pass it on to zoomedCrop or resizedCrop, which makes the fit both the
 * starting point and the lower limit. The last test paints an image whose colours name their own
 * coordinates, so a crop tells where it was cut.
 */
#include "CropPreviewGeometry.h"

#include "ScreenshotCrop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavlen::ui {
namespace {

TEST(CropPreviewGeometryTest, idealSizeKeepsTheAspectWithinTheFrameAndEightTimes)
{
    struct Row
    {
        const char* name;
        QSizeF image;
        std::optional<double> width;
        std::optional<double> height;
        QSizeF expected;
    };

    // The smallest of the limits decides the scale, inside a frame of 480 × 100. The 10 × 5 crop
    // could grow 48 times by width and 20 by height, so the limit of 8 wins; 2000 × 100 shrinks by
    // 480 / 2000 = 0.24 to a height of 24. A proposal can only tighten the frame: 1000 × 1000
    // still leaves 200 × 100 at its full height of 100.
    const Row rows[] = {
        {"a tiny crop stops at eight times", {10, 5}, std::nullopt, std::nullopt, {80, 40}},
        {"a wide crop fills the width", {2000, 100}, std::nullopt, std::nullopt, {480, 24}},
        {"a tall crop fills the height", {100, 1000}, std::nullopt, std::nullopt, {10, 100}},
        {"a smaller proposal wins", {200, 100}, 100.0, std::nullopt, {100, 50}},
        {"a larger proposal is cut to the frame", {200, 100}, 1000.0, 1000.0, {200, 100}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cropIdealSize(row.image, row.width, row.height), row.expected);
    }
}

TEST(CropPreviewGeometryTest, originsCentreSmallAxesAndKeepMarginsOutOfLargeOnes)
{
    const QSizeF bounds(400, 100);
    const QSizeF image(200, 100);

    struct Row
    {
        const char* name;
        double scale;
        QPointF origin;
        QPointF expected;
    };

    // At scale 1 the image leaves 400 - 200 = 200 spare points across, so x becomes 100 whatever
    // origin was asked for. At scale 4 it measures 800 × 400, which limits x to -400..0 and y to
    // -300..0.
    const Row rows[] = {
        {"fitted is centred", 1, {50, 50}, {100, 0}},
        {"zoomed cannot show a left margin", 4, {10, -10}, {0, -10}},
        {"zoomed cannot show a right margin", 4, {-900, -10}, {-400, -10}},
        {"zoomed cannot show a bottom margin", 4, {-100, -500}, {-100, -300}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(clampedCropOrigin(row.origin, row.scale, bounds, image), row.expected);
    }
}

TEST(CropPreviewGeometryTest, zoomKeepsThePointUnderThePointerBetweenFitAndEight)
{
    const QSizeF bounds(200, 100);
    const QSizeF image(100, 100);
    const CropZoom fitted = fittedCrop(bounds, image);
    EXPECT_EQ(fitted, (CropZoom{1, {50, 0}}));

    // Image point (50, 50) lies under (100, 50); after doubling it still does.
    CropZoom doubled = zoomedCrop(fitted, 2, {100, 50}, bounds, image);
    EXPECT_EQ(doubled.scale, 2);
    EXPECT_EQ(doubled.origin + QPointF(50, 50) * doubled.scale, QPointF(100, 50));

    // Out-of-range requests end at the limits, the fitted scale and 8. Zero, NaN and an empty
    // image must also give back the fitted crop, so no unusable scale or origin reaches the
    // caller.
    EXPECT_EQ(zoomedCrop(doubled, 0.01, {100, 50}, bounds, image), fitted);
    EXPECT_EQ(zoomedCrop(fitted, 100, {0, 0}, bounds, image).scale, 8);
    EXPECT_EQ(zoomedCrop(fitted, 0, {0, 0}, bounds, image), fitted);
    EXPECT_EQ(zoomedCrop(fitted, std::nan(""), {0, 0}, bounds, image), fitted);
    EXPECT_EQ(zoomedCrop(fitted, 2, {0, 0}, bounds, QSizeF()), fitted);
}

TEST(CropPreviewGeometryTest, wheelTurnsBecomeFactorsUpToEToTheFourth)
{
    // The exponent is 0.1 per unit without the flag and 0.01 with it, so 1 and 10 give the same
    // factor. It is held to -4..4: 1000 units would make 100 but count as 4. Opposite turns have
    // reciprocal factors and cancel out.
    EXPECT_DOUBLE_EQ(cropWheelFactor(1, false), std::exp(0.1));
    EXPECT_DOUBLE_EQ(cropWheelFactor(-1, false), std::exp(-0.1));
    EXPECT_DOUBLE_EQ(cropWheelFactor(10, true), std::exp(0.1));
    EXPECT_DOUBLE_EQ(cropWheelFactor(1000, false), 54.598150033144236);
    EXPECT_DOUBLE_EQ(cropWheelFactor(-1000, true), std::exp(-4.0));
}

TEST(CropPreviewGeometryTest, resizingRefitsAFittedCropAndKeepsAZoomedOnesCentre)
{
    const QSizeF image(200, 100);
    CropZoom fitted = fittedCrop({400, 100}, image);
    // The fit is worked out anew for the new bounds: the scale drops from 1 to 100 / 200 = 0.5,
    // and the image of 100 × 50 is centred at (0, 25).
    EXPECT_EQ(resizedCrop(fitted, {400, 100}, {100, 100}, image), fittedCrop({100, 100}, image));

    // Zoomed to 2 with image point (100, 50) at the centre of 400 × 100.
    CropZoom zoomed{2, {0, -50}};
    // The centre of the bounds moves from (200, 50) to (100, 50), so the origin has to become
    // (-100, -50) to keep the same image point there.
    CropZoom resized = resizedCrop(zoomed, {400, 100}, {200, 100}, image);
    EXPECT_EQ(resized.scale, 2);
    EXPECT_EQ(resized.origin + QPointF(100, 50) * 2, QPointF(100, 50));
}

TEST(CropPreviewGeometryTest, dragsOfFourPointsOrMorePan)
{
    // The straight-line distance counts: (3, 2) is about 3.6 long and (-3, -3) about 4.2, though
    // neither has an axis that reaches 4.
    EXPECT_FALSE(cropDragPans({3, 2}));
    EXPECT_TRUE(cropDragPans({0, 4}));
    EXPECT_TRUE(cropDragPans({-3, -3}));
}

TEST(ScreenshotCropTest, theCropIsTheClampedRegionRoundedOutwards)
{
    RgbaImage image;
    image.width = 10;
    image.height = 6;
    // The buffer starts without defined contents, so the loops below must write all four bytes of
    // every pixel.
    image.pixels = PixelBuffer::uninitialised(std::size_t{image.width} * image.height * 4);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            std::uint8_t* pixel = &image.pixels[(std::size_t{y} * image.width + x) * 4];
            // Red holds the column and green the row; both fit a byte because the image is only 10
            // × 6.
            pixel[0] = std::uint8_t(x);
            pixel[1] = std::uint8_t(y);
            pixel[2] = 0;
            pixel[3] = 255;
        }
    }

    struct Row
    {
        const char* name;
        BrowserRect region;
        std::optional<QRect> expected;
    };

    // The fractional row spans 2.5..5.5 by 1.2..3.2, which widens to 2..6 by 1..4, hence 4 × 3
    // pixels. Rounding outwards does not rescue a region half a pixel high: it gives no crop at
    // all.
    const Row rows[] = {
        {"whole pixels", {2, 1, 3, 2}, QRect(2, 1, 3, 2)},
        {"fractions round outwards", {2.5, 1.2, 3, 2}, QRect(2, 1, 4, 3)},
        {"cut at the image's edge", {8, 4, 10, 10}, QRect(8, 4, 2, 2)},
        {"wholly outside", {20, 1, 3, 2}, std::nullopt},
        {"less than a pixel high", {2, 1, 3, 0.5}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<QImage> crop = cropForPreview(image, row.region);
        // Has to stop the test on a mismatch, since the lines below dereference both optionals.
        ASSERT_EQ(crop.has_value(), row.expected.has_value());
        if (!crop) {
            continue;
        }
        EXPECT_EQ(crop->size(), row.expected->size());
        const QColor first = crop->pixelColor(0, 0);
        const QColor last = crop->pixelColor(crop->width() - 1, crop->height() - 1);
        EXPECT_EQ(QPoint(first.red(), first.green()), row.expected->topLeft());
        // QRect::bottomRight() is the last pixel inside the rectangle, left + width - 1, so it
        // compares directly with the last pixel's colours.
        EXPECT_EQ(QPoint(last.red(), last.green()), row.expected->bottomRight());
    }
}

} // namespace
} // namespace tavlen::ui
