/*
 * Turns RGBA frames into one GIF held in a string: header, palette and loop marker, then a control
 * block, an image descriptor and coded pixels for each frame. paletteIndex picks a palette entry
 * for each pixel, and CodeWriter packs those entries as plain literal LZW codes, so the pixel data
 * is not compressed.
 */
#include "AnimatedGif.h"

#include <cstdint>

namespace tavlen::test {
namespace {

// LZW codes stay 9 bits wide: the table is cleared before it grows past them.
constexpr int literalsPerClear = 250;
constexpr unsigned clearCode = 256;
constexpr unsigned endCode = 257;

void word(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

class CodeWriter
{
public:
    void put(unsigned code)
    {
        // Codes are packed lowest bit first. Code 256 emits 0x00 and leaves one bit; code 215
        // after it makes 431, emits 0xAF and leaves two bits.
        m_bits |= code << m_count;
        m_count += 9;
        while (m_count >= 8) {
            m_bytes += static_cast<char>(m_bits & 0xFF);
            m_bits >>= 8;
            m_count -= 8;
        }
    }

    std::string finish()
    {
        if (m_count > 0) {
            m_bytes += static_cast<char>(m_bits & 0xFF);
        }
        return m_bytes;
    }

private:
    std::string m_bytes;
    std::uint32_t m_bits = 0;
    int m_count = 0;
};

// Rounds each channel to the nearest of six levels: 200, 30, 0 gives levels 4, 1, 0 and index 150.
unsigned paletteIndex(const std::uint8_t* pixel)
{
    const auto level = [](std::uint8_t channel) { return (channel + 25u) / 51u; };
    return level(pixel[0]) * 36 + level(pixel[1]) * 6 + level(pixel[2]);
}

} // namespace

// Needs at least one frame, as the first sets the canvas size.
std::string encodeAnimatedGif(const std::vector<RgbaImage>& frames, int delay)
{
    const RgbaImage& first = frames.front();
    std::string out = "GIF89a";
    word(out, first.width);
    word(out, first.height);
    out += static_cast<char>(0xF7); // a global table of 256 colours
    out += '\0';
    out += '\0';
    // The inverse of paletteIndex: entry 150 is 204, 51, 0. Entries from 216 up are black filler.
    for (unsigned i = 0; i < 256; ++i) {
        out += static_cast<char>(i < 216 ? (i / 36) * 51 : 0);
        out += static_cast<char>(i < 216 ? (i / 6 % 6) * 51 : 0);
        out += static_cast<char>(i < 216 ? (i % 6) * 51 : 0);
    }
    // The explicit length keeps the zero bytes, where a bare literal would end.
    out += std::string("\x21\xFF\x0B"
                       "NETSCAPE2.0\x03\x01\x00\x00\x00",
                       19);
    for (const RgbaImage& frame : frames) {
        out += std::string("\x21\xF9\x04\x04", 4); // each frame replaces the one before
        word(out, static_cast<unsigned>(delay));
        out += std::string("\x00\x00", 2);
        out += '\x2C';
        word(out, 0);
        word(out, 0);
        word(out, frame.width);
        word(out, frame.height);
        out += '\0';
        out += '\x08';
        CodeWriter codes;
        codes.put(clearCode);
        int literals = 0;
        for (std::size_t at = 0; at + 4 <= frame.pixels.size(); at += 4) {
            // After a clear, 250 literals add 249 table entries, 258 to 506, still within 9 bits.
            if (literals == literalsPerClear) {
                codes.put(clearCode);
                literals = 0;
            }
            codes.put(paletteIndex(&frame.pixels[at]));
            ++literals;
        }
        codes.put(endCode);
        const std::string data = codes.finish();
        // A block's length is a single byte, so 600 bytes go out as 255, 255 and 90.
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::string block = data.substr(at, 255);
            out += static_cast<char>(block.size());
            out += block;
        }
        out += '\0';
    }
    out += '\x3B';
    return out;
}

} // namespace tavlen::test
