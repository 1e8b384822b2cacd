#include "PngRgbDecoder.h"

#include "HugePages.h"
#include "PngRowStream.h"

#include <algorithm>
#include <cstdint>

namespace tavlen {
namespace {

// Every row, spread into RGBA in the bitmap.
struct BitmapSink
{
    RgbaImage& image;
    std::size_t channels;

    void row(std::uint32_t y, const std::uint8_t* pixels)
    {
        spreadToRgba(pixels, channels, image.width, image.pixels.data() + std::size_t{y} * image.width * 4);
    }
};

} // namespace

std::optional<RgbaImage> decodeRgbPng(std::string_view bytes, std::uint64_t maxPixels)
{
    std::optional<PngRowStream> stream = PngRowStream::open(bytes, maxPixels);
    if (!stream) {
        return std::nullopt;
    }
    RgbaImage image{stream->width(), stream->height(), {}};
    const std::size_t rgbaBytes = std::size_t{image.width} * image.height * 4;
    const std::size_t inflatedBytes = stream->inflatedBytes();
    // The inflated rows lie at the far end of the bitmap while RGBA rows fill it from the front: an RGBA row is one
    // byte shorter than an inflated RGBA row (no filter byte), so row y ends before inflated row y + 1 begins. The
    // bitmap is a row's worth longer until the end when it also holds them. It is not cleared first, as the decoder
    // fills it whole; but touching a long page's bitmap costs more than inflating into it, so it asks for huge
    // pages, and a large one has them prepared by several threads side by side before the one inflater fills it.
    image.pixels = PixelBuffer::prepared(std::max(rgbaBytes, inflatedBytes));
    adviseHugePages(image.pixels.data(), image.pixels.size());
    BitmapSink sink{image, stream->channels()};
    stream->readAllRows(sink, image.pixels.data() + image.pixels.size() - inflatedBytes);
    image.pixels.truncate(rgbaBytes);
    return image;
}

} // namespace tavlen
