/*
 * Builds page-tree JSON and matching screenshots for tests. pageScreenshot paints an image,
 * completes each node through pageNode and puts the nodes into a tree with fixed times and id. The
 * tree then goes as JSON text through BrowserPageTree::decode, and the image as a Base64 PNG, into
 * one BrowserSnapshot, which StepsScreenshot::make turns into the result.
 */
#include "PageEvidenceSupport.h"

#include "Base64.h"
#include "Png.h"

#include <simdjson.h>

#include <fstream>

namespace tavlen::test {

nlohmann::json pageNode(nlohmann::json members)
{
    nlohmann::json node = {
        {"kind", "element"},
        {"frameId", "main"},
        {"source", "dom"},
        {"children", nlohmann::json::array()},
        {"fragments", nlohmann::json::array()},
        {"bounds", nullptr},
        {"visibility",
         {{"rendered", true}, {"cssVisible", true}, {"clip", nullptr}, {"clipping", "known"}, {"occlusion", "none"}}},
    };
    // update() replaces a top-level value whole, so visibility is merged on its own and then
    // erased from members. With {"rendered": false}, cssVisible stays true; without the erase, the
    // last update would leave rendered alone.
    if (members.contains("visibility")) {
        node["visibility"].update(members["visibility"]);
        members.erase("visibility");
    }
    node.update(members);
    return node;
}

std::shared_ptr<const StepsScreenshot>
pageScreenshot(std::uint32_t width, std::uint32_t height, const BrowserRect& contentRect, const nlohmann::json& nodes)
{
    RgbaImage image{width, height, PixelBuffer(std::size_t{width} * height * 4, 0xFF)};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* pixel = &image.pixels[(std::size_t{y} * width + x) * 4];
            // Red and green take the low eight bits of x and y, blue the next four of each; alpha
            // keeps the 0xFF of the fill. The pixel at x 300, y 520 gets 44, 8 and 33. Colours are
            // unique up to 4096 by 4096.
            pixel[0] = static_cast<std::uint8_t>(x);
            pixel[1] = static_cast<std::uint8_t>(y);
            pixel[2] = static_cast<std::uint8_t>((x >> 8) | ((y >> 8) << 4));
        }
    }
    nlohmann::json tree = {{"snapshotId", "snapshot"},
                           {"startedAt", "2026-01-02T03:04:05.000Z"},
                           {"finishedAt", "2026-01-02T03:04:06.000Z"},
                           {"status", "complete"},
                           {"reasons", nlohmann::json::array()},
                           {"nodes", nlohmann::json::array()}};
    for (const auto& node : nodes) {
        tree["nodes"].push_back(pageNode(node));
    }
    BrowserSnapshot snapshot;
    snapshot.url = "https://shop.example/spring";
    snapshot.contentRect = contentRect;
    snapshot.imageWidth = width;
    snapshot.imageHeight = height;
    snapshot.imageBase64 = base64Encode(encodePng(image));
    // The parser owns the parsed document, so it must live until decode has returned.
    simdjson::dom::parser parser;
    const simdjson::padded_string text(tree.dump());
    snapshot.pageTree = BrowserPageTree::decode(parser.parse(text).value()).tree;
    snapshot.snapshotID = "snapshot";
    snapshot.capturedAt = "2026-01-02T03:04:06.000Z";
    return StepsScreenshot::make(snapshot);
}

BrowserRect rectFrom(const nlohmann::json& object)
{
    // at() throws when a member is missing, so an incomplete rectangle does not pass as zeros.
    return {object.at("x").get<double>(),
            object.at("y").get<double>(),
            object.at("width").get<double>(),
            object.at("height").get<double>()};
}

nlohmann::json shopPage()
{
    std::ifstream file(std::string(TAVLEN_READING_TEST_DATA_DIR) + "/evidence-shop-page.json");
    return nlohmann::json::parse(file);
}

} // namespace tavlen::test
