/*
 * Exercises PNG encoding, decoding, size reading and cropping with images built in memory, so no
 * sample files are needed. Three helpers supply the input: one fills pixels from their
 * coordinates, one writes a bare header by hand, and one has libspng write a palette image. Valid
 * input goes through a round trip or a crop and is compared by pixel, while damaged, over-sized or
 * inconsistent input must end in PngError. Reading the size alone reports bad input through an
 * empty result instead.
 */
#include "Png.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <cstdlib>
#include <limits>
#include <string>

namespace tavlen {
namespace {

// Passed as the pixel limit where a test is about something else, so that the size check cannot be
// what refuses the image.
constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// The first two channels hold x and y, so a test can tell from a pixel where it came from. Pixel
// (5, 2) is 5, 2, 7, 250. The casts keep the low eight bits, so coordinates repeat after 256.
RgbaImage gradient(std::uint32_t width, std::uint32_t height)
{
    // The buffer starts with undefined content, so the loops below must write all four bytes of
    // each pixel. Widening width first makes the whole product a std::size_t calculation.
    RgbaImage image{width, height, PixelBuffer::uninitialised(std::size_t{width} * height * 4)};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Rows are stored top to bottom without padding: in an image 20 wide, pixel (5, 2)
            // starts at byte (2 * 20 + 5) * 4 = 180.
            std::uint8_t* p = &image.pixels[(std::size_t{y} * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x ^ y);
            p[3] = static_cast<std::uint8_t>(255 - x);
        }
    }
    return image;
}

// A PNG whose header declares the given size, followed by bytes that are no image data at all.
std::string headerOnlyPng(std::uint32_t width, std::uint32_t height)
{
    // The length is given because the literal holds NUL bytes, at which the plain constructor
    // would stop. The 16 bytes are the signature (8), the chunk length 13 (4) and the chunk type
    // (4).
    std::string bytes("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    for (std::uint32_t value : {width, height}) {
        // PNG stores integers with the most significant byte first: 100000 is 0x000186A0 and
        // becomes 00 01 86 A0.
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes += static_cast<char>(value >> shift & 0xFF);
        }
    }
    // Bit depth 8 and colour type 6 (RGBA), then compression, filter and interlace method 0. The
    // first four letters of the text stand where the checksum of the header chunk belongs.
    bytes += std::string("\x08\x06\0\0\0", 5) + "garbage";
    return bytes;
}

// A two-entry palette image with a transparent first entry, written by libspng directly.
std::string indexedPngWithTransparency()
{
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    // Must be set before encoding, since spng_get_png_buffer below can only return an image that
    // was encoded to memory.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{2, 1, 8, SPNG_COLOR_TYPE_INDEXED, 0, 0, 0};
    spng_set_ihdr(ctx, &header);
    spng_plte palette{};
    palette.n_entries = 2;
    palette.entries[0] = {10, 20, 30, 0};
    palette.entries[1] = {40, 50, 60, 0};
    spng_set_plte(ctx, &palette);
    spng_trns transparency{};
    // One alpha value for two palette entries: PNG treats entries beyond the end of the list as
    // opaque, so the second colour has to decode with alpha 255.
    transparency.n_type3_entries = 1;
    transparency.type3_alpha[0] = 0;
    spng_set_trns(ctx, &transparency);
    const std::uint8_t indices[] = {0, 1};
    // SPNG_FMT_PNG means the input is already in the format the header declares, here one index
    // byte per pixel. Finalizing writes the end chunk, which completes the file.
    EXPECT_EQ(spng_encode_image(ctx, indices, sizeof indices, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
    std::size_t length = 0;
    int error = 0;
    // The caller owns the returned buffer, so it is copied into the string and then released with
    // std::free.
    void* buffer = spng_get_png_buffer(ctx, &length, &error);
    std::string bytes(static_cast<const char*>(buffer), length);
    std::free(buffer);
    spng_ctx_free(ctx);
    return bytes;
}

TEST(Png, encodeThenDecode_givesSamePixels)
{
    const RgbaImage image = gradient(37, 23);
    const std::string png = encodePng(image);
    const auto size = readPngSize(png);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 37u);
    EXPECT_EQ(size->height, 23u);
    // The limit equals the pixel count, 851, so this also shows that an image exactly at the limit
    // is accepted.
    const RgbaImage decoded = decodePng(png, 37 * 23);
    EXPECT_EQ(decoded.width, 37u);
    EXPECT_EQ(decoded.height, 23u);
    EXPECT_EQ(decoded.pixels, image.pixels);
}

TEST(Png, indexedImage_decodesToRgbaWithTransparency)
{
    const RgbaImage decoded = decodePng(indexedPngWithTransparency(), kNoLimit);
    EXPECT_EQ(decoded.pixels, (PixelBuffer{10, 20, 30, 0, 40, 50, 60, 255}));
}

TEST(Png, readPngSize_needsSignatureAndHeader)
{
    EXPECT_TRUE(readPngSize(headerOnlyPng(1, 1)).has_value());
    // Signature, chunk length, chunk type, width and height take 8 + 4 + 4 + 4 + 4 = 24 bytes; 23
    // cuts off the last byte of the height.
    EXPECT_FALSE(readPngSize(headerOnlyPng(1, 1).substr(0, 23)).has_value());
    EXPECT_FALSE(readPngSize(headerOnlyPng(0, 5)).has_value());
    // PNG allows dimensions from 1 to 2^31 - 1, and 0x80000000 is one above that.
    EXPECT_FALSE(readPngSize(headerOnlyPng(5, 0x80000000u)).has_value());
    std::string jpeg = headerOnlyPng(1, 1);
    jpeg[0] = '\xFF';
    EXPECT_FALSE(readPngSize(jpeg).has_value());
    std::string otherChunk = headerOnlyPng(1, 1);
    // Byte 12 is the first letter of the chunk type. Chunk names are case-sensitive, so "iHDR" is
    // a different chunk.
    otherChunk[12] = 'i';
    EXPECT_FALSE(readPngSize(otherChunk).has_value());
}

TEST(Png, sizeAboveLimit_isRefusedFromHeaderAlone)
{
    // The data after the header is garbage: only a size check that runs first gives this message.
    try {
        // 10,000,000,000 pixels are declared against a limit of 20,480,000. The message is
        // compared because garbage data would raise a PngError too, only for another reason.
        decodePng(headerOnlyPng(100000, 100000), 16000u * 1280u);
        FAIL() << "decoded an over-sized image";
    } catch (const PngError& error) {
        EXPECT_STREQ(error.what(), "PNG image has too many pixels");
    }
    // 10 * 10 gives 100 pixels: a limit of 99 refuses them and a limit of 100 lets them through.
    const std::string png = encodePng(gradient(10, 10));
    EXPECT_THROW(decodePng(png, 99), PngError);
    EXPECT_NO_THROW(decodePng(png, 100));
}

TEST(Png, damagedData_throwsPngError)
{
    const std::string png = encodePng(gradient(64, 64));
    // The cuts leave nothing, the signature alone, the signature with the complete header chunk (8
    // + 25 = 33 bytes), a little more than that, and half the file.
    for (std::size_t length : {std::size_t{0}, std::size_t{8}, std::size_t{33}, std::size_t{60}, png.size() / 2}) {
        SCOPED_TRACE(length);
        EXPECT_THROW(decodePng(png.substr(0, length), kNoLimit), PngError);
    }
    std::string badCrc = png;
    badCrc[29] = static_cast<char>(badCrc[29] ^ 1); // inside the IHDR CRC
    EXPECT_THROW(decodePng(badCrc, kNoLimit), PngError);
    std::string badData = png;
    // XOR with a non-zero value is sure to change the byte, whatever the encoder wrote there.
    badData[png.size() / 2] = static_cast<char>(badData[png.size() / 2] ^ 0x55);
    EXPECT_THROW(decodePng(badData, kNoLimit), PngError);
}

TEST(Png, crop_copiesTheRectangleAndRefusesOutOfBounds)
{
    const RgbaImage image = gradient(20, 10);
    const RgbaImage crop = cropImage(image, 5, 2, 3, 4);
    ASSERT_EQ(crop.width, 3u);
    ASSERT_EQ(crop.height, 4u);
    EXPECT_EQ(crop.pixels[0], 5);                   // x of the first pixel
    EXPECT_EQ(crop.pixels[1], 2);                   // y of the first pixel
    // The last pixel of the 3 by 4 crop is column 2 of row 3, index 3 * 3 + 2 = 11. In the source
    // it is (5 + 2, 2 + 3) = (7, 5).
    EXPECT_EQ(crop.pixels[(3 * 3 + 2) * 4], 7);     // last pixel, x
    EXPECT_EQ(crop.pixels[(3 * 3 + 2) * 4 + 1], 5); // last pixel, y
    EXPECT_EQ(cropImage(image, 0, 0, 20, 10).pixels, image.pixels);

    struct Case
    {
        const char* name;
        std::uint32_t x, y, w, h;
    };

    // The two wrapping rows catch a bounds check that adds in 32 bits: 5 + 0xFFFFFFFF becomes 4
    // and 5 + 0xFFFFFFFE becomes 3, which would both seem to fit into 20 by 10.
    const Case cases[] = {
        {"zero width", 0, 0, 0, 5},
        {"zero height", 0, 0, 5, 0},
        {"one column too wide", 1, 0, 20, 10},
        {"one row too high", 0, 1, 20, 10},
        {"origin past the right edge", 20, 0, 1, 1},
        {"width that wraps around", 5, 0, 0xFFFFFFFFu, 1},
        {"height that wraps around", 0, 5, 1, 0xFFFFFFFEu},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(cropImage(image, row.x, row.y, row.w, row.h), PngError);
    }
}

TEST(Png, inconsistentImage_isNotEncoded)
{
    EXPECT_THROW(encodePng(RgbaImage{}), PngError);
    RgbaImage shortPixels = gradient(4, 4);
    // Leaves 63 of the 64 bytes that 4 by 4 pixels need.
    shortPixels.pixels.truncate(shortPixels.pixels.size() - 1);
    EXPECT_THROW(encodePng(shortPixels), PngError);
    // The requested pixel lies within the bytes that remain, so the refusal must come from
    // checking the whole image and not just the rectangle.
    EXPECT_THROW(cropImage(shortPixels, 0, 0, 1, 1), PngError);
}

} // namespace
} // namespace tavlen
