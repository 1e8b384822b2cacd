/*
 * Says which colour a test page should show at a CSS point, and compares a capture with that. The
 * colour functions return nothing where the colour is not certain, near edges and under labels,
 * and differencesFromPage() skips those points. It samples a grid, maps each point to an image
 * pixel by the scale, and gathers the wrong ones into runs of rows that it describes as text.
 */
#include "PageGeometry.h"

#include "CapturedPixels.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tavlen::test {

namespace {

// Pixels this close to an edge between two colours may blend them.
constexpr int blend = 2;

bool near(int value, int edge)
{
    return std::abs(value - edge) <= blend;
}

// A positive margin grows the box and a negative one shrinks it. For x 100 and width 50, margin 2
// takes x 98 to 151 and margin -2 takes 102 to 147, as the right and bottom ends are exclusive.
bool inside(const BrowserRect& box, int x, int y, int margin)
{
    return x >= box.x - margin && x < box.x + box.width + margin && y >= box.y - margin &&
           y < box.y + box.height + margin;
}

std::string hex(Colour colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", colour);
    return text;
}

} // namespace

std::optional<Colour> heroColourAt(int x, int y)
{
    const int viewportHeight = 800;
    if (near(y, TestPages::headerHeight) || near(y, viewportHeight)) {
        return std::nullopt;
    }
    if (y < TestPages::headerHeight) {
        return TestPages::headerColour;
    }
    if (y < viewportHeight) {
        return TestPages::heroColour;
    }
    const BrowserRect& image = TestPages::lazyImageBox;
    // The shrunken box is tested first, so the grown box that follows catches only the ring around
    // the edge, where colours may blend.
    if (inside(image, x, y, -blend)) {
        return TestPages::lazyImageColour;
    }
    if (inside(image, x, y, blend)) {
        return std::nullopt;
    }
    return TestPages::pageColour;
}

std::optional<Colour> galleryColourAt(int x, int y)
{
    for (std::size_t i = 0; i < TestPages::galleryPictures; ++i) {
        const BrowserRect box = TestPages::galleryPictureBox(i);
        if (inside(box, x, y, -blend)) {
            return TestPages::wideBandColours[i];
        }
        if (inside(box, x, y, blend)) {
            return std::nullopt;
        }
    }
    return TestPages::pageColour;
}

std::optional<Colour> wideBandsColourAt(int x, int y)
{
    const int band = y / TestPages::bandHeight;
    const int inBand = y % TestPages::bandHeight;
    const int edge = TestPages::wideBandsWidth - TestPages::edgeWidth;
    // The band's label at its top left.
    const bool label = x < 120 && inBand < 45;
    // The band check also keeps the index below within wideBandColours. With the pixels around the
    // edge gone, x > edge is enough to mean the strip.
    if (inBand <= blend || inBand >= TestPages::bandHeight - blend || near(x, edge) || label ||
        band >= static_cast<int>(TestPages::wideBandColours.size())) {
        return std::nullopt;
    }
    return x > edge ? TestPages::edgeColour : TestPages::wideBandColours[static_cast<std::size_t>(band)];
}

std::string
differencesFromPage(const RgbaImage& image, double scale, int cssWidth, int cssHeight, const PageColours& expected)
{
    std::vector<int> columns;
    for (int x = 0; x < cssWidth; x += 8) {
        columns.push_back(x);
    }
    // At width 1280 the steps of eight end at 1272; these add 1271, 1275, 1278 and 1279, so a
    // fault in the last few columns is not stepped over.
    for (const int fromRight : {9, 5, 2, 1}) {
        columns.push_back(cssWidth - fromRight);
    }
    const auto pixel = [&](int css, std::uint32_t size) {
        // Clamped to the last pixel, so that rounding up or a capture smaller than the page does
        // not read beyond the image.
        return std::min(size - 1, static_cast<std::uint32_t>(std::lround(css * scale)));
    };

    struct Run
    {
        int top;
        int bottom;
        int left;
        int right;
        Colour found;
        Colour wanted;
    };

    std::vector<Run> runs;
    constexpr int rowStep = 4;
    for (int y = 0; y < cssHeight; y += rowStep) {
        std::optional<Run> row;
        for (const int x : columns) {
            const std::optional<Colour> wanted = expected(x, y);
            if (!wanted) {
                continue;
            }
            const Colour found = colourAt(image, pixel(x, image.width), pixel(y, image.height));
            if (sameColour(found, *wanted)) {
                continue;
            }
            if (!row) {
                row = Run{y, y, x, x, found, *wanted};
            }
            row->right = x;
        }
        if (!row) {
            continue;
        }
        // Wrong rows join when they follow at the row step with the same span: 100, 104 and 108
        // become 100-108, while 100 and 108 alone stay two runs. Colours aren't compared, so a run
        // reports those of its first row.
        if (!runs.empty() && y - runs.back().bottom <= rowStep && runs.back().left == row->left &&
            runs.back().right == row->right) {
            runs.back().bottom = y;
        } else {
            runs.push_back(*row);
        }
    }

    std::string described;
    for (const Run& run : runs) {
        described += "rows " + std::to_string(run.top) + "-" + std::to_string(run.bottom) + ", x " +
                     std::to_string(run.left) + "-" + std::to_string(run.right) + ": " + hex(run.found) +
                     " where the page shows " + hex(run.wanted) + "\n";
    }
    return described;
}

} // namespace tavlen::test
