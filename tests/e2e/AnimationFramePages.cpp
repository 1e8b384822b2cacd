/*
 * Builds four pages that show the same coloured cards but bring them in by different means, and
 * checks an image of the result. The constructor joins the shared style, each page's own style and
 * its script, and hands the pages to the loopback server. The cards table ties both halves
 * together: cardsHtml places and colours the cards from it, and cardsDiffer samples an image at
 * the same places for the same colours.
 */
#include "AnimationFramePages.h"

#include "CapturedPixels.h"

#include <sstream>

namespace tavlen::test {
namespace {

// Leaves the style element open; page() adds its own rules and then closes it.
const char* const pageStart = R"(<!doctype html><html><head><meta charset="utf-8"><style>
body { margin: 0; background: #fff; font: 16px/1.4 sans-serif; color: #222; }
.price { position: absolute; left: 40px; top: 16px; font-size: 24px; }
.card { position: absolute; top: 80px; width: 260px; height: 200px; }
)";

std::string cardsHtml()
{
    std::string html = "<div class=\"price\">€ 49.90</div>";
    for (const AnimationFramePages::Card& card : AnimationFramePages::cards) {
        std::ostringstream style;
        // The left offset must be written before std::hex, which would otherwise turn 340 into
        // 154. The colour is not padded with zeros, so it needs a first digit other than 0 to come
        // out as six digits.
        style << "left:" << card.left << "px; background:#" << std::hex << card.colour;
        html += "<div class=\"card\" style=\"" + style.str() + "\"></div>";
    }
    return html;
}

// A page of the cards: its own style for them and its script, if any.
std::string page(const std::string& style, const std::string& script = {})
{
    return std::string(pageStart) + style + "</style></head><body>" + cardsHtml() +
           (script.empty() ? "" : "<script>" + script + "</script>") + "</body></html>";
}

} // namespace

// Only left and colour reach the markup. Top, width and height repeat the .card rule in pageStart,
// so change both together. The cards must also stay inside the read part: the last ends at 1200 of
// 1280 px across and 280 of 320 px down.
const std::array<AnimationFramePages::Card, 4> AnimationFramePages::cards{{
    {40, 80, 260, 200, 0xC0392B},
    {340, 80, 260, 200, 0x2E86C1},
    {640, 80, 260, 200, 0x27AE60},
    {940, 80, 260, 200, 0x8E44AD},
}};

AnimationFramePages::AnimationFramePages()
{
    const std::string fadeIn = ".card { opacity: 0; transition: opacity 1.5s; } .card.in { opacity: 1; }";
    const std::string addIn = "for (const card of document.querySelectorAll(\".card\")) card.classList.add(\"in\");";
    // The stepping script sets the opacity from elapsed time, not from a count of frames: 250 ms
    // after its first frame it is 0.25, and at 1 it asks for no more frames.
    const std::vector<std::pair<std::string, std::string>> pages{
        // Shop themes fade their cards in once the page has loaded, starting in the next animation frame.
        {"/frame-fade.html",
         page(fadeIn, "addEventListener(\"load\", () => requestAnimationFrame(() => { " + addIn + " }));")},
        // An animation library steps the opacity in animation frames over a second.
        {"/frame-steps.html",
         page(".card { opacity: 0; }",
              "addEventListener(\"load\", () => { let first = null; const step = (now) => { if (first === null) "
              "first = now; const done = Math.min(1, (now - first) / 1000); for (const card of "
              "document.querySelectorAll(\".card\")) card.style.opacity = done; if (done < 1) "
              "requestAnimationFrame(step); }; requestAnimationFrame(step); });")},
        // The cards are revealed as they come into view.
        {"/reveal.html",
         page(fadeIn,
              "const seen = new IntersectionObserver((entries) => { for (const entry of entries) if "
              "(entry.isIntersecting) { entry.target.classList.add(\"in\"); seen.unobserve(entry.target); } }); "
              "for (const card of document.querySelectorAll(\".card\")) seen.observe(card);")},
        // The same fade in CSS alone.
        {"/css-fade.html",
         page("@keyframes fade { from { opacity: 0; } to { opacity: 1; } } .card { animation: fade 1.5s both; }")},
    };
    for (const auto& [path, html] : pages) {
        m_server.respond(path, {200, html, "text/html; charset=utf-8", {}});
    }
}

std::vector<std::string> AnimationFramePages::paths()
{
    // Repeats the paths registered in the constructor; a page added there is visited by callers of
    // paths() only if it is added here too.
    return {"/frame-fade.html", "/frame-steps.html", "/reveal.html", "/css-fade.html"};
}

std::string AnimationFramePages::cardsDiffer(const RgbaImage& readPart)
{
    // The scale comes from the image's own size: 2560 px across for 1280 CSS px gives 2.
    const double scaleX = static_cast<double>(readPart.width) / readWidth;
    const double scaleY = static_cast<double>(readPart.height) / readHeight;
    std::ostringstream differences;
    for (std::size_t index = 0; index < cards.size(); ++index) {
        const Card& card = cards[index];
        int wrong = 0;
        Colour first = 0;
        // A grid over the card's inner part, clear of its edges' smoothing.
        for (int row = 1; row <= 5; ++row) {
            for (int column = 1; column <= 5; ++column) {
                // Columns 1 to 5 fall between about 23% and 77% of the card's width. For the first
                // card, column 1 is at 40 + 260 * 0.2333, about 100.67 CSS px, which is pixel 201
                // at scale 2.
                const double x = card.left + card.width * (0.1 + 0.8 * column / 6);
                const double y = card.top + card.height * (0.1 + 0.8 * row / 6);
                const Colour actual =
                    colourAt(readPart, static_cast<std::uint32_t>(x * scaleX), static_cast<std::uint32_t>(y * scaleY));
                if (!sameColour(actual, card.colour)) {
                    // Keeps the first wrong colour met, row by row, as the sample for the message.
                    first = wrong == 0 ? actual : first;
                    ++wrong;
                }
            }
        }
        if (wrong > 0) {
            // The counts are written before std::hex, and std::dec restores the stream so that the
            // next card's counts are decimal again.
            differences << "card " << (index + 1) << ": " << wrong << " of 25 points are not 0x" << std::hex
                        << card.colour << " (one is 0x" << first << ")" << std::dec << "\n";
        }
    }
    return differences.str();
}

} // namespace tavlen::test
