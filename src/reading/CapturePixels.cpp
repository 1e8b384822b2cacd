/*
 * Finds and cuts parts of a capture out of its decoded planes. A lookup succeeds only when a
 * single plane holds the whole region; planes are not stitched together, even where two would
 * cover it between them.
 */
#include "CapturePixels.h"

#include <algorithm>

namespace tavlen {
namespace {

bool contains(const PngRegion& outer, const PngRegion& inner)
{
    // Right and bottom edges are summed in 64 bits, as 4294967295 + 2 would wrap to 1 in 32.
    return inner.x >= outer.x && inner.y >= outer.y &&
           std::uint64_t{inner.x} + inner.width <= std::uint64_t{outer.x} + outer.width &&
           std::uint64_t{inner.y} + inner.height <= std::uint64_t{outer.y} + outer.height;
}

} // namespace

CapturePixels::CapturePixels(std::uint32_t imageWidth, std::uint32_t imageHeight, std::vector<Plane> planes)
    : m_imageWidth(imageWidth)
    , m_imageHeight(imageHeight)
    , m_planes(std::move(planes))
{}

const CapturePixels::Plane* CapturePixels::holding(const PngRegion& region, std::size_t hint) const
{
    // A hint past the end is ignored; a hinted plane that fits wins over earlier ones.
    if (hint < m_planes.size() && contains(m_planes[hint].region, region)) {
        return &m_planes[hint];
    }
    const auto found = std::find_if(
        m_planes.begin(), m_planes.end(), [&](const Plane& plane) { return contains(plane.region, region); });
    return found == m_planes.end() ? nullptr : &*found;
}

std::optional<RgbaImage> CapturePixels::crop(const PngRegion& region) const
{
    const Plane* plane = holding(region);
    if (!plane || region.width == 0 || region.height == 0) {
        return std::nullopt;
    }
    // Containment keeps these differences from going below zero: x 120 in a plane starting at 100
    // is column 20.
    return cropImage(
        plane->pixels, region.x - plane->region.x, region.y - plane->region.y, region.width, region.height);
}

std::vector<CapturePixels::Plane> CapturePixels::takePlanes() &&
{
    return std::move(m_planes);
}

} // namespace tavlen
