#pragma once

#include "Png.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tavlen {

// A rectangle of image pixels.
struct PngRegion
{
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const PngRegion&, const PngRegion&) = default;
};

// The pixels of each region, in order, as cropImage(decodePng(bytes, maxPixels), region) gives them, without
// holding the whole bitmap: a capture's rows stream through the inflater and only what lies inside a region is
// kept. Images of other kinds are decoded whole and cropped. Throws PngError as decodePng does, and for a region
// that is empty or not wholly inside the image, before anything is inflated.
std::vector<RgbaImage>
decodePngRegions(std::string_view bytes, std::span<const PngRegion> regions, std::uint64_t maxPixels);

} // namespace tavlen
