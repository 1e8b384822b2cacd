/*
 * Paints a synthetic web page into an RGBA buffer and encodes it as PNG, once per process. The
 * scaled capture starts from that same PNG: it decodes it, repeats each pixel and encodes the
 * result. The two bare functions call libspng directly, without the project's own PNG functions,
 * to give a baseline to compare with.
 */
#include "BenchPage.h"

#include "Png.h"

#include <spng.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

namespace tavlen {
namespace {

constexpr std::uint32_t kGlyphWidth = 8, kGlyphHeight = 13;

} // namespace

// White background, a coloured header band, grey rules, and lines of "text" (short dark runs of varied length
// with word gaps).
const std::string& benchPagePng()
{
    static const std::string png = [] {
        constexpr std::uint32_t kWidth = benchPageWidth;
        constexpr std::uint32_t kHeight = benchPageHeight;
        // Filling with 0xFF makes the page white and opaque at once; paint below writes only red,
        // green and blue, so alpha stays 255.
        RgbaImage image{kWidth, kHeight, PixelBuffer(std::size_t{kWidth} * kHeight * 4, 0xFF)};
        // One seeded generator feeds both the glyphs and the text, so an added or removed draw
        // changes everything painted after it.
        std::mt19937 generator(7);
        // A small "font": 60 anti-aliased glyph bitmaps reused across the page, as rendered text is.
        std::vector<std::vector<std::uint8_t>> glyphs(60);
        for (auto& glyph : glyphs) {
            glyph.resize(kGlyphWidth * kGlyphHeight, 0xFF);
            for (std::uint32_t stroke = 0; stroke < 3; ++stroke) {
                // The column is 1 to 6, so the lighter pixel to its right still falls inside the
                // 8-pixel cell.
                const std::uint32_t column = generator() % (kGlyphWidth - 2) + 1;
                // The end is drawn again at each test, so strokes stop at varying heights: row 10
                // always passes, row 11 passes unless the draw is 2, and row 12 only when it is 0.
                for (std::uint32_t gy = generator() % 5; gy < kGlyphHeight - generator() % 3; ++gy) {
                    glyph[gy * kGlyphWidth + column] = 0x30;
                    glyph[gy * kGlyphWidth + column + 1] = 0xA0;
                }
            }
        }
        // Coordinates are not checked here; callers keep x and y inside the page.
        const auto paint = [&](std::uint32_t x, std::uint32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
            std::uint8_t* p = &image.pixels[(std::size_t{y} * kWidth + x) * 4];
            p[0] = r;
            p[1] = g;
            p[2] = b;
        };
        for (std::uint32_t y = 0; y < 96; ++y) {
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                paint(x, y, 0x1F, 0x4E, 0x8C);
            }
        }
        for (std::uint32_t line = 120; line + 24 < kHeight; line += 24) {
            // Lines are multiples of 24, as is 600, so this holds only at 600, 1200 and so on. The
            // first rule is painted at y 612 and its line gets no text.
            if (line % 600 < 24) {
                for (std::uint32_t x = 40; x < kWidth - 40; ++x) {
                    paint(x, line + 12, 0xDD, 0xDD, 0xDD);
                }
                continue;
            }
            std::uint32_t x = 40;
            // Lines end between 400 and 1219, which gives a ragged right edge that stays inside
            // the page.
            const std::uint32_t end = 400 + generator() % 820;
            while (x + kGlyphWidth < end) {
                const std::uint32_t letters = 2 + generator() % 9;
                // The end is tested before each glyph too, so a word that does not fit is cut
                // short.
                for (std::uint32_t l = 0; l < letters && x + kGlyphWidth < end; ++l, x += kGlyphWidth) {
                    const auto& glyph = glyphs[generator() % glyphs.size()];
                    for (std::uint32_t gy = 0; gy < kGlyphHeight; ++gy) {
                        for (std::uint32_t gx = 0; gx < kGlyphWidth; ++gx) {
                            const std::uint8_t ink = glyph[gy * kGlyphWidth + gx];
                            if (ink != 0xFF) {
                                paint(x + gx, line + 5 + gy, ink, ink, ink);
                            }
                        }
                    }
                }
                x += kGlyphWidth / 2 + 1; // word gap
            }
        }
        return encodePng(image);
    }();
    return png;
}

std::string spngBareEncode(const void* pixels, std::size_t size, std::uint32_t width, std::uint32_t height)
{
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    // Makes libspng collect the output in memory, which spng_get_png_buffer needs later.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{width, height, 8, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 0, 0, 0};
    spng_set_ihdr(ctx, &header);
    // SPNG_FMT_PNG takes the pixels as laid out in the header, 8-bit RGBA, so size must be width ×
    // height × 4. Finalising writes the closing chunk.
    if (spng_encode_image(ctx, pixels, size, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) {
        throw std::runtime_error("spng encode failed");
    }
    std::size_t length = 0;
    int error = 0;
    void* buffer = spng_get_png_buffer(ctx, &length, &error);
    std::string bytes(static_cast<const char*>(buffer), length);
    // Fetching the buffer hands its ownership to the caller, so it is freed apart from the
    // context.
    std::free(buffer);
    spng_ctx_free(ctx);
    return bytes;
}

std::vector<std::uint8_t> spngBareDecode(const std::string& png)
{
    spng_ctx* ctx = spng_ctx_new(0);
    // libspng reads from the string's own memory, so png must stay alive until decoding is done.
    spng_set_png_buffer(ctx, png.data(), png.size());
    std::size_t size = 0;
    spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
    std::vector<std::uint8_t> pixels(size);
    // SPNG_DECODE_TRNS applies a tRNS chunk's transparency to the alpha channel.
    if (spng_decode_image(ctx, pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) {
        throw std::runtime_error("spng decode failed");
    }
    spng_ctx_free(ctx);
    return pixels;
}

// Enlarges by nearest neighbour: at scale 2 the capture's pixel (5, 3) comes from page pixel (2,
// 1). cssHeight must not exceed benchPageHeight, or rows past the page's end would be read.
std::string scaledBenchPagePng(std::uint32_t scale, std::uint32_t cssHeight)
{
    const RgbaImage page = decodePng(benchPagePng(), std::uint64_t{benchPageWidth} * benchPageHeight);
    RgbaImage capture{benchPageWidth * scale, cssHeight * scale, {}};
    capture.pixels = PixelBuffer::uninitialised(std::size_t{capture.width} * capture.height * 4);
    for (std::uint32_t y = 0; y < capture.height; ++y) {
        const std::uint8_t* source = &page.pixels[std::size_t{y / scale} * benchPageWidth * 4];
        std::uint8_t* target = &capture.pixels[std::size_t{y} * capture.width * 4];
        for (std::uint32_t x = 0; x < capture.width; ++x) {
            std::memcpy(target + std::size_t{x} * 4, source + std::size_t{x / scale} * 4, 4);
        }
    }
    return encodePng(capture);
}

} // namespace tavlen
