#pragma once

#include "Png.h"

#include <string>
#include <vector>

namespace tavlen::test {

// An animated GIF of the frames (all of one size), each shown for `delay` hundredths of a second, looping for ever.
// Colours are taken to the 216 of the six-level cube, white and black among them; alpha is ignored.
std::string encodeAnimatedGif(const std::vector<RgbaImage>& frames, int delay);

} // namespace tavlen::test
