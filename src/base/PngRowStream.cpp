/*
 * Turns the bytes of a PNG into unfiltered pixel rows. open walks the chunks, settles the size and
 * channel count, and keeps views of the image data bodies without inflating them. The two reading
 * methods treat those bodies as one zlib stream, inflated either a batch at a time or whole, undo
 * row filters with the help of the row above, and pass the pixels to a callback. Both leave the
 * stored views unchanged.
 */
#include "PngRowStream.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <isa-l/igzip_lib.h>
#include <memory>
#include <new>
#include <string>

namespace tavlen {
namespace {

constexpr std::size_t signatureBytes = 8;
constexpr std::uint32_t maximumChunkLength = 0x7FFFFFFF;
// Rows are inflated into a buffer of about this many bytes: large enough that each call to the inflater does
// real work, small enough to stay in the cache while the rows are unfiltered and handed on.
constexpr std::size_t batchBytes = 256 * 1024;

std::uint32_t bigEndian(const unsigned char* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

bool isChunk(const unsigned char* type, const char* name)
{
    return std::memcmp(type, name, 4) == 0;
}

// Ancillary chunks have a lower-case first letter.
bool isCritical(const unsigned char* type)
{
    return (type[0] & 0x20) == 0;
}

unsigned char paeth(unsigned char a, unsigned char b, unsigned char c)
{
    // Signed arithmetic, as p can run from -255 to 510. Ties go to a, then b: for a = 10, b = 20,
    // c = 15, p is 15, the distances are 5, 5 and 0, and c wins.
    const int p = int(a) + int(b) - int(c);
    const int pa = std::abs(p - int(a));
    const int pb = std::abs(p - int(b));
    const int pc = std::abs(p - int(c));
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The Up filter, the one page captures use most, sixteen bytes at a time in every build.
void addRowAbove(unsigned char* row, const unsigned char* previous, std::size_t length)
{
    using Bytes = unsigned char __attribute__((vector_size(16)));
    std::size_t i = 0;
    for (; i + sizeof(Bytes) <= length; i += sizeof(Bytes)) {
        Bytes a;
        Bytes b;
        std::memcpy(&a, row + i, sizeof a);
        std::memcpy(&b, previous + i, sizeof b);
        a += b;
        std::memcpy(row + i, &a, sizeof a);
    }
    for (; i < length; ++i) {
        row[i] = static_cast<unsigned char>(row[i] + previous[i]);
    }
}

[[noreturn]] void failFilter()
{
    throw PngError("PNG decoding: unknown row filter");
}

// Undoes one row's filter in place; `previous` is the row above, already unfiltered (zeros for the first).
template <std::size_t channels>
void unfilter(unsigned char filter, unsigned char* row, const unsigned char* previous, std::size_t length)
{
    switch (filter) {
    case 0:
        return;
    case 1:
        // The first pixel has no left neighbour and stays as it is. The loop must run upwards,
        // because each byte adds one that is already unfiltered.
        for (std::size_t i = channels; i < length; ++i) {
            row[i] = static_cast<unsigned char>(row[i] + row[i - channels]);
        }
        return;
    case 2:
        addRowAbove(row, previous, length);
        return;
    case 3:
        for (std::size_t i = 0; i < length; ++i) {
            const unsigned left = i >= channels ? row[i - channels] : 0;
            // The sum is held in an unsigned, so its ninth bit survives the halving: 200 and 101
            // give 150, not 22.
            row[i] = static_cast<unsigned char>(row[i] + ((left + previous[i]) >> 1));
        }
        return;
    case 4:
        // With zeros to the left and upper left, the predictor comes out as the byte above, so the
        // first pixel needs no call to paeth.
        for (std::size_t i = 0; i < channels; ++i) {
            row[i] = static_cast<unsigned char>(row[i] + previous[i]);
        }
        for (std::size_t i = channels; i < length; ++i) {
            row[i] = static_cast<unsigned char>(row[i] + paeth(row[i - channels], previous[i], previous[i - channels]));
        }
        return;
    default:
        failFilter();
    }
}

struct DecompressorDeleter
{
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

[[noreturn]] void failCorrupt()
{
    throw PngError("PNG decoding: corrupt image data");
}

} // namespace

std::optional<PngRowStream> PngRowStream::open(std::string_view bytes, std::uint64_t maxPixels)
{
    const auto size = readPngSize(bytes);
    if (!size) {
        throw PngError("not a PNG image");
    }
    if (std::uint64_t{size->width} * size->height > maxPixels) {
        throw PngError("PNG image has too many pixels");
    }
    PngRowStream stream;
    stream.m_width = size->width;
    stream.m_height = size->height;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t end = bytes.size();
    std::size_t at = signatureBytes;
    bool dataEnded = false;
    const auto addData = [&stream](const unsigned char* body, std::uint32_t length) {
        stream.m_data.emplace_back(reinterpret_cast<const char*>(body), length);
    };
    while (true) {
        // A chunk takes at least 12 bytes: length, type and checksum, four each. Having fewer left
        // is an error here only if no image data was found.
        if (end - at < 12) {
            if (!stream.m_data.empty()) {
                break; // the rows may all be there; the stream decides
            }
            throw PngError("PNG decoding: truncated image");
        }
        const std::uint32_t length = bigEndian(data + at);
        const unsigned char* type = data + at + 4;
        const unsigned char* body = type + 4;
        // Comparing with what remains, rather than adding to at, cannot overflow, and the check
        // above keeps the subtraction from wrapping.
        if (length > maximumChunkLength || length > end - at - 12) {
            // Image data whose checksum alone is cut off still gives every row, as the general decoder reads it.
            if (length <= maximumChunkLength && length <= end - at - 8 && isChunk(type, "IDAT") && !dataEnded) {
                addData(body, length);
                break;
            }
            throw PngError("PNG decoding: truncated image");
        }
        // The checksum covers the type and the body, hence length + 4. A mismatch in an ancillary
        // chunk is passed over.
        if (isCritical(type) && libdeflate_crc32(0, type, length + 4) != bigEndian(body + length)) {
            throw PngError("PNG decoding: chunk checksum mismatch");
        }
        at += 12 + std::size_t{length};
        if (isChunk(type, "IHDR")) {
            // depth 8, RGB (2) or RGBA (6), compression 0, filter 0, not interlaced.
            if (length != 13 || body[8] != 8 || (body[9] != 2 && body[9] != 6) || body[10] != 0 || body[11] != 0 ||
                body[12] != 0) {
                return std::nullopt;
            }
            stream.m_channels = body[9] == 2 ? 3 : 4;
        } else if (isChunk(type, "tRNS") || isChunk(type, "PLTE")) {
            return std::nullopt;
        } else if (isChunk(type, "IDAT")) {
            if (dataEnded) {
                throw PngError("PNG decoding: image data split by another chunk");
            }
            addData(body, length);
        } else if (isChunk(type, "IEND")) {
            break;
        } else if (!stream.m_data.empty()) {
            // Image data chunks must be consecutive: in IDAT, tIME, IDAT the middle one sets this
            // and the last one throws.
            dataEnded = true;
        }
    }
    if (stream.m_channels == 0 || stream.m_data.empty()) {
        throw PngError("PNG decoding: no image data");
    }
    return stream;
}

void PngRowStream::readRows(std::uint32_t rowCount, void* context, RowFunction sink)
{
    const std::size_t length = std::size_t{m_width} * m_channels;
    const std::size_t stride = length + 1;
    // At 1000 RGB pixels a row, stride is 3001 and a batch holds 87 rows; a row longer than
    // batchBytes still gets a batch of one.
    const std::size_t batchRows = std::max<std::size_t>(1, batchBytes / stride);
    // The inflated rows of a batch, then the last unfiltered row of the batch before (zeros above the first).
    std::vector<unsigned char> buffer(batchRows * stride + length, 0);
    unsigned char* const batch = buffer.data();
    // This row sits behind the space offered to the inflater, so inflating the next batch does not
    // overwrite it.
    unsigned char* const above = buffer.data() + batchRows * stride;
    const auto unfilterRow = m_channels == 3 ? &unfilter<3> : &unfilter<4>;

    auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    // Set after the init call, which resets the state; it makes the inflater read the zlib header
    // and verify the trailing checksum.
    state->crc_flag = ISAL_ZLIB;
    std::size_t nextChunk = 0;
    std::size_t filled = 0;
    std::uint32_t y = 0;
    while (true) {
        if (state->avail_in == 0 && nextChunk < m_data.size()) {
            state->next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(m_data[nextChunk].data()));
            state->avail_in = static_cast<std::uint32_t>(m_data[nextChunk].size());
            ++nextChunk;
        }
        // The first filled bytes are the start of an unfinished row. They are fewer than stride,
        // so there is room for output on every pass.
        state->next_out = batch + filled;
        state->avail_out = static_cast<std::uint32_t>(batchRows * stride - filled);
        if (isal_inflate(state.get()) != ISAL_DECOMP_OK) {
            failCorrupt();
        }
        filled = static_cast<std::size_t>(state->next_out - batch);
        const std::size_t rows = filled / stride;
        if (rows > m_height - y) {
            failCorrupt(); // more data than rows
        }
        const unsigned char* previous = above;
        for (std::size_t r = 0; r < rows; ++r, ++y) {
            unsigned char* row = batch + r * stride;
            if (y < rowCount) {
                unfilterRow(row[0], row + 1, previous, length);
                sink(context, y, row + 1);
                previous = row + 1;
            } else if (row[0] > 4) {
                failFilter();
            }
        }
        if (rows > 0) {
            // The last unfiltered row is saved before the move below and the next inflate reuse
            // its place. If none was unfiltered, previous is still above and there is nothing to
            // copy.
            if (previous != above) {
                std::memcpy(above, previous, length);
            }
            filled -= rows * stride;
            std::memmove(batch, batch + rows * stride, filled);
        }
        // Tested before the lack of input, since a complete stream may also have used up its last
        // chunk.
        if (state->block_state == ISAL_BLOCK_FINISH) {
            break;
        }
        // A full output buffer may mean that more bytes are pending, so running out of input
        // counts as truncation only when output space was left.
        if (state->avail_in == 0 && nextChunk == m_data.size() && state->avail_out > 0) {
            throw PngError("PNG decoding: truncated image data");
        }
    }
    if (y != m_height || filled != 0) {
        throw PngError("PNG decoding: truncated image data");
    }
}

void PngRowStream::readAllRows(std::uint8_t* inflated, void* context, RowFunction sink)
{
    std::string compressed;
    for (const std::string_view data : m_data) {
        compressed.append(data);
    }
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) {
        throw std::bad_alloc();
    }
    // The null last argument demands exactly inflatedBytes() of output, so a stream that is too
    // short fails as well as one that is too long.
    if (libdeflate_zlib_decompress(
            decompressor.get(), compressed.data(), compressed.size(), inflated, inflatedBytes(), nullptr) !=
        LIBDEFLATE_SUCCESS) {
        failCorrupt();
    }
    compressed = std::string();
    const std::size_t length = std::size_t{m_width} * m_channels;
    std::vector<unsigned char> rows(2 * length, 0);
    unsigned char* previous = rows.data();
    unsigned char* current = rows.data() + length;
    const auto unfilterRow = m_channels == 3 ? &unfilter<3> : &unfilter<4>;
    const unsigned char* raw = inflated;
    for (std::uint32_t y = 0; y < m_height; ++y, raw += length + 1) {
        const unsigned char filter = raw[0];
        // Unfiltering works on a copy, so the row above stays available in rows even after the
        // sink has overwritten inflated.
        std::memcpy(current, raw + 1, length);
        unfilterRow(filter, current, previous, length);
        sink(context, y, current);
        std::swap(previous, current);
    }
}

void spreadToRgba(const std::uint8_t* from, std::size_t channels, std::size_t count, std::uint8_t* to)
{
    // Any channel count other than 4 is read as 3 bytes a pixel, so two RGB pixels take 6 bytes in
    // and 8 out.
    if (channels == 4) {
        std::memcpy(to, from, count * 4);
        return;
    }
    for (std::size_t i = 0; i < count; ++i, from += 3, to += 4) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
        to[3] = 0xFF;
    }
}

} // namespace tavlen
