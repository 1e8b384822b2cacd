#include "PngRegionDecoder.h"

#include "PngRowStream.h"

#include <algorithm>
#include <optional>

namespace tavlen {
namespace {

bool isInside(const PngRegion& region, std::uint32_t width, std::uint32_t height)
{
    return region.width > 0 && region.height > 0 && region.x <= width && region.width <= width - region.x &&
           region.y <= height && region.height <= height - region.y;
}

// Copies the part of each row that lies inside a region into that region's crop.
struct CropSink
{
    std::span<const PngRegion> regions;
    std::vector<RgbaImage>& crops;
    std::size_t channels;

    void row(std::uint32_t y, const std::uint8_t* pixels)
    {
        for (std::size_t i = 0; i < regions.size(); ++i) {
            const PngRegion& region = regions[i];
            if (y < region.y || y - region.y >= region.height) {
                continue;
            }
            std::uint8_t* target = crops[i].pixels.data() + std::size_t{y - region.y} * region.width * 4;
            spreadToRgba(pixels + std::size_t{region.x} * channels, channels, region.width, target);
        }
    }
};

} // namespace

std::vector<RgbaImage>
decodePngRegions(std::string_view bytes, std::span<const PngRegion> regions, std::uint64_t maxPixels)
{
    std::optional<PngRowStream> stream = PngRowStream::open(bytes, maxPixels);
    std::vector<RgbaImage> crops;
    crops.reserve(regions.size());
    if (!stream) {
        const RgbaImage image = decodePng(bytes, maxPixels);
        for (const PngRegion& region : regions) {
            crops.push_back(cropImage(image, region.x, region.y, region.width, region.height));
        }
        return crops;
    }
    for (const PngRegion& region : regions) {
        if (!isInside(region, stream->width(), stream->height())) {
            throw PngError("crop rectangle is empty or outside the image");
        }
    }
    // Rows below the lowest region are checked but not unfiltered: nothing above depends on them.
    std::uint32_t bottom = 0;
    for (const PngRegion& region : regions) {
        // Every row of a region is written before the crops are returned.
        crops.push_back(RgbaImage{
            region.width, region.height, PixelBuffer::uninitialised(std::size_t{region.width} * region.height * 4)});
        bottom = std::max(bottom, region.y + region.height);
    }
    CropSink sink{regions, crops, stream->channels()};
    stream->readRows(sink, bottom);
    return crops;
}

} // namespace tavlen
