// Regions decoded from the stream: for any bytes, they are the crops of the whole decoded image, pixel for pixel,
// or both decoders refuse; regions reaching past the image are refused.
#include "FuzzInput.h"
#include "Png.h"
#include "PngRegionDecoder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <optional>
#include <vector>

using namespace tavlen;

namespace {

constexpr std::uint64_t maxPixels = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::textOf(data, size);
    std::optional<RgbaImage> image;
    try {
        image = decodePng(input, maxPixels);
    } catch (const PngError&) {
    }
    const std::optional<PngSize> declared = readPngSize(input);
    // The regions come from the bytes at the end (FuzzedDataProvider reads integers from there), within the
    // declared size and now and then one pixel past it.
    FuzzedDataProvider provider(data, size);
    const std::uint32_t width = declared ? declared->width : 1;
    const std::uint32_t height = declared ? declared->height : 1;
    std::vector<PngRegion> regions(provider.ConsumeIntegralInRange<std::size_t>(1, 4));
    bool outside = false;
    for (PngRegion& region : regions) {
        region.x = provider.ConsumeIntegralInRange<std::uint32_t>(0, width - 1);
        region.y = provider.ConsumeIntegralInRange<std::uint32_t>(0, height - 1);
        region.width = provider.ConsumeIntegralInRange<std::uint32_t>(1, width - region.x);
        region.height = provider.ConsumeIntegralInRange<std::uint32_t>(1, height - region.y);
        if (provider.ConsumeIntegralInRange<int>(0, 15) == 0) {
            region.width = width - region.x + 1;
            outside = true;
        }
    }
    std::optional<std::vector<RgbaImage>> crops;
    try {
        crops = decodePngRegions(input, regions, maxPixels);
    } catch (const PngError&) {
    }
    if (!image || outside) {
        fuzz::require(!crops, "a refused image or a region past its edge gives no regions");
        return 0;
    }
    fuzz::require(crops.has_value() && crops->size() == regions.size(), "a decodable image gives every region");
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const PngRegion& r = regions[i];
        const RgbaImage expected = cropImage(*image, r.x, r.y, r.width, r.height);
        fuzz::require((*crops)[i].width == r.width && (*crops)[i].height == r.height, "the region's size");
        fuzz::require((*crops)[i].pixels == expected.pixels, "the region's pixels are the image's");
    }
    return 0;
}
