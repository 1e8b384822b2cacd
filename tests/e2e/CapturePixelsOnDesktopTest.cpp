#include "BoundedWait.h"
#include "CapturedPixels.h"
#include "DesktopEndToEndTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tavlen::test {
namespace {

// What Tavlen reads is what the page shows, on a desktop as users have it: headed Chromium under a real window
// manager on a small screen, the user's window maximised and active, the capture window out of their way. Each
// capture is compared with the page's known geometry: a capture made of the capture window's own visible area
// repeated across and down the page (as Chromium paints a page it cannot show) fails every band below the first,
// the right edge, the header and the lazy image.
class CapturePixelsOnDesktopTest : public DesktopEndToEndTest, public testing::WithParamInterface<std::string>
{
protected:
    CapturePixelsOnDesktopTest()
        : DesktopEndToEndTest(GetParam())
    {}

    // Captures the page at a 1280x800 viewport and the scale through the Open page step, as a check does.
    std::shared_ptr<const StepsScreenshot> capture(const std::string& path, double scale)
    {
        waitUntilChromeIdle();
        useOpenPage(m_pages.url(path), {1280, 800, scale, false});
        const StepsExecutionResult result = testOpenPage();
        EXPECT_EQ(result.failure, std::nullopt) << result.failure->message() << "\n" << m_chromium->extensionLog();
        expectNothingCameOverTheUsersWindow();
        return screenshot();
    }

    // Every band in its place at its top, middle and bottom, in its colour across the page and the edge colour at
    // its right edge.
    void expectWideBands(double scale)
    {
        SCOPED_TRACE("wide bands at scale " + std::to_string(scale));
        const auto shot = capture("/wide-bands.html", scale);
        ASSERT_NE(shot, nullptr);
        const RgbaImage& image = shot->image();
        const auto at = [scale](int css) { return static_cast<std::uint32_t>(std::lround(css * scale)); };
        ASSERT_EQ(image.width, at(TestPages::wideBandsWidth));
        ASSERT_EQ(image.height, at(int(TestPages::wideBandColours.size()) * TestPages::bandHeight));
        for (std::size_t band = 0; band < TestPages::wideBandColours.size(); ++band) {
            const int top = static_cast<int>(band) * TestPages::bandHeight;
            for (const int y : {top + 60, top + 500, top + 990}) {
                SCOPED_TRACE("band " + std::to_string(band + 1) + " at y " + std::to_string(y));
                for (const int x : {600, 1000, 1200}) {
                    EXPECT_TRUE(sameColour(colourAt(image, at(x), at(y)), TestPages::wideBandColours[band]))
                        << "x " << x;
                }
                EXPECT_TRUE(sameColour(colourAt(image, at(TestPages::wideBandsWidth - TestPages::edgeWidth / 2), at(y)),
                                       TestPages::edgeColour))
                    << "the right edge";
            }
        }
    }

    // The fixed header once at the top, the hero one viewport high below it, the page below that, and the lazy
    // image far below the fold loaded.
    void expectHero(double scale)
    {
        SCOPED_TRACE("hero at scale " + std::to_string(scale));
        const auto shot = capture("/hero.html", scale);
        ASSERT_NE(shot, nullptr);
        const RgbaImage& image = shot->image();
        const auto at = [scale](double css) { return static_cast<std::uint32_t>(std::lround(css * scale)); };
        ASSERT_EQ(image.width, at(1280));
        ASSERT_EQ(image.height, at(TestPages::fixedPageHeight));

        const struct
        {
            int x;
            int y;
            Colour colour;
            const char* what;
        } spots[] = {
            {600, 5, TestPages::headerColour, "the header"},
            {1270, TestPages::headerHeight - 5, TestPages::headerColour, "the header's right end"},
            {600, TestPages::headerHeight + 5, TestPages::heroColour, "the hero under the header"},
            {600, 620, TestPages::heroColour, "the hero, without a second header"},
            {1270, 795, TestPages::heroColour, "the hero's bottom right"},
            {600, 805, TestPages::pageColour, "the page under a hero one viewport high"},
            {600, 1300, TestPages::pageColour, "the page, without a second hero"},
            {5, 2405, TestPages::pageColour, "the page beside the image"},
        };

        for (const auto& spot : spots) {
            EXPECT_TRUE(sameColour(colourAt(image, at(spot.x), at(spot.y)), spot.colour)) << spot.what;
        }
        const BrowserRect& box = TestPages::lazyImageBox;
        for (const double dx : {0.1, 0.5, 0.9}) {
            for (const double dy : {0.1, 0.5, 0.9}) {
                EXPECT_TRUE(sameColour(colourAt(image, at(box.x + box.width * dx), at(box.y + box.height * dy)),
                                       TestPages::lazyImageColour))
                    << "the lazy image at " << dx << ", " << dy;
            }
        }
    }

    void expectEveryPage()
    {
        for (const double scale : {1.0, 2.0}) {
            expectWideBands(scale);
            expectHero(scale);
        }
    }
};

TEST_P(CapturePixelsOnDesktopTest, longWideFixedAndLazyPagesAreCapturedAsTheyAre_atScale1And2)
{
    expectEveryPage();
}

// Whatever the user did with the capture window, the captures are right, and nothing comes over their window.
TEST_P(CapturePixelsOnDesktopTest, capturesStayRight_withTheCaptureWindowCoveredOnAnotherWorkspaceOrMinimised)
{
    expectWideBands(1);
    const std::string window = captureWindow();

    // The user brings it up, then goes back to their work: it stands shown behind their window.
    showBehindTheUsersWindow(window);
    ASSERT_FALSE(HasFatalFailure());
    expectWideBands(1);
    expectHero(2);

    // They move it to another workspace.
    m_desktop.pauseWatch();
    ASSERT_TRUE(m_desktop.run({"wmctrl", "-i", "-r", window, "-t", "1"}));
    ASSERT_TRUE(m_desktop.watch(connectBound)) << "the user's window did not stay on top";
    expectWideBands(2);

    // They bring it back and minimise it.
    m_desktop.pauseWatch();
    ASSERT_TRUE(m_desktop.run({"wmctrl", "-i", "-r", window, "-t", "0"}));
    ASSERT_TRUE(m_desktop.run({"xdotool", "windowminimize", window}));
    ASSERT_TRUE(m_desktop.waitFor(
        [&](const auto& stack, const auto&) {
            return std::any_of(
                stack.begin(), stack.end(), [&](const auto& shown) { return shown.id == window && shown.hidden; });
        },
        connectBound))
        << "the capture window was not minimised";
    ASSERT_TRUE(m_desktop.watch(connectBound)) << "the user's window did not stay on top";
    expectHero(1);
    expectWideBands(1);
}

INSTANTIATE_TEST_SUITE_P(Screens,
                         CapturePixelsOnDesktopTest,
                         testing::Values("1366x768", "1920x1080"),
                         [](const testing::TestParamInfo<std::string>& screen) {
                             return screen.param == "1366x768" ? "small" : "fullHD";
                         });

} // namespace
} // namespace tavlen::test
