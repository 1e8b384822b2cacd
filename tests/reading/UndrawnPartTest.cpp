/*
 * Checks the search for parts of a page capture that the browser left undrawn, and that a page's
 * own plain areas raise no alarm. Each test paints a synthetic page, blanks chosen rectangles, and
 * compares what is suspected with the picture, text or box named in its table. The page comes from
 * DrawnPage, from productShot for a single photograph, or from Bands for coloured blocks. Pixels
 * and page tree are built separately, so the same pixels can be judged with and without a box that
 * explains them. Rectangles are in CSS px and suspects in device pixels, so rounding at fractional
 * scales is part of what is tested.
 */
#include "UndrawnPart.h"

#include "CapturePixels.h"
#include "CaptureScale.h"
#include "DrawnPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavlen::test {
namespace {

// Colours are packed with red in the highest byte and alpha in the lowest.
constexpr std::uint32_t white = 0xFFFFFFFF;
constexpr std::uint32_t pageColour = 0xF4F1E8FF;
constexpr std::uint32_t headerColour = 0x1F3A93FF;

// Parts painted over Chromium's capture of the page, in CSS px, and the page tree's extra nodes.
struct Painted
{
    BrowserRect rect;
    // A row that gives only a rectangle paints it white.
    std::uint32_t colour = white;
};

// The bounds equal the rectangle painted in the header rows. The node is not linked to anything:
// the caller adds its id to a parent's children and the node to the list. It also serves as the
// pattern for another box.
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

// Several rows come in pairs with the same pixels and a different tree, or the same tree and a
// different colour, so that a single fact decides between alarm and none. Keep both rows of a pair
// in step when changing a rectangle.
TEST(UndrawnPartTest, aPlainPartCountsOnlyWhereItCoversAPictureTextOrBoxTheTreeShows)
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
        {"a tile left white over the plain block's background", {{{22, 100, 128, 90}}}, {}, "the box n4"},
        {"a tile left white across the right of the card's text", {{{90, 0, 128, 128}}}, {}, "the text n2"},
        {"a tile left white across the top of the picture and beside it", {{{150, 0, 170, 55}}}, {}, "the picture n3"},
        {"the bottom of the picture left in the page's colour",
         {{{200, 60, 120, 40}, pageColour}},
         {},
         "the picture n3"},
        {"a header drawn over the top of the picture, ending on its own box's edge",
         {{{0, 0, 320, 40}, headerColour}},
         [](BrowserPageTree& tree) {
             // The header's lower edge at 40 now coincides with a box in the tree, which accounts
             // for where the plain colour stops. The row after this one paints the same header
             // without the node and expects an alarm.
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
             // The pixels are those of the row above; only this box, with exactly the painted
             // bounds, turns the alarm off.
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
        {"the whole picture left in the page's colour", {{DrawnPage::picture, pageColour}}, {}, "the picture n3"},
        {"the whole picture drawn plain in a colour of its own",
         {{DrawnPage::picture, headerColour}},
         {},
         std::nullopt},
        {"the whole picture in the page's colour beside a box of another colour that touches it",
         {{DrawnPage::picture, pageColour}, {{200, 10, 10, 80}, headerColour}},
         {},
         std::nullopt},
        {"the picture hidden",
         {{{200, 0, 120, 55}}},
         [](BrowserPageTree& tree) { tree.nodes[3].visibility.cssVisible = false; },
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row starts from a fresh page, and the paint goes on before the snapshot is made
        // from the image.
        RgbaImage image = DrawnPage::image();
        for (const Painted& part : row.painted) {
            DrawnPage::leaveUndrawn(image, part.rect, part.colour);
        }
        BrowserSnapshot snapshot = DrawnPage::snapshot(image);
        // Rows that leave the tree alone hold an empty function, and calling one would throw.
        if (row.adjust) {
            row.adjust(snapshot.pageTree);
        }
        const std::optional<UndrawnPart> part =
            findUndrawnPart(snapshot, CaptureScale(DrawnPage::viewport.deviceScaleFactor));
        // Comparing optionals covers both outcomes at once: a missing alarm and an unwanted one
        // each fail, and the message describes what was found.
        EXPECT_EQ(part ? std::optional(part->covers) : std::nullopt, row.covers)
            << (part ? part->describe() : std::string("no undrawn part"));
    }
}

// The white patch spans 150 to 320 across and 0 to 55 down, but the text reports only what lies on
// the picture: 210 to 310 across and 10 to 55 down. At two device pixels per CSS px that is 200x90
// at 420,20.
TEST(UndrawnPartTest, describe_namesTheColourSizePlaceAndWhatItCovers)
{
    RgbaImage image = DrawnPage::image();
    DrawnPage::leaveUndrawn(image, {150, 0, 170, 55});
    const std::optional<UndrawnPart> part =
        findUndrawnPart(DrawnPage::snapshot(image), CaptureScale(DrawnPage::viewport.deviceScaleFactor));
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->describe(), "#FFFFFF 200x90 at 420,20 over the picture n3");
}

// A white page (400x300 CSS px unless told) at a device scale with one product shot (at odd CSS px, 101,41, 199x199
// unless told): a photograph whose top `plainShare` is white, and where `leftWhite` (CSS px) says, the page's white
// over it. The image is the page's size at the scale, rounded as Chrome rounds it.
BrowserSnapshot productShot(double scale,
                            double plainShare,
                            const std::optional<BrowserRect>& leftWhite = {},
                            const BrowserRect& box = {101, 41, 199, 199},
                            double pageWidth = 400,
                            double pageHeight = 300)
{
    const auto width = static_cast<std::uint32_t>(std::lround(pageWidth * scale));
    const auto height = static_cast<std::uint32_t>(std::lround(pageHeight * scale));
    // All bytes 0xFF make an opaque white page, so a pixel the loop below skips is already right.
    RgbaImage image{width, height, PixelBuffer(std::size_t{width} * height * 4, 0xFF)};
    // Left and top edges belong to the rectangle, right and bottom edges do not, so touching
    // rectangles never share a pixel.
    const auto inside = [](const BrowserRect& rect, double x, double y) {
        return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // A pixel is judged by its centre. At scale 1.25 a left edge of 101 falls at 126.25
            // device pixels; pixel 126 has its centre at 101.2 CSS px and is painted, though the
            // edge cuts through it. Such cut pixels are why the tests compare with the whole
            // pixels inside the box.
            const double cssX = (x + 0.5) / scale;
            const double cssY = (y + 0.5) / scale;
            // A plainShare of 0 leaves nothing plain, as the quotient is not negative inside the
            // box; 0.4 keeps the top 79.6 of 199 CSS px white.
            if (!inside(box, cssX, cssY) || (cssY - box.y) / box.height < plainShare ||
                (leftWhite && inside(*leftWhite, cssX, cssY))) {
                continue;
            }
            std::uint8_t* pixel = &image.pixels[(std::size_t{y} * width + x) * 4];
            // The red, green and blue values stay below 220 and change from pixel to pixel, so the
            // photograph contains neither white nor a plain stretch of its own. Alpha keeps its
            // 0xFF.
            pixel[0] = static_cast<std::uint8_t>(40 + (x * 7 + y * 3) % 180);
            pixel[1] = static_cast<std::uint8_t>(30 + (x * 3 + y * 11) % 170);
            pixel[2] = static_cast<std::uint8_t>(50 + (x * x / 5 + y * 5) % 150);
        }
    }
    BrowserSnapshot snapshot = DrawnPage::snapshot(image);
    snapshot.contentRect = {0, 0, pageWidth, pageHeight};
    // Keeps only the document and the picture. The other nodes describe things this image does not
    // show, and the document's children must be cut down to match.
    snapshot.pageTree.nodes = {snapshot.pageTree.nodes[0], snapshot.pageTree.nodes[3]};
    snapshot.pageTree.nodes[0].children = {"n3"};
    snapshot.pageTree.nodes[0].bounds = snapshot.contentRect;
    snapshot.pageTree.nodes[1].bounds = box;
    return snapshot;
}

// None of the scales puts the box's left edge on a whole device pixel: 101 × 1.25 is 126.25 and
// 101 × 2.625 is 265.125. A mixed row or column at the edge must neither raise an alarm on a full
// photograph nor hide a plain part.
TEST(UndrawnPartTest, aPictureAtOddCssPx_isJudgedOnTheWholePixelsInsideIt_atDeviceScalesOffTheCssGrid)
{
    const BrowserRect box{101, 41, 199, 199};
    for (const double scale : {1.25, 1.5, 1.75, 2.625}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const std::optional<UndrawnPart> whole = findUndrawnPart(productShot(scale, 0), CaptureScale(scale));
        // The streamed text is evaluated only when the expectation fails, and then there is a part
        // to describe.
        EXPECT_EQ(whole, std::nullopt) << whole->describe();

        const std::optional<UndrawnPart> plainTop = findUndrawnPart(productShot(scale, 0.4), CaptureScale(scale));
        ASSERT_TRUE(plainTop.has_value()) << "a plain top is a suspect until a look settles it";
        // The image size is rounded exactly as productShot rounds it; another rounding could clip
        // the region differently.
        const std::optional<PngRegion> inside =
            CaptureScale(scale).pixelsInside(box,
                                             static_cast<std::uint32_t>(std::lround(400 * scale)),
                                             static_cast<std::uint32_t>(std::lround(300 * scale)));
        ASSERT_TRUE(inside.has_value());
        EXPECT_EQ(plainTop->box, *inside);
        EXPECT_EQ(plainTop->y, inside->y);
        EXPECT_EQ(plainTop->width, inside->width);
        // The plain part ends between device rows, so the height may be off by one CSS px plus one
        // device pixel. At 1.25 the white rows inside the box are 52 to 150, which is 99, against
        // 0.4 × 248 = 99.2.
        EXPECT_NEAR(plainTop->height, 0.4 * inside->height, scale + 1);

        // Dividing by the scale keeps the patch 512 by 256 device pixels. At 1.25 that is 409.6 by
        // 204.8 CSS px and spans the shot's full width; at 2.625 it is about 195 by 97.5 and
        // covers only its top left corner.
        const std::optional<UndrawnPart> tile = findUndrawnPart(
            productShot(scale, 0, BrowserRect{0, 0, 256 / scale * 2, 256 / scale}), CaptureScale(scale));
        ASSERT_TRUE(tile.has_value()) << "a tile of 256 device px left white over the shot's top left";
        EXPECT_EQ(tile->covers, "the picture n3");
    }
}

// A coordinate that is scaled by the image's rounded size instead of the device scale drifts
// further the farther it lies from the origin, so the shots sit far right and at the foot, where
// the drift would show.
TEST(UndrawnPartTest, aShotNearTheRightEdgeOrAtTheFoot_isJudgedOnItsWholePixels_whereThePagesPixelsAreNotWhole)
{
    struct Row
    {
        double pageWidth;
        double pageHeight;
        double scale;
    };

    // Chrome's image is the page's size at the scale rounded: 1366 px at 1.25 is 1707.5 device pixels, in 1708.
    const Row rows[] = {{1366, 300, 1.1},
                        {1366, 300, 1.25},
                        {1366, 300, 1.75},
                        {1366, 300, 2.625},
                        {1280, 300, 1.33},
                        {375, 300, 2.625},
                        {1280, 301, 1.5},
                        {1366, 1001, 1.25}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.pageWidth) + "x" + std::to_string(row.pageHeight) + " at scale " +
                     std::to_string(row.scale));
        // Both boxes end 61 CSS px short of the page's right edge. The second also ends on the
        // page's last line, so its lower edge may fall inside the final row of pixels or just past
        // it.
        for (const BrowserRect& box : {BrowserRect{row.pageWidth - 361, 41, 300, 199},
                                       BrowserRect{row.pageWidth - 361, row.pageHeight - 199, 300, 199}}) {
            SCOPED_TRACE("the shot at " + std::to_string(box.x) + "," + std::to_string(box.y));
            // Fixes the row's page, scale and box, so the checks below differ only in what is
            // plain or left white.
            const auto shot = [&](double plainShare, const std::optional<BrowserRect>& leftWhite = {}) {
                return productShot(row.scale, plainShare, leftWhite, box, row.pageWidth, row.pageHeight);
            };
            const std::optional<UndrawnPart> whole = findUndrawnPart(shot(0), CaptureScale(row.scale));
            EXPECT_EQ(whole, std::nullopt) << whole->describe();

            const std::optional<UndrawnPart> plainTop = findUndrawnPart(shot(0.4), CaptureScale(row.scale));
            ASSERT_TRUE(plainTop.has_value()) << "a plain top is a suspect until a look settles it";
            const std::optional<PngRegion> inside = CaptureScale(row.scale).pixelsInside(
                box,
                static_cast<std::uint32_t>(std::lround(row.pageWidth * row.scale)),
                static_cast<std::uint32_t>(std::lround(row.pageHeight * row.scale)));
            ASSERT_TRUE(inside.has_value());
            EXPECT_EQ(plainTop->box, *inside);
            EXPECT_EQ(plainTop->y, inside->y);
            EXPECT_EQ(plainTop->width, inside->width);

            // Blanks the last 60 CSS px of the shot over its full width.
            const std::optional<UndrawnPart> foot = findUndrawnPart(
                shot(0, BrowserRect{box.x, box.y + box.height - 60, box.width, 60}), CaptureScale(row.scale));
            ASSERT_TRUE(foot.has_value()) << "the shot's foot left white";
            // The suspect must reach the last whole row of the box; stopping short would mean the
            // foot was measured at the wrong place.
            EXPECT_EQ(foot->y + foot->height, inside->y + inside->height) << foot->describe();
        }
    }
}

// Three bands of 320x200 CSS px down the page, each a section of its own colour with a strip of the edge colour
// (a box of its own) along its right side, drawn at a device scale, with `leftWhite` (CSS px) blank white and the
// `extra` boxes painted in their colours and added to the tree. Chrome leaves the tiles it has not drawn so, across
// a block's background, which no picture or text is there to show.
struct Bands
{
    static constexpr double width = 320;
    static constexpr double bandHeight = 200;
    static constexpr std::uint32_t colours[3] = {0x2E7D32FF, 0xC62828FF, 0x1565C0FF};
    static constexpr std::uint32_t edgeColour = 0xFFD600FF;

    double scale = 1;
    // Painted into the pixels but never added to the tree, which is what sets a blank apart from
    // an extra box.
    std::vector<BrowserRect> leftWhite;
    // Goes into both the pixels and the tree, so the page has a reason for these colours.
    std::vector<std::pair<BrowserRect, std::uint32_t>> extra;
    // Applies to the extra boxes only; the bands and their strips keep the role of the borrowed
    // node.
    std::string extraRole = "generic";

    // Image and judge both take their size from here and from imageHeight, so they cannot disagree
    // about rounding. At 1.25 the page is 400 by 750 device pixels.
    std::uint32_t imageWidth() const { return static_cast<std::uint32_t>(std::lround(width * scale)); }

    std::uint32_t imageHeight() const { return static_cast<std::uint32_t>(std::lround(3 * bandHeight * scale)); }

    RgbaImage image() const
    {
        RgbaImage image{imageWidth(), imageHeight(), PixelBuffer(std::size_t{imageWidth()} * imageHeight() * 4, 0xFF)};
        // Edges are rounded to whole device pixels, and rectangles that share an edge round it
        // alike, leaving neither gap nor overlap. At 1.25 an edge at 270 falls on 337.5 and
        // becomes 338.
        const auto paint = [&](const BrowserRect& rect, std::uint32_t colour) {
            const auto at = [&](double css, std::uint32_t limit) {
                // std::clamp needs all three arguments to be of one type, and lround returns long.
                // The limit keeps a rectangle that reaches past the page from writing outside the
                // buffer.
                return static_cast<std::uint32_t>(std::clamp(std::lround(css * scale), 0L, static_cast<long>(limit)));
            };
            for (std::uint32_t y = at(rect.y, image.height); y < at(rect.y + rect.height, image.height); ++y) {
                for (std::uint32_t x = at(rect.x, image.width); x < at(rect.x + rect.width, image.width); ++x) {
                    std::uint8_t* pixel = &image.pixels[(std::size_t{y} * image.width + x) * 4];
                    for (int channel = 0; channel < 4; ++channel) {
                        // Channel 0 takes the top byte and channel 3 the lowest: 0x2E7D32FF is
                        // written as 2E, 7D, 32, FF.
                        pixel[channel] = static_cast<std::uint8_t>(colour >> (24 - 8 * channel));
                    }
                }
            }
        };
        // The order of painting matters: bands, then their strips from 304 to 320, then the extra
        // boxes, and the blanks last, so that a blank hides whatever lies under it.
        for (int band = 0; band < 3; ++band) {
            paint({0, band * bandHeight, width, bandHeight}, colours[band]);
            paint({width - 16, band * bandHeight, 16, bandHeight}, edgeColour);
        }
        for (const auto& [rect, colour] : extra) {
            paint(rect, colour);
        }
        for (const BrowserRect& rect : leftWhite) {
            paint(rect, 0xFFFFFFFF);
        }
        return image;
    }

    // What the judge suspects on the whole image.
    std::vector<UndrawnPart> suspects() const
    {
        RgbaImage pixels = image();
        // A single plane covers the whole image, so no block goes unjudged for want of decoded
        // pixels.
        const UndrawnJudge judge(tree(), CaptureScale(scale), imageWidth(), imageHeight());
        return judge.suspects(CapturePixels(
            imageWidth(), imageHeight(), {{PngRegion{0, 0, imageWidth(), imageHeight()}, std::move(pixels)}}));
    }

    // Borrows two nodes of the DrawnPage tree as patterns, for the fields this page does not care
    // about, and replaces their bounds and children. The result lists the document first, then
    // each band followed by its strip, then the extra boxes.
    BrowserPageTree tree() const
    {
        BrowserPageTree tree = DrawnPage::snapshot(DrawnPage::image()).pageTree;
        BrowserPageTree::Node document = tree.nodes[0];
        document.bounds = BrowserRect{0, 0, width, 3 * bandHeight};
        document.children.clear();
        BrowserPageTree::Node element = tree.nodes[1];
        element.children.clear();
        tree.nodes = {document};
        // Appends a node without linking it, so the id must also be put among its parent's
        // children.
        const auto add = [&](const std::string& id, const BrowserRect& box, std::vector<std::string> children) {
            BrowserPageTree::Node node = element;
            node.id = id;
            node.bounds = box;
            node.children = std::move(children);
            tree.nodes.push_back(node);
        };
        for (int band = 0; band < 3; ++band) {
            const std::string id = "s" + std::to_string(band + 1);
            tree.nodes[0].children.push_back(id);
            // Band 2 becomes s2 with the strip s2e as its child; the tests name the bands by these
            // ids.
            add(id, {0, band * bandHeight, width, bandHeight}, {id + "e"});
            add(id + "e", {width - 16, band * bandHeight, 16, bandHeight}, {});
        }
        for (std::size_t i = 0; i < extra.size(); ++i) {
            const std::string id = "x" + std::to_string(i + 1);
            // An extra box hangs from the document, even where it lies over a band.
            tree.nodes[0].children.push_back(id);
            add(id, extra[i].first, {});
            // The node just added is the last one, so only the extra box changes its role.
            tree.nodes.back().role = extraRole;
        }
        return tree;
    }
};

// The second band runs from 200 to 400 down the page, with its strip starting at 304. The patches
// cross the strip, stop at 300 just short of it, or end exactly on it, as 200 + 104 = 304 does.
TEST(UndrawnPartTest, aBlockLeftBlankAcrossItsBackground_isASuspect_atEveryDeviceScale)
{
    struct Row
    {
        const char* name;
        std::vector<BrowserRect> leftWhite;
        std::vector<std::pair<BrowserRect, std::uint32_t>> extra;
        std::optional<std::string> covers; // none: no alarm
    };

    const std::vector<Row> rows{
        {"every band drawn", {}, {}, std::nullopt},
        {"rows left white across the middle of the second band", {{0, 270, 320, 60}}, {}, "the box s2"},
        {"rows left white across the top of the third band", {{0, 400, 320, 70}}, {}, "the box s3"},
        {"a white box of its own across the second band", {}, {{{0, 270, 320, 60}, 0xFFFFFFFF}}, std::nullopt},
        {"a tile left white inside the second band", {{20, 270, 280, 60}}, {}, "the box s2"},
        {"a tile left white beside the second band's edge strip", {{200, 220, 104, 120}}, {}, "the box s2"},
        {"the second band's right half left white up to its edge strip, as rare in it as the band's own colour",
         {{160, 200, 144, 200}},
         {},
         "the box s2"},
    };
    for (const double scale : {1.0, 1.25, 2.0, 2.625}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " at scale " + std::to_string(scale));
            const Bands page{scale, row.leftWhite, row.extra};
            const std::vector<UndrawnPart> found = page.suspects();
            EXPECT_EQ(found.empty() ? std::nullopt : std::optional(found.front().covers), row.covers)
                << (found.empty() ? std::string("no undrawn part") : found.front().describe());
            // In the row with the right half blank, white takes 144 of the 304 CSS px beside the
            // strip and the band's own colour 160. The box's name alone would also pass if the
            // wrong one of the two were suspected.
            if (!found.empty()) {
                EXPECT_EQ(found.front().colour, 0xFFFFFFFFu) << "the part left white is the suspect, not the band's "
                                                                "own colour: "
                                                             << found.front().describe();
            }
        }
    }
}

// A chart drawn in a canvas over the second band: white with the band's red bar in it, no box of the tree between
// them. Its plain parts are its own, as a picture's are; a tile left blank reaching past it is still seen.
TEST(UndrawnPartTest, aPlainPartOfAChartOrFramesPage_isItsOwn_butATileReachingPastItIsNot)
{
    struct Row
    {
        const char* name;
        std::string role;
        std::vector<BrowserRect> leftWhite;
        std::optional<std::string> covers;
    };

    // The chart ends at 300, short of the strip at 304, and its white half covers 20 to 160. In
    // the last row the second patch runs the full width from 340 to 400, past the chart's sides
    // and its lower edge at 380.
    const BrowserRect chart{20, 220, 280, 160};
    const BrowserRect chartsWhite{20, 220, 140, 160};
    const std::vector<Row> rows{
        {"the same drawn in a plain box", "generic", {chartsWhite}, "the box s2"},
        {"a chart in a canvas", "canvas", {chartsWhite}, std::nullopt},
        {"a chart in a picture of its own", "svg", {chartsWhite}, std::nullopt},
        {"a frame's page", "iframe", {chartsWhite}, std::nullopt},
        {"a product shot on white, in a picture", "img", {chartsWhite}, std::nullopt},
        {"a chart in a canvas, a tile left white across it and the band below",
         "canvas",
         {chartsWhite, {0, 340, 320, 60}},
         "the box s2"},
    };
    for (const double scale : {1.0, 2.625}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " at scale " + std::to_string(scale));
            // The chart is painted in the second band's own colour, so its right half cannot be
            // told from the band and only the white half stands out.
            Bands page{scale, row.leftWhite, {{chart, Bands::colours[1]}}};
            // The role is the only thing that changes between the rows sharing one white patch, so
            // it alone decides the outcome.
            page.extraRole = row.role;
            // A picture's own plain parts are the picture rules' to judge: only the boxes' suspects count here.
            std::vector<UndrawnPart> found = page.suspects();
            std::erase_if(found, [](const UndrawnPart& part) { return !part.covers.starts_with("the box "); });
            EXPECT_EQ(found.empty() ? std::nullopt : std::optional(found.front().covers), row.covers)
                << (found.empty() ? std::string("no undrawn part") : found.front().describe());
        }
    }
}

// A scheduled check decodes only the regions its Read steps read, beside the pictures and text judging reads: a
// block is judged where a region shows it.
TEST(UndrawnPartTest, aBlockLeftBlank_isJudgedWithinTheRegionsDecoded_whereOnlySomeAre)
{
    const double scale = 1.25;
    const Bands page{scale, {{0, 270, 320, 60}}, {}};
    const RgbaImage image = page.image();
    const UndrawnJudge judge(page.tree(), CaptureScale(scale), page.imageWidth(), page.imageHeight());
    // Builds a partly decoded capture: the regions the judge asks for, plus the one a step reads.
    // The planes are cut from the full image and keep their place in it, and the capture is still
    // told the full size.
    const auto decoded = [&](const BrowserRect& read) {
        std::vector<CapturePixels::Plane> planes;
        for (const PngRegion& region : judge.regions()) {
            planes.push_back({region, cropImage(image, region.x, region.y, region.width, region.height)});
        }
        // At 1.25 both rectangles read below fall on whole device pixels, 100, 220, 200, 160
        // becoming 125, 275, 250, 200. Rounding outwards here and inwards in the expectation
        // therefore gives the same region.
        const PngRegion region = *CaptureScale(scale).pixelsCovering(read, image.width, image.height);
        planes.push_back({region, cropImage(image, region.x, region.y, region.width, region.height)});
        return CapturePixels(image.width, image.height, std::move(planes));
    };

    // This region shows the second band from 220 to 380, so the blank from 270 to 330 has the
    // band's colour above and below it. The suspect's box is the decoded piece of the band, not
    // the whole band.
    const std::vector<UndrawnPart> inRead = judge.suspects(decoded({100, 220, 200, 160}));
    // Stops the test unless there is exactly one suspect, since the lines after it read the first
    // element.
    ASSERT_EQ(inRead.size(), 1u);
    EXPECT_EQ(inRead.front().covers, "the box s2");
    EXPECT_EQ(inRead.front().box, *CaptureScale(scale).pixelsInside({100, 220, 200, 160}, image.width, image.height));

    // The same blank is on the page, but this region ends at 180, inside the first band, so none
    // of it is among the pixels read for the step.
    const std::vector<UndrawnPart> elsewhere = judge.suspects(decoded({100, 20, 200, 160}));
    // front() is reached only when the expectation fails, and then the list is not empty.
    EXPECT_TRUE(elsewhere.empty()) << elsewhere.front().describe();
}

} // namespace
} // namespace tavlen::test
