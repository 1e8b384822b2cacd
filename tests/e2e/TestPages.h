#pragma once

#include "BrowserRect.h"
#include "LoopbackHttpServer.h"
#include "RawHttpServer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace tavlen::test {

// An opaque colour, 0xRRGGBB.
using Colour = std::uint32_t;

// The pages the end-to-end tests open, served on 127.0.0.1 with a layout fixed in CSS pixels, so a test knows
// where each thing is on the captured page:
// - "/prices.html": a shop's price table; the region below holds the kettle's price "€ 49.90" and, before it
//   in the same cell, prices that are not painted (screen-reader-only, display:none, zero-size, hidden,
//   transparent, inside a closed <details>); the rows around it hold other prices.
// - "/long.html": twelve bands of 1,000 px, one colour each, 12,000 px in all.
// - "/fixed.html": a fixed header over a 3,000 px page with a lazy image far below the fold.
// - "/wide-bands.html": fifteen bands of 1,000 px as wide as a 1,280 px viewport, one colour each, with a strip of
//   the edge colour along their right edge, 15,000 px in all.
// - "/hero.html": a fixed header over a hero one viewport high (100vh) and a 3,000 px page with a lazy image far
//   below the fold.
// - "/gallery.html": twelve lazy pictures of 400x300 px in two columns down a 3,200 px page, each a large image
//   (1,600x1,200) of one colour that Chrome scales down, so each must be loaded and decoded to be drawn.
// - "/sized.html?height=H": one block H px tall (800 without the query), blue fading into near white.
// - "/never.html": a page whose image never arrives, so its load event never comes.
// - "/stalled-lazy.html": the price "€ 49.90" at 1000,8 (200x40) and, far below the fold, a lazy picture whose bytes
//   never arrive ("/stalled.png" of the hanging server), which does not hold the load event back.
// - "/catalogue.html" and "/catalogue-long.html": a shop's catalogue of 1,280 px wide sections of 600 px, each
//   a heading, paragraphs, product cards with photos and prices, and a price table, so its capture compresses
//   as a real page's does; 3,000 and 15,000 px in all.
class TestPages
{
public:
    static constexpr int bandHeight = 1000;
    static constexpr std::array<Colour, 12> bandColours = {0xE6194B,
                                                           0x3CB44B,
                                                           0xFFE119,
                                                           0x4363D8,
                                                           0xF58231,
                                                           0x911EB4,
                                                           0x46F0F0,
                                                           0xF032E6,
                                                           0xBCF60C,
                                                           0xFABEBE,
                                                           0x008080,
                                                           0xE6BEFF};
    static constexpr double kettlePrice = 49.90;
    // The kettle's price cell, a little inside its borders.
    static constexpr BrowserRect kettlePriceRegion{305, 185, 190, 30};

    static constexpr Colour headerColour = 0x1F3A93;
    static constexpr int headerHeight = 80;
    static constexpr Colour pageColour = 0xF4F1E8;
    static constexpr int fixedPageHeight = 3000;
    static constexpr Colour lazyImageColour = 0x2E8B57;
    static constexpr BrowserRect lazyImageBox{100, 2400, 200, 200};

    // The twelve bands' colours and three more.
    static constexpr std::array<Colour, 15> wideBandColours = [] {
        std::array<Colour, 15> colours{};
        std::copy(bandColours.begin(), bandColours.end(), colours.begin());
        colours[12] = 0x9A6324;
        colours[13] = 0x800000;
        colours[14] = 0x000075;
        return colours;
    }();
    static constexpr int wideBandsWidth = 1280;
    static constexpr int edgeWidth = 40;
    static constexpr Colour edgeColour = 0x101010;
    static constexpr Colour heroColour = 0xFFD8B1;

    static constexpr int galleryHeight = 3200;

    // The picture's box on the gallery page; its colour is wideBandColours[index].
    static constexpr BrowserRect galleryPictureBox(std::size_t index)
    {
        return {
            100.0 + 600.0 * static_cast<double>(index % 2), 200.0 + 480.0 * static_cast<double>(index / 2), 400, 300};
    }

    static constexpr std::size_t galleryPictures = 12;

    static constexpr int catalogueWidth = 1280;
    static constexpr int catalogueSectionHeight = 600;
    static constexpr int catalogueHeight = 3000;
    static constexpr int longCatalogueHeight = 15000;

    TestPages();

    // http://127.0.0.1:<port><path>
    std::string url(const std::string& path) const;

    // Where the image that never arrives is asked for: "<base>/slow.png", "<base>/stalled.png".
    std::string hangingURL(const std::string& path) const { return m_hanging.baseURL() + path; }

    // Requests for the image that never arrives.
    std::size_t hangingRequests() const { return m_hanging.requestCount(); }

private:
    RawHttpServer m_hanging;
    LoopbackHttpServer m_server;
};

} // namespace tavlen::test
