#pragma once

#include "LoopbackHttpServer.h"
#include "Png.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavlen::test {

// Shop pages whose product cards come in once the page has loaded, as shop themes and animation libraries bring
// them in, served on 127.0.0.1: a transition started in an animation frame after the load event, an opacity a
// script steps in animation frames over a second, a reveal when the cards come into view (IntersectionObserver),
// and a fade in CSS alone. Each comes in within 1.5 s; at the end every card is one plain colour, whole.
class AnimationFramePages
{
public:
    AnimationFramePages();

    std::string url(const std::string& path) const { return m_server.baseURL() + path; }

    // The pages' paths.
    static std::vector<std::string> paths();

    // Where the cards lie, in CSS px, and their colours (0xRRGGBB) once they are in.
    struct Card
    {
        int left;
        int top;
        int width;
        int height;
        std::uint32_t colour;
    };

    static const std::array<Card, 4> cards;

    // The part of the page a check reads, in CSS px: the price and every card.
    static constexpr int readWidth = 1280;
    static constexpr int readHeight = 320;

    // Each card sampled within its inner part, in an image of the read part at the scale; what is not the card's
    // colour, described, or empty.
    static std::string cardsDiffer(const RgbaImage& readPart);

private:
    LoopbackHttpServer m_server;
};

} // namespace tavlen::test
