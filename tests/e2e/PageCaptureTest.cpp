/*
 * Captures long, fixed-header and picture-heavy pages and checks the pixels and page tree that
 * come back. Each test sets the page and viewport with useOpenPage(), runs the step with
 * testOpenPage(), stops if that failed and only then takes screenshot(). Two tests probe single
 * points; the gallery test compares the page densely through differencesFromPage().
 */
#include "CapturedPixels.h"
#include "EndToEndTest.h"
#include "PageGeometry.h"

#include <gtest/gtest.h>

namespace tavlen::test {
namespace {

// Returns the first node whose text contains the given text, or null; the pointer points into the
// tree and lasts no longer than it. As the match is by substring, "Band 1" would also match "Band
// 12".
const BrowserPageTree::Node* nodeWithText(const BrowserPageTree& tree, const std::string& text)
{
    for (const auto& node : tree.nodes) {
        if (node.text && node.text->find(text) != std::string::npos) {
            return &node;
        }
    }
    return nullptr;
}

TEST_F(EndToEndTest, longPage_isCapturedWholeWithItsBandsInOrder)
{
    useOpenPage(m_pages.url("/long.html"), {1280, 800, 1, false});
    const StepsExecutionResult result = testOpenPage();
    ASSERT_EQ(result.failure, std::nullopt) << result.failure->message();

    const auto shot = screenshot();
    ASSERT_NE(shot, nullptr);
    const RgbaImage& image = shot->image();
    ASSERT_EQ(image.width, 1280u);
    ASSERT_EQ(image.height, 12u * TestPages::bandHeight);
    // Not the first viewport repeated like tiles: every band in its place, at its top, middle and bottom.
    for (std::size_t band = 0; band < TestPages::bandColours.size(); ++band) {
        const auto top = static_cast<std::uint32_t>(band * TestPages::bandHeight);
        // Three depths tell a band that is shifted or cut from one that is in place; a single
        // probe in the middle would miss a small shift.
        for (const std::uint32_t y : {top + 60, top + 500, top + 990}) {
            EXPECT_TRUE(sameColour(colourAt(image, 900, y), TestPages::bandColours[band]))
                << "band " << band + 1 << " at y " << y;
        }
    }
    // The page tree's boxes are in page coordinates, far below the viewport too.
    const auto* last = nodeWithText(shot->pageTree(), "Band 12");
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(last->bounds.has_value());
    // Eleven whole bands lie above the twelfth, so its text is expected about 8 pixels below 11 *
    // bandHeight, give or take 4.
    EXPECT_NEAR(last->bounds->y, 11 * TestPages::bandHeight + 8, 4);
    EXPECT_TRUE(last->visibility.rendered);
    EXPECT_EQ(shot->pageTree().status, "complete");
}

TEST_F(EndToEndTest, fixedHeaderAppearsOnceAndTheLazyImageBelowTheFoldIsLoaded)
{
    useOpenPage(m_pages.url("/fixed.html"), {1024, 700, 1, false});
    const StepsExecutionResult result = testOpenPage();
    ASSERT_EQ(result.failure, std::nullopt) << result.failure->message();

    const auto shot = screenshot();
    ASSERT_NE(shot, nullptr);
    const RgbaImage& image = shot->image();
    ASSERT_EQ(image.width, 1024u) << "the viewport's width, without a scrollbar";
    ASSERT_EQ(image.height, static_cast<std::uint32_t>(TestPages::fixedPageHeight));
    EXPECT_TRUE(sameColour(colourAt(image, 5, 5), TestPages::headerColour));
    EXPECT_TRUE(sameColour(colourAt(image, 5, TestPages::headerHeight + 5), TestPages::pageColour));
    // The viewport is 700 high, so a header drawn again in a second viewport would cover y 705,
    // the counterpart of the probe at y 5.
    EXPECT_TRUE(sameColour(colourAt(image, 5, 705), TestPages::pageColour)) << "the header is not repeated";
    const BrowserRect& box = TestPages::lazyImageBox;
    EXPECT_TRUE(sameColour(colourAt(image,
                                    static_cast<std::uint32_t>(box.x + box.width / 2),
                                    static_cast<std::uint32_t>(box.y + box.height / 2)),
                           TestPages::lazyImageColour))
        << "the lazy image was not loaded";

    const BrowserPageTree::Node* picture = nullptr;
    for (const auto& node : shot->pageTree().nodes) {
        if (node.role == "img") {
            picture = &node;
        }
    }
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->name, "A green square");
    EXPECT_EQ(picture->nameSource, "attribute");
    ASSERT_TRUE(picture->bounds.has_value());
    EXPECT_EQ(*picture->bounds, box);
}

// Large pictures, lazy and far below the fold, come back loaded and drawn whole: none blank in part, at either scale.
TEST_F(EndToEndTest, galleryOfLargeLazyPictures_isCapturedWithEveryPictureDrawnWhole)
{
    // An ASSERT leaves the whole test, so a failure at scale 1 means that scale 2 is not tried.
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        useOpenPage(m_pages.url("/gallery.html"), {1280, 800, scale, false});
        const StepsExecutionResult result = testOpenPage();
        ASSERT_EQ(result.failure, std::nullopt) << result.failure->message();
        const auto shot = screenshot();
        ASSERT_NE(shot, nullptr);
        ASSERT_EQ(shot->image().height, static_cast<std::uint32_t>(TestPages::galleryHeight * scale));
        // Comparing with an empty string, instead of testing for one, makes a failure print the
        // wrong rows. Sizes go in as CSS pixels, with the scale passed separately.
        EXPECT_EQ(differencesFromPage(shot->image(), scale, 1280, TestPages::galleryHeight, galleryColourAt), "");
    }
}

} // namespace
} // namespace tavlen::test
