#include "BoundedWait.h"
#include "DesktopEndToEndTest.h"
#include "PageGeometry.h"

#include <gtest/gtest.h>

#include <iostream>

namespace tavlen::test {
namespace {

// The capture window as a user leaves it after bringing it up from its task button: shown, behind their own
// maximised window, on a small screen. Chromium then paints the page while nobody sees it, and now and then handed
// back captures with parts of the page blank; the extension minimises it again before it captures, and the user
// brings it up again before each capture here. Every capture is compared with the whole page, densely, so a strip
// of wrong rows or columns anywhere fails it, and the user's window stays on top and active throughout.
class CaptureBehindTheUsersWindowTest : public DesktopEndToEndTest
{
protected:
    CaptureBehindTheUsersWindowTest()
        : DesktopEndToEndTest("1366x768")
    {}

    // Captures the page at a 1280x800 viewport through the Open page step, as a check does; what is wrong with
    // the capture, or empty.
    std::string captureDiffers(const std::string& path, double scale, const PageColours& expected, int height)
    {
        waitUntilChromeIdle();
        useOpenPage(m_pages.url(path), {1280, 800, scale, false});
        const StepsExecutionResult result = testOpenPage();
        expectNothingCameOverTheUsersWindow();
        if (result.failure) {
            return "failed: " + result.failure->message() + "\n";
        }
        const auto shot = screenshot();
        if (shot == nullptr) {
            return "no screenshot\n";
        }
        return differencesFromPage(shot->image(), scale, 1280, height, expected);
    }
};

TEST_F(CaptureBehindTheUsersWindowTest, everyCaptureIsThePage_withTheCaptureWindowShownBehindTheUsersMaximisedWindow)
{
    const int heroHeight = TestPages::fixedPageHeight;
    const int bandsHeight = int(TestPages::wideBandColours.size()) * TestPages::bandHeight;
    EXPECT_EQ(captureDiffers("/hero.html", 1, heroColourAt, heroHeight), "") << "with the capture window minimised";
    const std::string window = captureWindow();

    constexpr int captures = 30;
    int wrong = 0;
    for (int each = 1; each <= captures; ++each) {
        // The user brings the window up again before each: a capture minimises it.
        showBehindTheUsersWindow(window);
        ASSERT_FALSE(HasFatalFailure());
        // Mostly scale 1, as most checks are; the short page now and then at scale 2 (the long one takes Chrome
        // most of the time a capture has on a busy machine at that scale).
        const bool hero = each % 2 == 1;
        const double scale = hero && each % 4 == 1 ? 2 : 1;
        const std::string differences = hero
                                            ? captureDiffers("/hero.html", scale, heroColourAt, heroHeight)
                                            : captureDiffers("/wide-bands.html", scale, wideBandsColourAt, bandsHeight);
        if (!differences.empty()) {
            ++wrong;
        }
        EXPECT_EQ(differences, "") << "capture " << each << " of " << (hero ? "the hero page" : "the wide bands")
                                   << " at scale " << scale;
    }
    std::cout << wrong << " of " << captures << " captures behind the user's window were not the page\n";
    if (wrong > 0) {
        std::cout << m_chromium->extensionLog();
    }
}

} // namespace
} // namespace tavlen::test
