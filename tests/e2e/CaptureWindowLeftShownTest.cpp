#include "BoundedWait.h"
#include "DesktopEndToEndTest.h"
#include "SeamedExtension.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavlen::test {
namespace {

// The capture window shown behind the user's window, where a capture minimises it first, in the two cases it stays
// shown: the window manager does not minimise it, or the user has opened a tab of their own in it, which makes the
// window theirs. Through the extension's test seams (SeamedExtension.h), which the check's page address sets.
class CaptureWindowLeftShownTest : public DesktopEndToEndTest
{
protected:
    CaptureWindowLeftShownTest()
        : DesktopEndToEndTest("1366x768")
    {}

    // A manual check of the page: stored with its reading, and nothing came over the user's window meanwhile.
    void check(const std::string& address)
    {
        SCOPED_TRACE(address);
        saveSteps(address, {1280, 800, 1, false}, TestPages::kettlePriceRegion);
        ASSERT_TRUE(waitUntil([&] { return !m_store->unavailableReason(m_monitor).has_value(); }, connectBound))
            << "no check could start: " << m_store->unavailableReason(m_monitor).value_or("") << "\n"
            << m_chromium->extensionLog();
        startThroughStore(StepsExecutionMode::manualCheck());
        settle();
        const MonitorCheck check = storedChecks().at(0);
        ASSERT_EQ(check.failure, std::nullopt) << check.failure->message() << "\n" << m_chromium->extensionLog();
        EXPECT_EQ(check.readingCount, 1);
        expectNothingCameOverTheUsersWindow();
    }

    bool shown(const std::string& window) const
    {
        const std::vector<HeadedDesktop::Window> stack = m_desktop.stack();
        return std::any_of(
            stack.begin(), stack.end(), [&](const auto& each) { return each.id == window && !each.hidden; });
    }

    // How many times the extension logged the line by the end of the last check's capture.
    std::size_t logged(const std::string& line) { return occurrences(extensionLogThrough("capturePage"), line); }

    const std::filesystem::path m_extension = seamedExtension(m_home.path());
    ScopedEnvironment m_extensionVariable{"TAVLEN_EXTENSION", m_extension.c_str()};
};

TEST_F(CaptureWindowLeftShownTest, aWindowThatStaysShownIsCapturedAndLogged_andOneHoldingTheUsersTabIsNotMinimised)
{
    check(m_pages.url("/prices.html"));
    const std::string window = captureWindow();
    showBehindTheUsersWindow(window);
    ASSERT_FALSE(HasFatalFailure());

    // The window manager ignores Chrome's minimising: the capture goes on in the window as it is, and says so.
    check(m_pages.url("/prices.html") + "?unminimisable=1");
    EXPECT_EQ(logged("the capture window's page was still visible 2000 ms after it was minimised"), 1u)
        << m_chromium->extensionLog();
    EXPECT_TRUE(shown(window));

    // As the next capture begins, the user opens a tab of their own in it: the window is theirs now and stays shown.
    const std::size_t minimisedBefore = logged("minimised it");
    check(m_pages.url("/prices.html") + "?usersTab=1");
    EXPECT_EQ(logged("the capture window holds a tab of the user's"), 1u) << m_chromium->extensionLog();
    EXPECT_EQ(logged("minimised it"), minimisedBefore) << m_chromium->extensionLog();
    EXPECT_TRUE(shown(window)) << "the user's window was minimised";

    // The next check opens a new capture window, minimised, and leaves theirs as it is.
    check(m_pages.url("/prices.html"));
    EXPECT_TRUE(shown(window)) << "the user's window was minimised";
}

} // namespace
} // namespace tavlen::test
