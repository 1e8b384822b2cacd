/*
 * Holds the PNG decoder to libspng's results. Test images are encoded by libspng from seeded
 * pixels, then decoded by both decoders to RGBA8 and compared, whole or damaged. Region decoding
 * is compared in turn with crops of the decoder's own full image, so its correctness rests on the
 * full decode being right. The last test rebuilds a stream by hand, with valid checksums, to place
 * a chosen filter byte in a chosen row. Failure is an empty optional in the helpers here and a
 * PngError from the decoder itself.
 */
#include "Png.h"
#include "PngRegionDecoder.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <libdeflate.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tavlen {
namespace {

// Describes one image to encode. The size also seeds its pixels, so a given row of the table
// yields the same pixels on each call.
struct ImageCase
{
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    std::uint8_t colourType;
    std::uint8_t bitDepth;
    bool interlaced = false;
    // A set of filters libspng may choose from for each row; naming a single one forces it.
    int filter = SPNG_FILTER_CHOICE_ALL;
    // Adds a tRNS chunk: a colour key for grey and RGB images, alpha values for palette entries.
    bool transparency = false;
};

// Rows of the given kind filled from a seeded generator, runs of equal bytes mixed in so every filter is chosen.
std::string encodeWithLibspng(const ImageCase& image)
{
    const std::size_t channels = image.colourType == SPNG_COLOR_TYPE_TRUECOLOR         ? 3
                                 : image.colourType == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? 4
                                 : image.colourType == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ? 2
                                                                                       : 1;
    // Rows are padded to whole bytes: 19 one-bit pixels take 19 bits, which rounds up to 3 bytes.
    const std::size_t rowBytes = (std::size_t{image.width} * channels * image.bitDepth + 7) / 8;
    std::vector<std::uint8_t> pixels(rowBytes * image.height);
    std::mt19937 random(image.width * 31 + image.height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // About one byte in four is drawn afresh and the others repeat their predecessor. The very
        // first byte has none and falls back to 7.
        pixels[i] = random() % 4 == 0 ? static_cast<std::uint8_t>(random()) : i > 0 ? pixels[i - 1] : 7;
        // The palette below has four entries, so 8-bit indexes must stay under 4 or the image
        // would be invalid. Two-bit indexes cannot exceed 3 anyway.
        if (image.colourType == SPNG_COLOR_TYPE_INDEXED && image.bitDepth == 8) {
            pixels[i] %= 4;
        }
    }
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, image.filter);
    spng_ihdr header{image.width,
                     image.height,
                     image.bitDepth,
                     image.colourType,
                     0,
                     0,
                     static_cast<std::uint8_t>(image.interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE)};
    spng_set_ihdr(ctx, &header);
    if (image.colourType == SPNG_COLOR_TYPE_INDEXED) {
        spng_plte palette{};
        // Two-bit and 8-bit images both get four entries, as the exponent is capped at 2.
        palette.n_entries = 1u << std::min<unsigned>(image.bitDepth, 2);
        for (std::uint32_t i = 0; i < palette.n_entries; ++i) {
            palette.entries[i] = {std::uint8_t(i * 60), std::uint8_t(200 - i * 50), 9, 0};
        }
        spng_set_plte(ctx, &palette);
    }
    if (image.transparency) {
        // Fields for each colour type are filled in, so one block serves them all. For a palette
        // the single entry keeps the zero alpha it was initialised with, making colour 0 fully
        // transparent.
        spng_trns transparency{};
        transparency.red = transparency.green = transparency.blue = transparency.gray = 7;
        transparency.n_type3_entries = 1;
        spng_set_trns(ctx, &transparency);
    }
    // SPNG_FMT_PNG says the pixels are already laid out as the header describes, and the finalize
    // flag completes the file with its end chunk.
    EXPECT_EQ(spng_encode_image(ctx, pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0)
        << image.name;
    std::size_t length = 0;
    int error = 0;
    // The buffer now belongs to the caller: it is copied into the string and then freed,
    // separately from the context.
    void* buffer = spng_get_png_buffer(ctx, &length, &error);
    std::string png(static_cast<const char*>(buffer), length);
    std::free(buffer);
    spng_ctx_free(ctx);
    return png;
}

// Damaged headers may declare any size: both decoders are held to this many pixels.
constexpr std::uint64_t kTestPixels = 1 << 20;

// What libspng alone makes of the bytes: RGBA8 with transparency applied, or nothing for a broken image.
std::optional<std::vector<std::uint8_t>> decodeWithLibspng(const std::string& png)
{
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, png.data(), png.size());
    std::size_t length = 0;
    std::optional<std::vector<std::uint8_t>> pixels;
    spng_ihdr header{};
    // The order matters: the header is read and the cap applied before any memory is sized from
    // it. The product is taken in 64 bits, as 65536 by 65536 would wrap to 0 in 32.
    if (spng_get_ihdr(ctx, &header) == 0 && std::uint64_t{header.width} * header.height <= kTestPixels &&
        spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &length) == 0) {
        pixels.emplace(length);
        // Pixels written before an error was found are dropped, so a broken image gives nothing
        // rather than a partial picture.
        if (spng_decode_image(ctx, pixels->data(), length, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) {
            pixels.reset();
        }
    }
    spng_ctx_free(ctx);
    return pixels;
}

std::optional<std::vector<std::uint8_t>> decodeWithOurs(const std::string& png, std::uint64_t maxPixels = kTestPixels)
{
    // Only PngError counts as a refusal; another exception escapes and fails the test. The pixels
    // are copied into a plain vector so that they compare directly with libspng's.
    try {
        const RgbaImage image = decodePng(png, maxPixels);
        return std::vector<std::uint8_t>(image.pixels.begin(), image.pixels.end());
    } catch (const PngError&) {
        return std::nullopt;
    }
}

const std::vector<ImageCase>& images()
{
    // Tests pick rows by position, 0, 1, 8 and 10, and the cap test relies on row 0 being 37 by
    // 23. Add new rows at the end.
    static const std::vector<ImageCase> cases = {
        {"RGB, every filter", 37, 23, SPNG_COLOR_TYPE_TRUECOLOR, 8},
        {"RGBA, every filter", 37, 23, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8},
        {"RGB, no filter", 20, 9, SPNG_COLOR_TYPE_TRUECOLOR, 8, false, SPNG_FILTER_CHOICE_NONE},
        {"RGB, sub", 20, 9, SPNG_COLOR_TYPE_TRUECOLOR, 8, false, SPNG_FILTER_CHOICE_SUB},
        {"RGBA, up", 20, 9, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, false, SPNG_FILTER_CHOICE_UP},
        {"RGBA, average", 20, 9, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, false, SPNG_FILTER_CHOICE_AVG},
        {"RGB, Paeth", 20, 9, SPNG_COLOR_TYPE_TRUECOLOR, 8, false, SPNG_FILTER_CHOICE_PAETH},
        {"RGB, one pixel", 1, 1, SPNG_COLOR_TYPE_TRUECOLOR, 8},
        {"RGBA, one row", 300, 1, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8},
        {"RGB, one column", 1, 300, SPNG_COLOR_TYPE_TRUECOLOR, 8},
        // Rows are inflated in batches of about 256 KiB: these take several, with matches reaching across them.
        {"RGB, many batches", 700, 400, SPNG_COLOR_TYPE_TRUECOLOR, 8},
        {"RGBA, many batches", 900, 300, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, false, SPNG_FILTER_CHOICE_UP},
        {"RGB with a colour key", 16, 16, SPNG_COLOR_TYPE_TRUECOLOR, 8, false, SPNG_FILTER_CHOICE_ALL, true},
        {"RGB 16-bit", 16, 16, SPNG_COLOR_TYPE_TRUECOLOR, 16},
        {"RGBA 16-bit", 16, 16, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 16},
        {"RGB interlaced", 33, 17, SPNG_COLOR_TYPE_TRUECOLOR, 8, true},
        {"RGBA interlaced", 33, 17, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, true},
        {"grey 1-bit", 19, 5, SPNG_COLOR_TYPE_GRAYSCALE, 1},
        {"grey 4-bit", 19, 5, SPNG_COLOR_TYPE_GRAYSCALE, 4},
        {"grey 8-bit with a key", 19, 5, SPNG_COLOR_TYPE_GRAYSCALE, 8, false, SPNG_FILTER_CHOICE_ALL, true},
        {"grey 16-bit", 19, 5, SPNG_COLOR_TYPE_GRAYSCALE, 16},
        {"grey and alpha", 19, 5, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8},
        {"grey and alpha 16-bit", 19, 5, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 16},
        {"palette 2-bit", 19, 5, SPNG_COLOR_TYPE_INDEXED, 2},
        {"palette 8-bit with transparency", 19, 5, SPNG_COLOR_TYPE_INDEXED, 8, false, SPNG_FILTER_CHOICE_ALL, true},
    };
    return cases;
}

TEST(PngDecoderDifferentialTest, decodesEveryKindOfImagePixelForPixelAsLibspng)
{
    for (const auto& image : images()) {
        SCOPED_TRACE(image.name);
        const std::string png = encodeWithLibspng(image);
        const auto expected = decodeWithLibspng(png);
        // Without this, two refusals would compare equal and the test would pass with nothing
        // decoded.
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(decodeWithOurs(png), expected);
    }
}

TEST(PngDecoderDifferentialTest, damagedStreamsGiveLibspngsPixelsOrNone)
{
    // Every truncation of small captures, and every single byte changed: checksums, lengths, the header, the
    // compressed rows, filter bytes.
    for (const auto& image : {images()[0], images()[1], images()[8]}) {
        const std::string png = encodeWithLibspng(image);
        for (std::size_t length = 0; length < png.size(); ++length) {
            SCOPED_TRACE(std::string(image.name) + ", cut to " + std::to_string(length));
            const std::string cut = png.substr(0, length);
            // Equal here means the same pixels or a refusal by both.
            ASSERT_EQ(decodeWithOurs(cut), decodeWithLibspng(cut));
        }
        // Starts after the eight signature bytes.
        for (std::size_t at = 8; at < png.size(); ++at) {
            SCOPED_TRACE(std::string(image.name) + ", byte changed at " + std::to_string(at));
            std::string changed = png;
            changed[at] = static_cast<char>(changed[at] ^ 0x21);
            // Checksums are held to: where libspng reads a damaged stream, never noticing, into pixels, ours may
            // refuse it; it never gives other pixels.
            if (const auto ours = decodeWithOurs(changed)) {
                ASSERT_EQ(ours, decodeWithLibspng(changed));
            }
        }
    }
}

TEST(PngDecoderDifferentialTest, appliesThePixelCapBeforeDecoding)
{
    const std::string png = encodeWithLibspng(images()[0]);
    // The cap is inclusive: 851 pixels pass a limit of 851 and fail one of 850.
    EXPECT_TRUE(decodeWithOurs(png, 37 * 23).has_value());
    EXPECT_FALSE(decodeWithOurs(png, 37 * 23 - 1).has_value());
}

// Every region decoded from the stream against the whole image decoded and cropped, pixel for pixel; regions that
// are empty or reach past an edge are refused by both.
void expectRegionsAsCrops(const std::string& png, std::uint64_t maxPixels)
{
    const RgbaImage image = decodePng(png, maxPixels);
    const std::uint32_t w = image.width;
    const std::uint32_t h = image.height;
    // The divisions are arranged to stay inside images of one row, column or pixel too. With w = 1
    // the seventh region starts at 0 and is 1 wide; with w = 37 the eighth starts at 18 and is 19
    // wide, ending exactly at the edge.
    const std::vector<PngRegion> regions = {
        {0, 0, w, h},
        {0, 0, 1, 1},
        {w - 1, h - 1, 1, 1},
        {w / 2, h / 3, 1, 1},
        {0, h / 2, w, 1},
        {w / 3, 0, 1, h},
        {w / 4, h / 4, w / 2 + 1, h / 2 + 1},
        {w - (w + 1) / 2, h - (h + 1) / 2, (w + 1) / 2, (h + 1) / 2},
    };
    for (const PngRegion& region : regions) {
        SCOPED_TRACE(std::to_string(region.x) + "," + std::to_string(region.y) + " " + std::to_string(region.width) +
                     "x" + std::to_string(region.height));
        // The span views the single region in place, giving a list of one.
        const std::vector<RgbaImage> crops = decodePngRegions(png, std::span(&region, 1), maxPixels);
        ASSERT_EQ(crops.size(), 1u);
        const RgbaImage expected = cropImage(image, region.x, region.y, region.width, region.height);
        EXPECT_EQ(crops[0].width, region.width);
        EXPECT_EQ(crops[0].height, region.height);
        EXPECT_EQ(crops[0].pixels, expected.pixels);
    }
    // All at once, overlapping, in any order.
    const std::vector<RgbaImage> together = decodePngRegions(png, regions, maxPixels);
    ASSERT_EQ(together.size(), regions.size());
    // Results come back in the order of the requests, so the index pairs each with its region.
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const PngRegion& r = regions[i];
        EXPECT_EQ(together[i].pixels, cropImage(image, r.x, r.y, r.width, r.height).pixels) << i;
    }
    // The last two rows wrap in 32 bits: 0xFFFFFFFF + 2 is 1, so a bounds check that adds start
    // and size in that width would take them for inside.
    const std::vector<PngRegion> outside = {
        {0, 0, 0, 1},
        {0, 0, 1, 0},
        {w, 0, 1, 1},
        {0, h, 1, 1},
        {1, 0, w, 1},
        {0, 1, 1, h},
        {w - 1, 0, 2, h},
        {0, 0, w + 1, h + 1},
        {0xFFFFFFFF, 0, 2, 1},
        {0, 0xFFFFFFFF, 1, 2},
    };
    for (const PngRegion& region : outside) {
        SCOPED_TRACE(std::to_string(region.x) + "," + std::to_string(region.y) + " " + std::to_string(region.width) +
                     "x" + std::to_string(region.height));
        // A valid region goes first, showing that one bad region refuses the whole call instead of
        // just its own crop.
        const std::vector<PngRegion> withInside = {regions[1], region};
        EXPECT_THROW(decodePngRegions(png, withInside, maxPixels), PngError);
    }
}

TEST(PngDecoderDifferentialTest, regionsOfEveryKindOfImageAreItsCrops)
{
    for (const auto& image : images()) {
        SCOPED_TRACE(image.name);
        expectRegionsAsCrops(encodeWithLibspng(image), kTestPixels);
    }
}

TEST(PngDecoderDifferentialTest, regionsOfAChromiumCaptureAreItsCropsAndLibspngsPixels)
{
    std::ifstream file(TAVLEN_TEST_DATA_DIR "/chromium-capture.png", std::ios::binary);
    const std::string png{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Comes before the comparison because an unreadable file leaves the string empty, and two
    // refusals of it would look like agreement.
    ASSERT_EQ(readPngSize(png).value().width, 420u);
    EXPECT_EQ(decodeWithOurs(png), decodeWithLibspng(png));
    expectRegionsAsCrops(png, kTestPixels);
    // A price cell of its table: light background around dark digits, opaque.
    const PngRegion cell{26, 162, 56, 20};
    const RgbaImage crop = decodePngRegions(png, std::span(&cell, 1), kTestPixels).front();
    int dark = 0;
    for (std::size_t i = 0; i < crop.pixels.size(); i += 4) {
        // The comparison adds 1 for a pixel with red, green and blue all below 100. More than 20
        // of the 1120 pixels must be that dark, which a blank or misplaced crop would miss.
        dark += crop.pixels[i] < 100 && crop.pixels[i + 1] < 100 && crop.pixels[i + 2] < 100;
        ASSERT_EQ(crop.pixels[i + 3], 0xFF);
    }
    EXPECT_GT(dark, 20);
    // The red value of the top left pixel, which lies on the light background.
    EXPECT_GT(crop.pixels[0], 200);
}

TEST(PngDecoderDifferentialTest, damagedStreamsGiveNoRegions)
{
    // Damage anywhere in the stream refuses every region, even one in the first rows: the whole stream is checked.
    const std::string png = encodeWithLibspng(images()[0]);
    const PngRegion first{0, 0, 4, 1};
    for (std::size_t length = 0; length < png.size(); ++length) {
        SCOPED_TRACE("cut to " + std::to_string(length));
        const std::string cut = png.substr(0, length);
        // The full decode's verdict on each cut is the reference: the region decode must accept
        // and refuse the same ones, though its region needs only the first row.
        if (decodeWithOurs(cut)) {
            EXPECT_NO_THROW(decodePngRegions(cut, std::span(&first, 1), kTestPixels));
        } else {
            EXPECT_THROW(decodePngRegions(cut, std::span(&first, 1), kTestPixels), PngError);
        }
    }
    EXPECT_THROW(decodePngRegions(png, std::span(&first, 1), 37 * 23 - 1), PngError);
}

// Builds a PNG chunk: length, four-letter type, body and checksum. Both numbers are big-endian, so
// a body of 300 bytes starts with 00 00 01 2C. An empty body is fine and gives twelve bytes.
std::string chunk(const char* type, const std::string& body)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>(body.size() >> (24 - 8 * i));
    }
    // The checksum covers the type and the body but not the length, so these two are joined first.
    const std::string typed = type + body;
    const std::uint32_t crc = libdeflate_crc32(0, typed.data(), typed.size());
    bytes += typed;
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>(crc >> (24 - 8 * i));
    }
    return bytes;
}

// The RGB image with the filter byte of one row replaced, its stream and checksums made whole again.
std::string withRowFilter(const ImageCase& image, std::uint32_t row, std::uint8_t filter)
{
    const std::string png = encodeWithLibspng(image);
    std::string compressed;
    // Walks the chunks after the signature. Each takes 12 bytes besides its body: 4 for the
    // length, 4 for the type and 4 for the checksum.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        const std::size_t length = std::size_t{p[0]} << 24 | std::size_t{p[1]} << 16 | std::size_t{p[2]} << 8 | p[3];
        if (png.compare(at + 4, 4, "IDAT") == 0) {
            // One zlib stream may be spread over several IDAT chunks, so their bodies are joined
            // before inflating.
            compressed.append(png, at + 8, length);
        }
        at += 12 + length;
    }
    // Three bytes a pixel and one filter byte: this holds only for 8-bit RGB without interlacing.
    // At a width of 700 a row takes 2101 bytes.
    const std::size_t stride = std::size_t{image.width} * 3 + 1;
    std::string rows(stride * image.height, '\0');
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    // With no place given for the output size, libdeflate succeeds only if the output fills the
    // buffer exactly, which also confirms the row layout.
    EXPECT_EQ(
        libdeflate_zlib_decompress(inflater, compressed.data(), compressed.size(), rows.data(), rows.size(), nullptr),
        LIBDEFLATE_SUCCESS);
    libdeflate_free_decompressor(inflater);
    // Only the filter byte changes and the row's data stays, so the image generally decodes to
    // other pixels than before. Callers therefore compare with libspng's reading of the result,
    // not with the source image.
    rows[row * stride] = static_cast<char>(filter);
    libdeflate_compressor* deflater = libdeflate_alloc_compressor(6);
    // Sized for the worst case first, then cut to what was written.
    std::string recompressed(libdeflate_zlib_compress_bound(deflater, rows.size()), '\0');
    recompressed.resize(
        libdeflate_zlib_compress(deflater, rows.data(), rows.size(), recompressed.data(), recompressed.size()));
    libdeflate_free_compressor(deflater);
    // Keeps the signature and the header chunk, 25 bytes with its 13-byte body; other chunks
    // between the header and the data are dropped.
    return png.substr(0, 8 + 25) + chunk("IDAT", recompressed) + chunk("IEND", "");
}

TEST(PngDecoderDifferentialTest, anUnknownFilterBelowEveryRegionRefusesThemAll)
{
    // Rows below the lowest region are not unfiltered, but their filters are still checked, in later batches too.
    const ImageCase& image = images()[10];
    // Guards the index above: the test needs an image tall enough to be inflated in several
    // batches.
    ASSERT_EQ(image.name, std::string("RGB, many batches"));
    const PngRegion first{0, 0, 4, 1};
    // At 2101 bytes a row, a batch of about 256 KiB holds some 124 rows, so row 1 falls in the
    // first batch and rows 200 and 399 in later ones.
    for (const std::uint32_t row : {1u, 200u, image.height - 1}) {
        SCOPED_TRACE(row);
        // 4 is Paeth, the highest filter PNG defines, and 5 is unknown. The valid variant runs
        // first to show that rebuilding the stream does not itself cause the refusal below.
        const std::string valid = withRowFilter(image, row, 4);
        EXPECT_EQ(decodeWithOurs(valid), decodeWithLibspng(valid));
        EXPECT_EQ(decodePngRegions(valid, std::span(&first, 1), kTestPixels).front().pixels,
                  cropImage(decodePng(valid, kTestPixels), 0, 0, 4, 1).pixels);
        const std::string broken = withRowFilter(image, row, 5);
        EXPECT_FALSE(decodeWithOurs(broken).has_value());
        EXPECT_THROW(decodePngRegions(broken, std::span(&first, 1), kTestPixels), PngError);
    }
}

} // namespace
} // namespace tavlen
