#include "CapturePixels.h"

#include <algorithm>
#include <cstring>

namespace tavlen {
namespace {

bool contains(const PngRegion& outer, const PngRegion& inner)
{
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
    return cropImage(
        plane->pixels, region.x - plane->region.x, region.y - plane->region.y, region.width, region.height);
}

void CapturePixels::paste(const RgbaImage& image, std::uint32_t x, std::uint32_t y)
{
    for (Plane& plane : m_planes) {
        const std::uint64_t left = std::max<std::uint64_t>(x, plane.region.x);
        const std::uint64_t top = std::max<std::uint64_t>(y, plane.region.y);
        const std::uint64_t right =
            std::min<std::uint64_t>(std::uint64_t{x} + image.width, std::uint64_t{plane.region.x} + plane.region.width);
        const std::uint64_t bottom = std::min<std::uint64_t>(std::uint64_t{y} + image.height,
                                                             std::uint64_t{plane.region.y} + plane.region.height);
        if (right <= left || bottom <= top) {
            continue;
        }
        const std::size_t bytes = static_cast<std::size_t>(right - left) * 4;
        for (std::uint64_t row = top; row < bottom; ++row) {
            const std::uint8_t* from =
                &image.pixels[static_cast<std::size_t>(((row - y) * image.width + (left - x)) * 4)];
            std::uint8_t* to = &plane.pixels.pixels[static_cast<std::size_t>(
                ((row - plane.region.y) * plane.region.width + (left - plane.region.x)) * 4)];
            std::memcpy(to, from, bytes);
        }
    }
}

std::vector<CapturePixels::Plane> CapturePixels::takePlanes() &&
{
    return std::move(m_planes);
}

} // namespace tavlen
