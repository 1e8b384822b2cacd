#pragma once

#include "Png.h"
#include "TestPages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace tavlen::test {

// The colour of one pixel of a capture, 0xRRGGBB.
inline Colour colourAt(const RgbaImage& image, std::uint32_t x, std::uint32_t y)
{
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
    if (x >= image.width || y >= image.height || at + 4 > image.pixels.size()) {
        throw std::out_of_range("pixel outside the capture");
    }
    return (Colour{image.pixels[at]} << 16) | (Colour{image.pixels[at + 1]} << 8) | image.pixels[at + 2];
}

// Each channel within a few steps: colour conversion may round.
inline testing::AssertionResult sameColour(Colour actual, Colour expected)
{
    for (int shift : {16, 8, 0}) {
        if (std::abs(static_cast<int>((actual >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 4) {
            return testing::AssertionFailure() << std::hex << "0x" << actual << " is not 0x" << expected;
        }
    }
    return testing::AssertionSuccess();
}

} // namespace tavlen::test
