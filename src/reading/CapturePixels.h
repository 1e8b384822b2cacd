#pragma once

#include "Png.h"
#include "PngRegionDecoder.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tavlen {

// A capture's pixels as they were decoded: the whole image as one plane, or only some regions of it, each its own
// plane (regions may overlap). Later looks at a part of the page are written over them. Any thread, one at a time.
class CapturePixels
{
public:
    struct Plane
    {
        PngRegion region; // where the pixels lie in the image
        RgbaImage pixels; // region.width × region.height
    };

    CapturePixels() = default;
    CapturePixels(std::uint32_t imageWidth, std::uint32_t imageHeight, std::vector<Plane> planes);

    std::uint32_t imageWidth() const { return m_imageWidth; }

    std::uint32_t imageHeight() const { return m_imageHeight; }

    const std::vector<Plane>& planes() const { return m_planes; }

    // The plane that holds the whole region (the one at `hint` first), or none.
    const Plane* holding(const PngRegion& region, std::size_t hint = 0) const;

    // The region's pixels, from a plane that holds it whole; none where no plane does.
    std::optional<RgbaImage> crop(const PngRegion& region) const;

    // Hands the planes over; the pixels are empty afterwards.
    std::vector<Plane> takePlanes() &&;

private:
    std::uint32_t m_imageWidth = 0;
    std::uint32_t m_imageHeight = 0;
    std::vector<Plane> m_planes;
};

} // namespace tavlen
