#pragma once

#include "Base64.h"
#include "BrowserSnapshot.h"
#include "Png.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace tavlen::test {

// A page of 320x200 CSS px as headless Chromium captured it at device scale 2 (drawn-page.png), with its page
// tree as the extension's page-tree.js gave it: on a light page, a blue card with the white text "Kettle € 49.90",
// a picture (a gradient with a dark disc), a plain blue block with nothing in it, and a yellow block with the text
// "Sold out" coloured like the block. Boxes in CSS px.
struct DrawnPage
{
    static constexpr BrowserCaptureSettings viewport{320, 200, 2, false};
    static constexpr BrowserRect card{10, 10, 180, 60};
    static constexpr BrowserRect cardText{20, 29, 123.4296875, 22};
    static constexpr BrowserRect picture{210, 10, 100, 80};
    static constexpr BrowserRect plainBlock{10, 100, 140, 90};
    static constexpr BrowserRect sameColourBlock{170, 100, 140, 90};
    static constexpr BrowserRect sameColourText{180, 110.5, 58.7109375, 18};

    // The capture as Chromium made it.
    static RgbaImage image()
    {
        std::ifstream file(std::filesystem::path(TAVLEN_SOURCE_DIR) / "tests/support/reading/data/drawn-page.png",
                           std::ios::binary);
        const std::string png{std::istreambuf_iterator<char>(file), {}};
        if (png.empty()) {
            throw std::runtime_error("drawn-page.png is missing");
        }
        return decodePng(png, std::uint64_t{1} << 24);
    }

    // Paints a rectangle of the page (CSS px) in one colour (0xRRGGBBAA), as Chrome leaves a part it has not drawn.
    static void leaveUndrawn(RgbaImage& image, const BrowserRect& rect, std::uint32_t colour = 0xFFFFFFFF)
    {
        const double scale = viewport.deviceScaleFactor;
        const auto from = [](double value, std::uint32_t limit) {
            return static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, static_cast<long>(limit)));
        };
        for (std::uint32_t y = from(rect.y * scale, image.height);
             y < from((rect.y + rect.height) * scale, image.height);
             ++y) {
            for (std::uint32_t x = from(rect.x * scale, image.width);
                 x < from((rect.x + rect.width) * scale, image.width);
                 ++x) {
                std::uint8_t* pixel = &image.pixels[(std::size_t{y} * image.width + x) * 4];
                pixel[0] = static_cast<std::uint8_t>(colour >> 24);
                pixel[1] = static_cast<std::uint8_t>(colour >> 16);
                pixel[2] = static_cast<std::uint8_t>(colour >> 8);
                pixel[3] = static_cast<std::uint8_t>(colour);
            }
        }
    }

    // The snapshot of that image with the page's tree, as the extension sends it.
    static BrowserSnapshot snapshot(const RgbaImage& image, const std::string& snapshotID = "snapshot-1")
    {
        BrowserSnapshot snapshot;
        snapshot.url = "https://shop.test/kettles";
        snapshot.geometry = {viewport.width, viewport.height, 0, 0, 0, 0, 1, 1};
        snapshot.contentRect = {0, 0, viewport.width, viewport.height};
        snapshot.imageWidth = image.width;
        snapshot.imageHeight = image.height;
        snapshot.imageBase64 = base64Encode(encodePng(image));
        snapshot.snapshotID = snapshotID;
        snapshot.capturedAt = "2026-03-01T10:00:00.300Z";
        snapshot.pageTree.snapshotId = snapshotID;
        snapshot.pageTree.startedAt = "2026-03-01T10:00:00.000Z";
        snapshot.pageTree.finishedAt = "2026-03-01T10:00:00.250Z";
        snapshot.pageTree.status = "complete";
        snapshot.pageTree.nodes = {
            node("n0", "document", "document", snapshot.contentRect, {"n1", "n3", "n4", "n5"}),
            node("n1", "element", "generic", card, {"n2"}),
            text("n2", "Kettle € 49.90", 14, cardText),
            node("n3", "element", "img", picture, {}),
            node("n4", "element", "generic", plainBlock, {}),
            node("n5", "element", "generic", sameColourBlock, {"n6"}),
            text("n6", "Sold out", 8, sameColourText),
        };
        snapshot.pageTree.nodes[3].name = "A kettle";
        snapshot.pageTree.nodes[3].nameSource = "attribute";
        return snapshot;
    }

private:
    static BrowserPageTree::Node node(const std::string& id,
                                      const std::string& kind,
                                      const std::string& role,
                                      const BrowserRect& bounds,
                                      std::vector<std::string> children)
    {
        BrowserPageTree::Node node;
        node.id = id;
        node.kind = kind;
        node.frameId = "main";
        node.bounds = bounds;
        node.visibility = {true, true, std::nullopt, "known", "unknown"};
        node.source = "dom";
        node.role = role;
        node.children = std::move(children);
        return node;
    }

    // A text of one line, `length` UTF-16 units long.
    static BrowserPageTree::Node
    text(const std::string& id, const std::string& text, std::int64_t length, const BrowserRect& bounds)
    {
        BrowserPageTree::Node node = DrawnPage::node(id, "text", "", bounds, {});
        node.role.reset();
        node.text = text;
        node.fragments = {{0, length, bounds}};
        return node;
    }
};

} // namespace tavlen::test
