/*
 * Generates the HTML and PNG answers of a small test site in memory and registers them by path
 * with a loopback server. The page builders take their main sizes and colours from the constants
 * of TestPages and wrap their rules and markup with page(), so changing a constant moves both the
 * page and what a test expects of it. The constructor does all the generating once; afterwards
 * url() just joins an address. A second server leaves its requests open, for the pages whose
 * picture must not arrive. Words, prices and grain come from fixed starting values, so no
 * randomness enters a capture.
 */
#include "TestPages.h"

#include "Png.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>

namespace tavlen::test {

namespace {

std::string css(Colour colour)
{
    // Room for "#", six digits and the terminator, which is enough for a colour up to 0xFFFFFF.
    // The zero padding matters for dark colours: 0x000075 becomes "#000075", where "#75" would not
    // be a valid colour.
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", colour);
    return text;
}

// Zeroes the browser's default margins, so that a box at 0,0 in a builder's rules lies at 0,0 of
// the page. `style` comes after these base rules and can override them. All three strings are
// inserted unescaped, so they must already be valid markup or CSS.
std::string page(const std::string& title, const std::string& style, const std::string& body)
{
    return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + title +
           "</title><style>html,body{margin:0;padding:0;font:16px/1.2 sans-serif}" + style + "</style></head><body>" +
           body + "</body></html>";
}

// Rows of 40 px from y = 100, columns of 300 and 200 px: the kettle's price cell is x 300-500, y 180-220.
std::string pricesPage()
{
    // The heading is positioned absolutely and takes no room, so the table's top alone decides the
    // rows: the header at 100-140, the toaster at 140-180, then the kettle from 180. border-box
    // keeps the padding inside the fixed widths and heights.
    const std::string style =
        "h1{position:absolute;top:20px;left:20px;margin:0;font-size:28px}"
        "table{position:absolute;top:100px;left:0;border-collapse:collapse;table-layout:fixed}"
        "th,td{height:40px;padding:0 10px;box-sizing:border-box;border:0;text-align:left;white-space:nowrap}"
        "th:first-child,td:first-child{width:300px}th:last-child,td:last-child{width:200px}"
        ".sr{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0);white-space:nowrap}";
    // The unpainted prices are out of the flow, not displayed or of zero width, so the painted "€
    // 49.90" still starts at the cell's left padding, x = 310.
    const std::string body = "<h1>Kitchen prices 台所 🫖</h1>"
                             "<table><thead><tr><th>Product</th><th>Price</th></tr></thead><tbody>"
                             "<tr><td>Toaster</td><td>€ 12.00</td></tr>"
                             "<tr><td>Kettle</td><td>"
                             // In the price's cell, before it, prices that are not painted.
                             "<span class=\"sr\">Was € 79.00, now </span>"
                             "<span style=\"display:none\">€ 11.00</span>"
                             "<span style=\"display:inline-block;width:0;height:0;overflow:hidden\">€ 22.00</span>"
                             "<span style=\"position:absolute;visibility:hidden\">€ 33.00</span>"
                             "<span style=\"position:absolute;opacity:0\">€ 34.00</span>"
                             "<details style=\"position:absolute\"><summary style=\"list-style:none\"></summary>"
                             "€ 44.00</details>"
                             "€ 49.90</td></tr>"
                             "<tr><td>Blender</td><td>€ 89.50</td></tr>"
                             "</tbody></table>";
    return page("Kitchen prices", style, body);
}

// Band i starts at y = i * 1,000, so "Band 3" (i = 2) covers 2,000 to 3,000. The paragraph's zero
// margin is needed: a default top margin would collapse through the section and push the bands
// apart.
std::string longPage()
{
    std::string bands;
    for (std::size_t i = 0; i < TestPages::bandColours.size(); ++i) {
        bands += "<section style=\"height:" + std::to_string(TestPages::bandHeight) +
                 "px;background:" + css(TestPages::bandColours[i]) + "\"><p style=\"margin:0;padding:8px\">Band " +
                 std::to_string(i + 1) + "</p></section>";
    }
    return page("Twelve bands", "", bands);
}

// The style of a page of the fixed-header height with a fixed header and the lazy image; `more` adds rules.
std::string fixedHeaderStyle(const std::string& more)
{
    // Drops any fraction, so the boxes given here should be in whole pixels.
    const auto px = [](double value) { return std::to_string(static_cast<int>(value)) + "px"; };
    const BrowserRect& image = TestPages::lazyImageBox;
    // The header is fixed to the viewport while the image is placed on the page, at y 2,400 to
    // 2,600 of 3,000, and moves away when the page scrolls. The image's size is set here, so the
    // layout does not shift when its bytes arrive. `more` goes last and so wins over an earlier
    // rule of equal weight.
    return "body{height:" + std::to_string(TestPages::fixedPageHeight) + "px;background:" + css(TestPages::pageColour) +
           "}header{position:fixed;top:0;left:0;right:0;height:" + std::to_string(TestPages::headerHeight) +
           "px;background:" + css(TestPages::headerColour) + ";color:white}img{position:absolute;left:" + px(image.x) +
           ";top:" + px(image.y) + ";width:" + px(image.width) + ";height:" + px(image.height) + "}" + more;
}

const char* const lazyImageMarkup = "<img loading=\"lazy\" src=\"/lazy.png\" alt=\"A green square\">";

std::string fixedPage()
{
    // A fixed header takes no space in the flow; the 100 px of padding brings the text out from
    // under its 80 px.
    return page("Fixed header",
                fixedHeaderStyle(""),
                "<header><p style=\"margin:0;padding:20px\">Fixed header</p></header>"
                "<main><p style=\"margin:0;padding-top:100px\">Scroll down for the picture.</p>" +
                    std::string(lazyImageMarkup) + "</main>");
}

// Each section is the positioning parent of its own empty div, which is stretched from top to
// bottom at the right edge. With the present widths the strip covers x 1,240 to 1,280, so a
// capture cut short on the right lacks it.
std::string wideBandsPage()
{
    std::string bands;
    for (std::size_t i = 0; i < TestPages::wideBandColours.size(); ++i) {
        bands += "<section style=\"background:" + css(TestPages::wideBandColours[i]) + "\"><p>Band " +
                 std::to_string(i + 1) + "</p><div></div></section>";
    }
    const std::string style = "body{width:" + std::to_string(TestPages::wideBandsWidth) +
                              "px}section{position:relative;height:" + std::to_string(TestPages::bandHeight) +
                              "px}p{margin:0;padding:8px}div{position:absolute;top:0;right:0;bottom:0;width:" +
                              std::to_string(TestPages::edgeWidth) + "px;background:" + css(TestPages::edgeColour) +
                              "}";
    return page("Fifteen wide bands", style, bands);
}

// The hero starts at y = 0, with its first 80 px under the fixed header. Its height follows the
// viewport: 800 px in a viewport 800 px high, and more if the viewport is made taller, which moves
// its lower edge.
std::string heroPage()
{
    return page("Hero",
                fixedHeaderStyle(".hero{height:100vh;background:" + css(TestPages::heroColour) + "}"),
                "<header></header><div class=\"hero\"></div>" + std::string(lazyImageMarkup));
}

std::string lazyImage()
{
    // The same size as lazyImageBox, so the picture is drawn without scaling at scale 1; keep the
    // two in step.
    RgbaImage image;
    image.width = 200;
    image.height = 200;
    image.pixels = PixelBuffer::uninitialised(200 * 200 * 4);
    for (std::size_t at = 0; at < image.pixels.size(); at += 4) {
        // The narrowing cast keeps the lowest byte after each shift: 0x2E8B57 gives 0x2E, then
        // 0x2E8B cut to 0x8B, then 0x57. The loop writes all four bytes of a pixel, so the buffer
        // needs no initial values.
        image.pixels[at] = static_cast<std::uint8_t>(TestPages::lazyImageColour >> 16);
        image.pixels[at + 1] = static_cast<std::uint8_t>(TestPages::lazyImageColour >> 8);
        image.pixels[at + 2] = static_cast<std::uint8_t>(TestPages::lazyImageColour);
        image.pixels[at + 3] = 0xFF;
    }
    return encodePng(image);
}

// A picture of one colour, four times as large as its box on the gallery page.
std::string galleryPicture(Colour colour)
{
    constexpr std::uint32_t width = 1600;
    constexpr std::uint32_t height = 1200;
    RgbaImage image{width, height, PixelBuffer::uninitialised(std::size_t{width} * height * 4)};
    for (std::size_t at = 0; at < image.pixels.size(); at += 4) {
        image.pixels[at] = static_cast<std::uint8_t>(colour >> 16);
        image.pixels[at + 1] = static_cast<std::uint8_t>(colour >> 8);
        image.pixels[at + 2] = static_cast<std::uint8_t>(colour);
        image.pixels[at + 3] = 0xFF;
    }
    return encodePng(image);
}

// Places picture i with galleryPictureBox(i), the function tests can call too: picture 3 is at
// 700,680, and the last, 11, ends at y = 2,900, inside the page's 3,200. Inline sizes keep the
// boxes in place before the lazy pictures load.
std::string galleryPage()
{
    const auto px = [](double value) { return std::to_string(static_cast<int>(value)) + "px"; };
    std::string pictures;
    for (std::size_t i = 0; i < TestPages::galleryPictures; ++i) {
        const BrowserRect box = TestPages::galleryPictureBox(i);
        pictures += "<img loading=\"lazy\" src=\"/gallery-" + std::to_string(i) + ".png\" alt=\"Picture " +
                    std::to_string(i + 1) + "\" style=\"left:" + px(box.x) + ";top:" + px(box.y) +
                    ";width:" + px(box.width) + ";height:" + px(box.height) + "\">";
    }
    return page("Gallery",
                "body{position:relative;width:1280px;height:" + std::to_string(TestPages::galleryHeight) +
                    "px;background:" + css(TestPages::pageColour) + "}img{position:absolute;display:block}",
                pictures);
}

// A photo-like picture: a diagonal gradient between two colours with a disc and a little grain, different for
// each seed.
std::string photo(int seed)
{
    constexpr int width = 240;
    constexpr int height = 140;
    RgbaImage image{width, height, PixelBuffer::uninitialised(std::size_t{width} * height * 4)};
    std::uint32_t grain = 2166136261u + static_cast<std::uint32_t>(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps by definition, so a seed gives the same grain on each run.
            grain = grain * 1664525u + 1013904223u;
            // The top four bits, 0 to 15, shifted to -8 to 7.
            const int noise = static_cast<int>(grain >> 28) - 8;
            // The disc has a radius of 40 and its centre moves left with the seed: x = 150 for
            // seed 0, x = 90 for seed 3.
            const int dx = x - 150 + seed * 20;
            const int dy = y - 70;
            const bool disc = dx * dx + dy * dy < 40 * 40;
            // Runs from 0 at the top left to 253 at the bottom right (378 * 255 / 380), so the end
            // colour is nearly reached.
            const int t = (x + y) * 255 / (width + height);
            const auto channel = [&](int from, int to) {
                // Inside the disc the start colour is inverted and the gradient left out; grain is
                // added to both. Seeds 0 to 3 stay within a byte, but a larger one may not: seed 5
                // starts red at 290, which would wrap without the clamp.
                const int value = (disc ? 255 - from : from + (to - from) * t / 255) + noise;
                return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
            };
            std::uint8_t* pixel = &image.pixels[(std::size_t(y) * width + std::size_t(x)) * 4];
            pixel[0] = channel(40 + seed * 50, 230);
            pixel[1] = channel(90, 60 + seed * 40);
            pixel[2] = channel(200, 30);
            pixel[3] = 0xFF;
        }
    }
    return encodePng(image);
}

// Bounds both the picture numbers drawn for the cards and the pictures the constructor serves, so
// a card does not ask for one that is not there.
constexpr int photoCount = 4;

// Sections of a shop's catalogue filling `height` px, with words and prices drawn from a fixed sequence.
std::string cataloguePage(int height)
{
    static const char* const words[] = {
        "kettle",  "steel",  "handle",   "warm",   "pour",    "quiet", "brushed", "copper", "lid",     "base",
        "filter",  "litre",  "boil",     "cord",   "switch",  "light", "glass",   "matte",  "spout",   "grip",
        "compact", "family", "everyday", "stable", "durable", "clean", "simple",  "fast",   "gentle",  "classic",
        "modern",  "bright", "kitchen",  "table",  "morning", "tea",   "coffee",  "water",  "premium", "value"};
    // Local to the call, so a page's content does not depend on which catalogue was built before
    // it.
    std::uint32_t state = 12345;
    const auto next = [&state](std::uint32_t bound) {
        state = state * 1103515245u + 12345u;
        // Drops the low eight bits, which repeat with short periods in a generator of this kind.
        // The result is 0 to bound - 1; bound must not be zero.
        return (state >> 8) % bound;
    };
    const auto sentence = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += (i ? " " : "") + std::string(words[next(std::size(words))]);
        }
        return text + ".";
    };
    // From 5.10 to 199.99. Starting the cents at 10 gives two digits without padding.
    const auto price = [&] { return std::to_string(5 + next(195)) + "." + std::to_string(10 + next(90)); };
    // A fixed height with border-box and hidden overflow keeps a section at exactly 600 px
    // whatever its words: text that runs long is clipped instead of moving the sections below.
    const std::string style =
        "body{width:" + std::to_string(TestPages::catalogueWidth) +
        "px;background:#FFFFFF;color:#222}"
        "section{height:" +
        std::to_string(TestPages::catalogueSectionHeight) +
        "px;overflow:hidden;box-sizing:border-box;padding:16px 32px;border-top:1px solid #DDD}"
        "section:nth-child(even){background:#F6F7FB}h2{margin:0 0 8px;font-size:24px;color:#1F3A93}"
        "p{margin:0 0 8px;font-size:14px;line-height:1.4}.cards{display:flex;gap:16px;margin:8px 0}"
        ".card{width:280px;border:1px solid #CCC;border-radius:8px;padding:8px;background:#FFF}"
        ".card img{display:block;width:240px;height:140px}.price{font-weight:bold;color:#B00020;font-size:18px}"
        "table{border-collapse:collapse;font-size:13px}td{border:1px solid #DDD;padding:2px 12px}";
    std::string body;
    // Adds whole sections until the height is reached: 3,000 gives five, 15,000 gives 25. A height
    // that is no multiple of 600 is rounded up, so 3,100 would give a page of 3,600.
    for (int section = 0; section * TestPages::catalogueSectionHeight < height; ++section) {
        body += "<section><h2>Aisle " + std::to_string(section + 1) + ": " + words[next(std::size(words))] +
                "</h2><p>" + sentence(40) + " " + sentence(30) + "</p><div class=\"cards\">";
        for (int card = 0; card < 4; ++card) {
            body += "<div class=\"card\"><img src=\"/photo-" + std::to_string(next(photoCount)) +
                    ".png\" alt=\"\"><div>" + sentence(3) + "</div><div class=\"price\">€ " + price() + "</div></div>";
        }
        body += "</div><table>";
        for (int row = 0; row < 3; ++row) {
            body += "<tr><td>" + sentence(4) + "</td><td>€ " + price() + "</td><td>" + sentence(6) + "</td></tr>";
        }
        body += "</table></section>";
    }
    return page("Catalogue", style, body);
}

} // namespace

// Builds and encodes everything up front, so a request during a test does not wait for a picture
// to be generated. m_hanging is declared before m_server and is therefore already constructed when
// its address is written into the pages.
TestPages::TestPages()
{
    // The image's request is read and then never answered, until the browser gives up the connection.
    m_hanging.play({RawHttpServer::hold()});
    const std::map<std::string, ScriptedAnswer> answers = {
        {"/prices.html", {200, pricesPage(), "text/html; charset=utf-8", {}}},
        {"/long.html", {200, longPage(), "text/html; charset=utf-8", {}}},
        {"/fixed.html", {200, fixedPage(), "text/html; charset=utf-8", {}}},
        {"/wide-bands.html", {200, wideBandsPage(), "text/html; charset=utf-8", {}}},
        {"/hero.html", {200, heroPage(), "text/html; charset=utf-8", {}}},
        {"/lazy.png", {200, lazyImage(), "image/png", {}}},
        {"/gallery.html", {200, galleryPage(), "text/html; charset=utf-8", {}}},
        {"/catalogue.html", {200, cataloguePage(catalogueHeight), "text/html; charset=utf-8", {}}},
        {"/catalogue-long.html", {200, cataloguePage(longCatalogueHeight), "text/html; charset=utf-8", {}}},
        {"/sized.html",
         {200,
          page("Sized",
               "#block{height:800px;background:linear-gradient(#3a6ea5,#f4f4f4)}",
               "<div id=\"block\"></div><script>const height = new URLSearchParams(location.search).get('height');"
               "if (height) { document.getElementById('block').style.height = height + 'px'; }</script>"),
          "text/html; charset=utf-8",
          {}}},
        {"/never.html",
         {200,
          page("Never loads",
               "",
               "<p>This page waits for its picture forever.</p><img src=\"" + m_hanging.baseURL() + "/slow.png\">"),
          "text/html; charset=utf-8",
          {}}},
        {"/stalled-lazy.html",
         {200,
          page("Stalled picture",
               ".price{position:absolute;left:1000px;top:8px;width:200px;height:40px;font-size:24px}",
               "<div class=\"price\">€ 49.90</div><div style=\"height:3000px\"></div><img loading=\"lazy\" "
               "width=\"400\" height=\"300\" src=\"" +
                   m_hanging.baseURL() + "/stalled.png\">"),
          "text/html; charset=utf-8",
          {}}},
    };
    for (const auto& [path, answer] : answers) {
        m_server.respond(path, answer);
    }
    // Picture i takes the colour at i, so galleryPictures may not exceed the 15 entries of
    // wideBandColours.
    for (std::size_t i = 0; i < galleryPictures; ++i) {
        m_server.respond("/gallery-" + std::to_string(i) + ".png",
                         {200, galleryPicture(wideBandColours[i]), "image/png", {}});
    }
    for (int i = 0; i < photoCount; ++i) {
        m_server.respond("/photo-" + std::to_string(i) + ".png", {200, photo(i), "image/png", {}});
    }
}

// `path` must begin with a slash and may carry a query, as "/sized.html?height=500" does. It is
// not checked against the registered paths.
std::string TestPages::url(const std::string& path) const
{
    return m_server.baseURL() + path;
}

} // namespace tavlen::test
