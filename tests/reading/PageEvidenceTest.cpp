/*
 * Checks how a screenshot and a region of it become the evidence for one reading: a PNG crop and a
 * compact JSON list of the page nodes that lie in it. Regions and crops are in image pixels, while
 * node bounds are in page units and are scaled by the image's size over the content rectangle's.
 * The tests follow that path from clamping and widening the region, through choosing and placing
 * the nodes, to the byte budget of the list. Regions and coordinates that cannot be used must end
 * in a ReadingFailure with a fixed sentence.
 */
#include "Base64.h"
#include "BoundedWait.h"
#include "MainBundle.h"
#include "PageEvidenceProjection.h"
#include "PageEvidenceSupport.h"
#include "Png.h"
#include "PreparedPageEvidence.h"
#include "ProviderText.h"
#include "ReadingFailure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace tavlen {
namespace {

using test::pageScreenshot;
using test::rectFrom;

// Returns the sentence of the ReadingFailure that the action throws, or a marker that no expected
// sentence equals. An exception of another type is not caught here and fails the test that called
// it.
std::string failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ReadingFailure& failure) {
        return failure.message();
    }
    return "(no failure)";
}

class PageEvidenceTest : public testing::Test
{
protected:
    // The override outlives a single test, so TearDown has to clear it again.
    void SetUp() override { overrideMainBundleDirectory(std::filesystem::path(TAVLEN_BUNDLE_DIR)); }

    void TearDown() override { overrideMainBundleDirectory(std::nullopt); }
};

TEST_F(PageEvidenceTest, aShopPageGivesTheRecordsOfItsRegionInDocumentOrder)
{
    const nlohmann::json page = test::shopPage();
    const auto screenshot =
        pageScreenshot(page["image"]["width"], page["image"]["height"], rectFrom(page["contentRect"]), page["nodes"]);
    const PreparedPageEvidence evidence = PreparedPageEvidence::make(*screenshot, rectFrom(page["region"]));

    // Compared as parsed JSON, which ignores key order and spacing. The two checks after it pin
    // the written bytes: rfind with position 0 can match only at the very start, so it works as a
    // prefix test.
    EXPECT_EQ(nlohmann::json::parse(evidence.treeJSON), page["expected"]);
    // Keys sorted, compact, slashes and non-ASCII written as they are.
    EXPECT_EQ(evidence.treeJSON.rfind(R"({"nodes":[{"bounds":{"height":20,"width":160,"x":20,"y":10},"role":"heading",)"
                                      R"("structure":{"level":1},"text":"Spring / sale"},)",
                                      0),
              0u);
    EXPECT_NE(evidence.treeJSON.find(R"("text":"€ 19,99")"), std::string::npos);

    // The crop widened to whole pixels: (100, 50) to (500, 250), cut from the screenshot's own pixels.
    const RgbaImage crop = decodePng(evidence.png, 1'000'000);
    // These sizes are asserted first, so a crop of the wrong size ends the test before its pixels
    // are compared.
    ASSERT_EQ(crop.width, 400u);
    ASSERT_EQ(crop.height, 200u);
    EXPECT_EQ(crop.pixels, cropImage(screenshot->image(), 100, 50, 400, 200).pixels);
}

TEST_F(PageEvidenceTest, prepareGivesTheSameEvidenceFromAnotherThreadAndPassesFailuresOn)
{
    const nlohmann::json page = test::shopPage();
    const auto screenshot =
        pageScreenshot(page["image"]["width"], page["image"]["height"], rectFrom(page["contentRect"]), page["nodes"]);
    const BrowserRect region = rectFrom(page["region"]);
    const PreparedPageEvidence direct = PreparedPageEvidence::make(*screenshot, region);
    // The wait returns the result of the prepared work or rethrows its failure, so the same call
    // serves the success here and the refusal below.
    const PreparedPageEvidence prepared = test::waitBounded(PreparedPageEvidence::prepare(screenshot, region));
    EXPECT_EQ(prepared.treeJSON, direct.treeJSON);
    EXPECT_EQ(prepared.png, direct.png);

    const std::string outside(provider_text::regionOutsideScreenshot);
    EXPECT_EQ(failureOf([&] {
                  test::waitBounded(PreparedPageEvidence::prepare(screenshot, {2000, 0, 10, 10}));
              }),
              outside);
}

TEST_F(PageEvidenceTest, theCropIsTheRegionClampedToTheImageAndWidenedToWholePixels)
{
    // The image and the content rectangle have the same size, so one page unit is one pixel in
    // this test.
    const auto screenshot = pageScreenshot(40, 30, {0, 0, 40, 30}, nlohmann::json::array());
    const double nan = std::nan("");
    const double infinity = std::numeric_limits<double>::infinity();

    struct Row
    {
        const char* name;
        BrowserRect region;
        std::optional<BrowserRect> crop; // nothing: the outside-the-screenshot failure
    };

    // The first region runs from 10.4 to 20.6 across and 5 to 8.5 down, which widens to 10 to 21
    // and 5 to 9. The one at the top left is clamped first, to 0 to 4.5 across, then widened to 5
    // pixels. A negative size is turned round, so 20 with -10 covers 10 to 20. A region from 39.5
    // to 40 is refused although widening would give it a whole pixel: the size is judged after
    // clamping but before widening.
    const Row rows[] = {
        {"inside, fractional", {10.4, 5, 10.2, 3.5}, BrowserRect{10, 5, 11, 4}},
        {"whole pixels", {0, 0, 40, 30}, BrowserRect{0, 0, 40, 30}},
        {"partly outside at the top left", {-5.5, -2, 10, 10}, BrowserRect{0, 0, 5, 8}},
        {"partly outside at the bottom right", {35.2, 25.9, 20, 20}, BrowserRect{35, 25, 5, 5}},
        {"drawn from its far corner", {20, 20, -10, -10}, BrowserRect{10, 10, 10, 10}},
        {"entirely outside", {41, 0, 10, 10}, std::nullopt},
        {"less than a pixel wide after clamping", {39.5, 0, 10, 10}, std::nullopt},
        {"less than a pixel high", {0, 0, 10, 0.5}, std::nullopt},
        {"a NaN origin", {nan, 0, 10, 10}, std::nullopt},
        {"an infinite width", {0, 0, infinity, 10}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.crop) {
            EXPECT_EQ(PreparedPageEvidence::cropRect(*screenshot, row.region), *row.crop);
            // The PNG is decoded again to show that the cut image has the size that cropRect
            // promised.
            const RgbaImage png = decodePng(PreparedPageEvidence::croppedPNG(*screenshot, row.region), 10'000);
            EXPECT_EQ(png.width, row.crop->width);
            EXPECT_EQ(png.height, row.crop->height);
        } else {
            // cropRect and make have to refuse a region with the same sentence, whichever of them
            // a caller reaches first.
            EXPECT_EQ(failureOf([&] { PreparedPageEvidence::cropRect(*screenshot, row.region); }),
                      provider_text::regionOutsideScreenshot);
            EXPECT_EQ(failureOf([&] { PreparedPageEvidence::make(*screenshot, row.region); }),
                      provider_text::regionOutsideScreenshot);
        }
    }

    // A check's screenshot of the same capture holds only the crops of its regions, and gives the same PNGs.
    BrowserSnapshot snapshot;
    snapshot.url = screenshot->url();
    snapshot.capturedAt = screenshot->capturedAt();
    snapshot.snapshotID = screenshot->snapshotID();
    snapshot.pageTree = screenshot->pageTree();
    snapshot.contentRect = screenshot->contentRect();
    snapshot.geometry = screenshot->geometry();
    snapshot.imageWidth = 40;
    snapshot.imageHeight = 30;
    snapshot.imageBase64 = base64Encode(screenshot->png());
    // The refused regions go in as well, NaN and infinity included, so making the screenshot must
    // put up with them. The refusal comes only when evidence is asked for.
    std::vector<BrowserRect> regions;
    for (const Row& row : rows) {
        regions.push_back(row.region);
    }
    const auto regionsOnly = StepsScreenshot::make(snapshot, regions);
    // The full image is not kept, yet its width still has to be known, because regions are clamped
    // against it.
    EXPECT_TRUE(regionsOnly->image().pixels.empty());
    EXPECT_EQ(regionsOnly->image().width, 40u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.crop) {
            // The pixels are looked up by the widened crop and not by the region as it was drawn.
            EXPECT_NE(regionsOnly->regionPixels(*row.crop), nullptr);
            EXPECT_EQ(PreparedPageEvidence::croppedPNG(*regionsOnly, row.region),
                      PreparedPageEvidence::croppedPNG(*screenshot, row.region));
        } else {
            EXPECT_EQ(failureOf([&] { PreparedPageEvidence::make(*regionsOnly, row.region); }),
                      provider_text::regionOutsideScreenshot);
        }
    }
}

TEST_F(PageEvidenceTest, aTreeWithNothingInTheCropGivesNoNodes)
{
    // Three ways to be left out of the crop from 0 to 20: lying far away, lying inside it but not
    // rendered, and starting at x = 20, where the crop ends, so that only an edge is shared.
    const nlohmann::json outside = nlohmann::json::array({
        {{"id", "far"},
         {"role", "link"},
         {"text", "Far away"},
         {"bounds", {{"x", 300}, {"y", 300}, {"width", 10}, {"height", 10}}}},
        {{"id", "hidden"},
         {"role", "link"},
         {"text", "Hidden"},
         {"bounds", {{"x", 1}, {"y", 1}, {"width", 10}, {"height", 10}}},
         {"visibility", {{"rendered", false}}}},
        {{"id", "touching"}, {"role", "link"}, {"bounds", {{"x", 20}, {"y", 0}, {"width", 10}, {"height", 10}}}},
    });
    // An empty list and a list with nothing that qualifies must give the same JSON, with the nodes
    // key still present.
    for (const nlohmann::json& nodes : {nlohmann::json::array(), outside}) {
        const auto screenshot = pageScreenshot(40, 30, {0, 0, 40, 30}, nodes);
        EXPECT_EQ(PreparedPageEvidence::make(*screenshot, {0, 0, 20, 20}).treeJSON, R"({"nodes":[]})");
    }
}

// 5,000 nodes: a document holding 999 regions of four lines each, then four lines of its own. Every line lies
// in the crop with the same box, so each record's size is known and the cut can be worked out here.
nlohmann::json longPage()
{
    nlohmann::json nodes = nlohmann::json::array();
    nlohmann::json document = {{"id", "doc"}, {"kind", "document"}, {"children", nlohmann::json::array()}};
    // This stores a copy, so children added later must go through nodes[0] and not through the
    // local variable.
    nodes.push_back(document);
    int line = 0;
    // The parent is a reference into the nodes array. Its child id must be added before the new
    // node is pushed, because that push can move the array's storage and leave the reference
    // dangling.
    const auto addLine = [&](nlohmann::json& parent) {
        char id[16];
        std::snprintf(id, sizeof id, "p%05d", ++line);
        char text[32];
        std::snprintf(text, sizeof text, "Line %05d  abc", line); // collapsed to "Line 00001 abc"
        parent["children"].push_back(id);
        nodes.push_back({{"id", id},
                         {"role", "paragraph"},
                         {"text", text},
                         {"bounds", {{"x", 60}, {"y", 30}, {"width", 20}, {"height", 8}}},
                         {"fragments",
                          {{{"start", 0},
                            {"length", std::string(text).size()},
                            {"bounds", {{"x", 60}, {"y", 30}, {"width", 20}, {"height", 8}}}}}}});
    };
    for (int region = 1; region <= 999; ++region) {
        char id[16];
        std::snprintf(id, sizeof id, "s%04d", region);
        nodes[0]["children"].push_back(id);
        nlohmann::json section = {{"id", id}, {"role", "region"}, {"children", nlohmann::json::array()}};
        // The section is kept by index and looked up again for each line, since a reference to it
        // would not survive the pushes made by addLine.
        const std::size_t at = nodes.size();
        nodes.push_back(section);
        for (int i = 0; i < 4; ++i) {
            addLine(nodes[at]);
        }
    }
    for (int i = 0; i < 4; ++i) {
        addLine(nodes[0]);
    }
    return nodes;
}

TEST_F(PageEvidenceTest, theBudgetEndsTheListAtTheLastRecordThatFitsAndDropsAncestorsLeftBehind)
{
    const nlohmann::json nodes = longPage();
    // One document, 999 regions with four lines each, and four lines at the end: 1 + 999 * 5 + 4 =
    // 5000.
    ASSERT_EQ(nodes.size(), 5000u);
    // The image is twice as large as the content rectangle, so page coordinates double before the
    // crop's origin is taken off.
    const auto screenshot = pageScreenshot(400, 200, {0, 0, 200, 100}, nodes);
    const std::string tree = PreparedPageEvidence::make(*screenshot, {100, 50, 200, 100}).treeJSON;

    // The records the projection makes before the budget, in order, and their sizes.
    const auto sectionRecord = [](int region) {
        // A region has no bounds of its own. It is listed only as the parent of lines in the crop,
        // which contextOnly marks.
        char id[16];
        std::snprintf(id, sizeof id, "s%04d", region);
        return nlohmann::json{{"contextOnly", true}, {"id", id}, {"role", "region"}};
    };
    // The box at (60, 30) of 20 by 8 doubles to (120, 60) of 40 by 16, and the crop's origin (100,
    // 50) leaves (20, 10). The text has its two spaces collapsed to one.
    const auto lineRecord = [](int region, int line) {
        char parent[16];
        std::snprintf(parent, sizeof parent, "s%04d", region);
        char text[32];
        std::snprintf(text, sizeof text, "Line %05d abc", line);
        return nlohmann::json{
            {"bounds", {{"height", 16}, {"width", 40}, {"x", 20}, {"y", 10}}}, {"parent", parent}, {"text", text}};
    };
    // The document's own four lines are not added here, since the budget runs out long before
    // them.
    std::vector<nlohmann::json> unbounded;
    for (int region = 1, line = 0; region <= 999; ++region) {
        unbounded.push_back(sectionRecord(region));
        for (int i = 0; i < 4; ++i) {
            unbounded.push_back(lineRecord(region, ++line));
        }
    }
    nlohmann::json expected = nlohmann::json::array();
    std::size_t size = std::string(R"({"nodes":[]})").size();
    for (const nlohmann::json& record : unbounded) {
        // Each record after the first also costs one byte for its comma.
        const std::size_t added = record.dump().size() + (expected.empty() ? 0 : 1);
        if (size + added > 65'536) {
            break;
        }
        size += added;
        expected.push_back(record);
    }
    // The lines are sized so that the cut falls right after a region: it served only lines beyond the cut.
    ASSERT_TRUE(expected.back().contains("contextOnly"));
    expected.erase(expected.end() - 1);

    EXPECT_LE(tree.size(), 65'536u);
    EXPECT_EQ(nlohmann::json::parse(tree), nlohmann::json({{"nodes", expected}}));
}

TEST_F(PageEvidenceTest, coordinatesThatCannotBePlacedOnTheCropFailWithASentence)
{
    const nlohmann::json link = {
        {"id", "link"}, {"role", "link"}, {"bounds", {{"x", 5}, {"y", 5}, {"width", 10}, {"height", 10}}}};
    // The image is 40 wide and the content rectangle 20 in this node's row, so the width doubles
    // to 2e308, which is more than a double can hold.
    const nlohmann::json wide = {
        {"id", "wide"}, {"role", "link"}, {"bounds", {{"x", 0}, {"y", 0}, {"width", 1e308}, {"height", 5}}}};
    // At a scale of 1 both edges stay finite, at -1e308 and 5e307. The box spans the whole crop,
    // so it cannot be dropped as lying outside.
    const nlohmann::json far = {
        {"id", "far"}, {"role", "link"}, {"bounds", {{"x", -1e308}, {"y", 0}, {"width", 1.5e308}, {"height", 5}}}};
    const std::string notPrepared(provider_text::regionNotPrepared);

    struct Row
    {
        const char* name;
        BrowserRect contentRect;
        nlohmann::json nodes;
    };

    // The node lists are made arrays by name: a braced list of one json is that json itself to one compiler and an
    // array of it to another.
    const Row rows[] = {
        {"a content rectangle without width", {0, 0, 0, 30}, nlohmann::json::array({link})},
        {"a content rectangle without height", {0, 0, 40, 0}, nlohmann::json::array()},
        {"a content rectangle of negative width", {0, 0, -40, 30}, nlohmann::json::array({link})},
        {"a content rectangle too small to scale", {0, 0, 1e-320, 30}, nlohmann::json::array({link})},
        {"a box too wide to scale", {0, 0, 20, 15}, nlohmann::json::array({wide})},
        {"a box too far to round", {0, 0, 40, 30}, nlohmann::json::array({far})},
    };
    // The row without height has no nodes at all, so the content rectangle must be refused on its
    // own account. The width of 1e-320 is above zero, but 40 divided by it overflows to infinity.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto screenshot = pageScreenshot(40, 30, row.contentRect, row.nodes);
        // The region itself lies well inside the image, which keeps this failure apart from the
        // one for a region outside the screenshot.
        EXPECT_EQ(failureOf([&] { PreparedPageEvidence::make(*screenshot, {0, 0, 20, 20}); }), notPrepared);
    }
}

} // namespace
} // namespace tavlen
