#pragma once

#include "Png.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tavlen {

// The rows of the images captures produce (8-bit RGB or RGBA, not interlaced, no palette or transparency chunk),
// inflated and unfiltered one batch at a time, so that only a few rows of pixels are held however tall the image
// is. The compressed data is read where it lies in the PNG bytes, which must outlive the stream.
class PngRowStream
{
public:
    // Reads the chunks and checks their checksums; nullopt when the image is of another kind. Throws PngError for
    // a broken image of this kind or one above maxPixels, before anything is inflated.
    static std::optional<PngRowStream> open(std::string_view bytes, std::uint64_t maxPixels);

    std::uint32_t width() const { return m_width; }

    std::uint32_t height() const { return m_height; }

    // 3 (RGB) or 4 (RGBA) bytes per pixel in the rows handed out.
    std::size_t channels() const { return m_channels; }

    // Hands the first rowCount rows, top to bottom and unfiltered, to sink.row(y, pixels) (width() * channels()
    // bytes, valid during the call). The rows below are not unfiltered, but the whole stream is inflated, its
    // checksum and every row's filter checked, so a damaged image is refused whatever is read of it. Throws
    // PngError for a truncated or corrupt stream, an unknown row filter or data beyond the last row.
    template <typename Sink> void readRows(Sink& sink, std::uint32_t rowCount)
    {
        readRows(rowCount, &sink, [](void* context, std::uint32_t y, const std::uint8_t* row) {
            static_cast<Sink*>(context)->row(y, row);
        });
    }

    // The bytes of the whole inflated stream: every row with its filter byte.
    std::size_t inflatedBytes() const { return (std::size_t{m_width} * m_channels + 1) * m_height; }

    // readRows for a sink that needs every row: the stream is inflated in one pass into `inflated` (inflatedBytes()
    // long), which is faster than a batch at a time, then unfiltered a row at a time. Row y is read out of
    // `inflated` before the sink hears of it, so the sink may overwrite rows up to y of it.
    template <typename Sink> void readAllRows(Sink& sink, std::uint8_t* inflated)
    {
        readAllRows(inflated, &sink, [](void* context, std::uint32_t y, const std::uint8_t* row) {
            static_cast<Sink*>(context)->row(y, row);
        });
    }

private:
    using RowFunction = void (*)(void* context, std::uint32_t y, const std::uint8_t* row);

    PngRowStream() = default;
    void readRows(std::uint32_t rowCount, void* context, RowFunction row);
    void readAllRows(std::uint8_t* inflated, void* context, RowFunction row);

    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::size_t m_channels = 0;
    // The bodies of the image data chunks, in order; the last may lack its checksum.
    std::vector<std::string_view> m_data;
};

// Writes the pixel of `channels` bytes at `from` as RGBA (opaque for RGB), `count` pixels in a row.
void spreadToRgba(const std::uint8_t* from, std::size_t channels, std::size_t count, std::uint8_t* to);

} // namespace tavlen
