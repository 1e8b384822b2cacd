#pragma once

#include "Png.h"
#include "TestPages.h"

#include <functional>
#include <optional>
#include <string>

namespace tavlen::test {

// What a test page shows at a point in CSS pixels; nothing where the colour is not fixed (text, the few pixels
// either side of an edge, which scaling blends).
using PageColours = std::function<std::optional<Colour>(int x, int y)>;

// "/hero.html" at a 1280x800 viewport: the fixed header once at the top, the hero one viewport high, the page
// and the lazy image.
std::optional<Colour> heroColourAt(int x, int y);
// "/gallery.html": the page's colour around the twelve pictures, each of its own colour.
std::optional<Colour> galleryColourAt(int x, int y);
// "/wide-bands.html": fifteen bands with the edge strip at their right.
std::optional<Colour> wideBandsColourAt(int x, int y);

// The capture of a page of cssWidth x cssHeight at the scale compared with what the page shows, densely: every
// fourth row, every eighth column and the rightmost columns. Empty when it is the page; else the wrong rows, in
// runs, with the colour found and the one expected.
std::string
differencesFromPage(const RgbaImage& image, double scale, int cssWidth, int cssHeight, const PageColours& expected);

} // namespace tavlen::test
