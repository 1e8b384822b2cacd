#include "UndrawnPart.h"

#include "DrawnPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavlen::test {
namespace {

constexpr std::uint32_t white = 0xFFFFFFFF;
constexpr std::uint32_t pageColour = 0xF4F1E8FF;
constexpr std::uint32_t headerColour = 0x1F3A93FF;

// Parts painted over Chromium's capture of the page, in CSS px, and the page tree's extra nodes.
struct Painted
{
    BrowserRect rect;
    std::uint32_t colour = white;
};

BrowserPageTree::Node headerNode()
{
    BrowserPageTree::Node node;
    node.id = "n7";
    node.kind = "element";
    node.frameId = "main";
    node.bounds = BrowserRect{0, 0, 320, 40};
    node.visibility = {true, true, std::nullopt, "known", "unknown"};
    node.source = "dom";
    node.role = "banner";
    return node;
}

TEST(UndrawnPartTest, aPlainPartCountsOnlyWhereItCoversAPictureOrTextTheTreeShows)
{
    struct Row
    {
        const char* name;
        std::vector<Painted> painted;
        std::function<void(BrowserPageTree&)> adjust;
        std::optional<std::string> covers; // none: no alarm
    };

    const std::vector<Row> rows{
        {"the capture as Chromium drew it, its text coloured like its own block included", {}, {}, std::nullopt},
        {"a tile left white over the plain block, where the tree shows nothing",
         {{{22, 100, 128, 90}}},
         {},
         std::nullopt},
        {"a tile left white across the right of the card's text", {{{90, 0, 128, 128}}}, {}, "the text n2"},
        {"a tile left white across the top of the picture and beside it", {{{150, 0, 170, 55}}}, {}, "the picture n3"},
        {"the bottom of the picture left in the page's colour",
         {{{200, 60, 120, 40}, pageColour}},
         {},
         "the picture n3"},
        {"a header drawn over the top of the picture, ending on its own box's edge",
         {{{0, 0, 320, 40}, headerColour}},
         [](BrowserPageTree& tree) {
             tree.nodes[0].children.push_back("n7");
             tree.nodes.push_back(headerNode());
         },
         std::nullopt},
        {"the same header without its box in the tree", {{{0, 0, 320, 40}, headerColour}}, {}, "the picture n3"},
        {"tiles left in the page's colour over the picture's right, the lower one reaching further in",
         {{{270, 0, 50, 40}, pageColour}, {{250, 40, 70, 60}, pageColour}},
         {},
         "the picture n3"},
        {"a tile left in the page's colour over the picture's bottom right corner",
         {{{260, 50, 60, 50}, pageColour}},
         {},
         "the picture n3"},
        {"a box of the page's colour over the picture's corner, ending on its own edges",
         {{{260, 50, 60, 50}, pageColour}},
         [](BrowserPageTree& tree) {
             BrowserPageTree::Node badge = headerNode();
             badge.id = "n8";
             badge.bounds = BrowserRect{260, 50, 60, 50};
             tree.nodes[0].children.push_back("n8");
             tree.nodes.push_back(badge);
         },
         std::nullopt},
        {"the picture fitted into its box, padded alike at top and bottom",
         {{{210, 10, 100, 16}, pageColour}, {{210, 74, 100, 16}, pageColour}},
         {},
         std::nullopt},
        {"a white stripe of the picture's own that does not reach past it", {{{210, 40, 100, 16}}}, {}, std::nullopt},
        {"the picture hidden",
         {{{150, 0, 170, 55}}},
         [](BrowserPageTree& tree) { tree.nodes[3].visibility.cssVisible = false; },
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RgbaImage image = DrawnPage::image();
        for (const Painted& part : row.painted) {
            DrawnPage::leaveUndrawn(image, part.rect, part.colour);
        }
        BrowserSnapshot snapshot = DrawnPage::snapshot(image);
        if (row.adjust) {
            row.adjust(snapshot.pageTree);
        }
        const std::optional<UndrawnPart> part = findUndrawnPart(snapshot);
        EXPECT_EQ(part ? std::optional(part->covers) : std::nullopt, row.covers)
            << (part ? part->describe() : std::string("no undrawn part"));
    }
}

TEST(UndrawnPartTest, describe_namesTheColourSizePlaceAndWhatItCovers)
{
    RgbaImage image = DrawnPage::image();
    DrawnPage::leaveUndrawn(image, {150, 0, 170, 55});
    const std::optional<UndrawnPart> part = findUndrawnPart(DrawnPage::snapshot(image));
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->describe(), "#FFFFFF 200x90 at 420,20 over the picture n3");
}

} // namespace
} // namespace tavlen::test
