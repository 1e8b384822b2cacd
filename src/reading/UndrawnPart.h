#pragma once

#include "BrowserSnapshot.h"
#include "CapturePixels.h"
#include "CaptureScale.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tavlen {

// A part of a capture that may be one Chrome had not drawn yet: a band of one colour across a picture, a line of text
// or another box that the page tree shows as visible, in image pixels. One capture cannot tell it from a plain part of
// the picture in the page's own colour; a second look at `box` can.
struct UndrawnPart
{
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t colour = 0; // 0xRRGGBBAA
    std::string covers;       // "the picture n12", "the text n40", "the box n6"
    PngRegion box{};          // the whole picture, line or box it lies in (within the pixels judged), in image pixels

    // For the log: "#FFFFFF 400x195 at 100,2600 over the picture n12".
    std::string describe() const;
};

// Names the parts of a capture that look undrawn, judged against its page tree. A part counts only when
// - it is a band of whole rows or columns of one colour across a visible picture or line of text, large enough to
//   matter (an eighth of a picture and at least 8 CSS px; half a line's height, or two heights along the line);
// - the rest of that box is mostly other colours: a line of text coloured like its own background, a plain picture
//   and the plain stretches of a box's own background are drawn that way;
// - where it ends inside the box, it ends along a straight line that is no box's edge in the page tree (the things
//   drawn over a picture, a header say, end on their own boxes' edges), and the pixels past it are mostly others;
// - it reaches past the box at a side (or the image's edge there), as a tile left blank does, unlike a stripe of the
//   picture itself;
// - it is not one of two like bands at opposite sides, the way a picture fitted into its box is padded.
// Or it is a whole picture of one colour that goes on past it on every side, so that nothing shows where the page
// tree has a picture: where Chrome painted only the part of the page its window showed.
// Or it is a block at a picture's side, as far in on each line, that goes on past the picture and is otherwise rare
// in it, and ends inside it along a straight line that is no box's edge: where Chrome drew the tiles of a large
// picture's corner before it had decoded the picture.
// Or, in any other element's box, it is a rectangle of one colour as large as a tile (an eighth of the box and 48 CSS
// px each way) that is otherwise rare in the box, with a side inside the box that is no box's edge: where Chrome left
// a tile of a block's background undrawn, beside the drawn ones and the boxes drawn over it.
// Such a part is only a suspect: a picture's plain part in the page's own colour looks the same. Any thread.
class UndrawnJudge
{
public:
    // The page tree's visible pictures and lines of text, in an image of that size captured at that scale.
    UndrawnJudge(const BrowserPageTree& tree,
                 const CaptureScale& scale,
                 std::uint32_t imageWidth,
                 std::uint32_t imageHeight);
    ~UndrawnJudge();
    UndrawnJudge(UndrawnJudge&&) noexcept;
    UndrawnJudge& operator=(UndrawnJudge&&) noexcept;

    // The regions of the image that judging reads: each picture and line with a pixel around it, in the order in
    // which suspects() looks for them among the planes.
    std::vector<PngRegion> regions() const;

    // The suspect part of each picture and line of text that has one, in the page tree's order; a box whose pixels
    // no plane holds is passed over. Then those of the other boxes, judged on the whole image, or where only some
    // regions were decoded, on their parts in each region past the ones regions() asked for. Throws CancelledError
    // once stop is requested.
    std::vector<UndrawnPart> suspects(const CapturePixels& pixels, std::stop_token stop = {}) const;

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};

// The first suspect part of the snapshot's image captured at that scale, judged against its page tree, or none. An
// image that cannot be read gives none: decoding it for the screenshot refuses it. Any thread.
std::optional<UndrawnPart> findUndrawnPart(const BrowserSnapshot& snapshot, const CaptureScale& scale);

} // namespace tavlen
