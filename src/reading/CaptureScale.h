#pragma once

#include "BrowserRect.h"
#include "PngRegionDecoder.h"

#include <cstdint>
#include <optional>

namespace tavlen {

// How the pixels of a capture lie on the page: `factor` image pixels to a CSS px, the image's first pixel at the
// page's (or the clip's) origin. The one place where page coordinates become image pixels, so that a box judged, a
// part looked at again and the place its pixels are compared at cannot round apart. Pure; any thread.
class CaptureScale
{
public:
    // A factor that is not finite and positive counts as 1.
    explicit CaptureScale(double factor);

    // The scale of an image of that many pixels across a page (or clip) of that many CSS px.
    static CaptureScale of(double imageWidth, double cssWidth);

    double factor() const { return m_factor; }

    double toImage(double css) const { return css * m_factor; }

    // The step of the grid of page coordinates that fall on whole image pixels: whole CSS px, and a whole number of
    // image pixels (1 at scales 1, 2 and 3; 2 at 1.5; 4 at 1.25 and 1.75; 8 at 2.625). A factor with no such step
    // within 64 CSS px has step 1, and its pixels lie off the grid there.
    double gridStep() const { return m_gridStep; }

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

    // The smallest part of the page on the grid that holds the image pixels, within the part of the page (from its
    // origin) that the image shows whole on the grid. Its pixels are pixelsCovering() of it, exactly.
    BrowserRect onGrid(const PngRegion& pixels, std::uint32_t imageWidth, std::uint32_t imageHeight) const;

private:
    double m_factor = 1;
    double m_gridStep = 1;
};

} // namespace tavlen
