#pragma once

#include "BrowserRect.h"
#include "PngRegionDecoder.h"

#include <cstdint>
#include <optional>

namespace tavlen {

// How the pixels of a capture lie on the page: `factor` image pixels to a CSS px, the device scale Chrome drew with,
// the image's first pixel at the page's (or the clip's) origin. Chrome rounds the image's size to whole pixels, so
// its last column and row may lie partly off the page. The one place where page coordinates become image pixels, so
// that a box judged, a part looked at again, the place its pixels are compared at and a Read step's evidence cannot
// round apart. Pure; any thread.
class CaptureScale
{
public:
    // A factor that is not finite and positive counts as 1.
    explicit CaptureScale(double factor);

    // The scale an image of that many pixels across a page (or clip) of that many CSS px shows, for a capture whose
    // device scale is not known: Chrome rounded the image's width, so it may be off by half a pixel across the page.
    static CaptureScale of(double imageWidth, double cssWidth);

    double factor() const { return m_factor; }

    double toImage(double css) const { return css * m_factor; }

    // The page coordinate of an image pixel's edge. One that is a whole millionth of a CSS px but for a rounding
    // error is taken as that: a box whose edge a crop's edge meets lies in the crop.
    double toPage(double pixels) const;

    // The step of the grid of page coordinates that fall on whole image pixels: whole CSS px, and a whole number of
    // image pixels (1 at scales 1, 2 and 3; 2 at 1.5; 4 at 1.25 and 1.75; 8 at 2.625; 10 at 1.1; 100 at 1.33). None
    // for a factor with no such step within largestGridStep CSS px: of the page, only its origin lies on the grid.
    std::optional<double> gridStep() const { return m_gridStep; }

    static constexpr int largestGridStep = 10'000;

    // The image pixel a page coordinate falls on, where it falls on a pixel's edge (within a twentieth of a pixel).
    std::optional<std::int64_t> pixelAt(double css) const;

    // The whole image pixels wholly inside a box of the page, cut to the image; none when fewer than
    // minimumWidth × minimumHeight of them (at least one each way) are left.
    std::optional<PngRegion> pixelsInside(const BrowserRect& css,
                                          std::uint32_t imageWidth,
                                          std::uint32_t imageHeight,
                                          double minimumWidth = 1,
                                          double minimumHeight = 1) const;

    // The whole image pixels a box of the page touches, cut to the image; none when nothing of it is on the image.
    std::optional<PngRegion>
    pixelsCovering(const BrowserRect& css, std::uint32_t imageWidth, std::uint32_t imageHeight) const;

    // The smallest part of a page of that many whole CSS px (from its origin) that holds the image pixels and whose
    // edges each lie on the grid or on the page's own edge: a capture of it starts on whole image pixels, as the
    // page's does, and so lies on the capture's pixels up to the page's foot. Its pixels are pixelsCovering() of it,
    // exactly. Without a grid it is the whole page.
    BrowserRect onGrid(const PngRegion& pixels, double pageWidth, double pageHeight) const;

private:
    double m_factor = 1;
    std::optional<double> m_gridStep;
};

} // namespace tavlen
