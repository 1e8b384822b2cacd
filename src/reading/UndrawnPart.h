#pragma once

#include "BrowserSnapshot.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tavlen {

// A part of a capture that Chrome had not drawn yet: a band of one colour across a picture or a line of text that
// the page tree shows as visible, in image pixels.
struct UndrawnPart
{
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t colour = 0; // 0xRRGGBBAA
    std::string covers;       // "the picture n12", "the text n40"

    // For the log: "#FFFFFF 400x195 at 100,2600 over the picture n12".
    std::string describe() const;
};

// The first undrawn part of the snapshot's image, judged against its page tree, or none. A part counts only when
// - it is a band of whole rows or columns of one colour across a visible picture or line of text, large enough to
//   matter (an eighth of a picture and at least 8 CSS px; half a line's height, or two heights along the line);
// - the rest of that box is mostly other colours: a line of text coloured like its own background, a plain picture
//   and the plain stretches of a box's own background are drawn that way;
// - where it ends inside the box, it ends along a straight line that is no box's edge in the page tree (the things
//   drawn over a picture, a header say, end on their own boxes' edges), and the pixels past it are mostly others;
// - it reaches past the box at a side (or the image's edge there), as a tile left blank does, unlike a stripe of the
//   picture itself;
// - it is not one of two like bands at opposite sides, the way a picture fitted into its box is padded.
// An image that cannot be read gives none: decoding it for the screenshot refuses it. Any thread.
std::optional<UndrawnPart> findUndrawnPart(const BrowserSnapshot& snapshot);

} // namespace tavlen
