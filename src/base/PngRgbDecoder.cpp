#include "PngRgbDecoder.h"

#include "PngRowStream.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace tavlen {
namespace {

// A bitmap of a long page runs to hundreds of megabytes, and touching it page by page for the first time cost more
// than inflating into it: large pages take a 512th of the faults. Only advice; the kernel may decline.
void adviseLargePages(void* start, std::size_t size)
{
    constexpr std::uintptr_t largePage = 2u << 20;
    const auto from = (reinterpret_cast<std::uintptr_t>(start) + largePage - 1) & ~(largePage - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(start) + size) & ~(largePage - 1);
    if (to > from) {
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
}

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
    // bitmap is a row's worth longer until the end when it also holds them.
    image.pixels.reserve(std::max(rgbaBytes, inflatedBytes));
    adviseLargePages(image.pixels.data(), image.pixels.capacity());
    image.pixels.resize(std::max(rgbaBytes, inflatedBytes));
    BitmapSink sink{image, stream->channels()};
    stream->readAllRows(sink, image.pixels.data() + image.pixels.size() - inflatedBytes);
    image.pixels.resize(rgbaBytes);
    return image;
}

} // namespace tavlen
