#include "BoundedWait.h"
#include "DesktopEndToEndTest.h"
#include "PageGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tavlen::test {
namespace {

// What Tavlen reads is what the page shows, on a desktop as users have it: headed Chromium under a real window
// manager on a small screen, the user's window maximised and active, the capture window out of their way. Each
// capture is compared with the whole page, densely: a capture made of the capture window's own visible area
// repeated across and down the page (as Chromium paints a page it cannot show), or with a part left blank, fails.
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

    // The capture compared with the whole page, densely; what was wrong is told with the extension's log, which
    // says how the capture was made.
    void expectThePage(const std::string& path, double scale, int cssHeight, const PageColours& expected)
    {
        const auto shot = capture(path, scale);
        ASSERT_NE(shot, nullptr);
        const RgbaImage& image = shot->image();
        const auto at = [scale](int css) { return static_cast<std::uint32_t>(std::lround(css * scale)); };
        ASSERT_EQ(image.width, at(1280));
        ASSERT_EQ(image.height, at(cssHeight));
        const std::string differences = differencesFromPage(image, scale, 1280, cssHeight, expected);
        EXPECT_EQ(differences, "") << m_chromium->extensionLog();
    }

    // Every band in its place across the page, with the edge colour at its right edge.
    void expectWideBands(double scale)
    {
        SCOPED_TRACE("wide bands at scale " + std::to_string(scale));
        expectThePage("/wide-bands.html",
                      scale,
                      int(TestPages::wideBandColours.size()) * TestPages::bandHeight,
                      wideBandsColourAt);
    }

    // The fixed header once at the top, the hero one viewport high below it, the page below that, and the lazy
    // image far below the fold loaded.
    void expectHero(double scale)
    {
        SCOPED_TRACE("hero at scale " + std::to_string(scale));
        expectThePage("/hero.html", scale, TestPages::fixedPageHeight, heroColourAt);
    }

    // Every lazy picture loaded and drawn whole, each large image decoded in its box.
    void expectGallery(double scale)
    {
        SCOPED_TRACE("gallery at scale " + std::to_string(scale));
        expectThePage("/gallery.html", scale, TestPages::galleryHeight, galleryColourAt);
    }

    void expectEveryPage()
    {
        for (const double scale : {1.0, 2.0}) {
            expectWideBands(scale);
            expectHero(scale);
            expectGallery(scale);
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
