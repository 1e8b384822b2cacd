#include "BrowserConnectionButton.h"
#include "BrowserConnectionControls.h"
#include "BrowserConnectionPopover.h"
#include "BrowserConnectionStatus.h"
#include "EventLoopSettling.h"
#include "KitPopup.h"
#include "OffscreenScreenRun.h"
#include "SizeWalk.h"
#include "StandInBrowserConnection.h"

#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlen::ui {
namespace {

using test::listedProfile;

// The Chrome connection popover grows with the profiles it lists up to its greatest height, and scrolls past it.
// Open while profiles come one by one and go again, at 100 % to 225 % desktop fonts, it settles within a few rounds
// at every count, and shows its bar exactly while the rows at its whole width are taller than it: a bar that came
// while the list was long narrowed the rows, which then wrapped to more lines than the popover's height measured at
// its whole width, and kept the bar.
class ConnectionPopoverSettlingAtFontDpiTest : public ::testing::TestWithParam<int>
{};

TEST_P(ConnectionPopoverSettlingAtFontDpiTest, everyCountOfProfilesSettlesWithTheBarWhereNeeded)
{
    if (!test::isOffscreenScreenRun()) {
        test::runCurrentTestOnOffscreenScreen({1366, 768}, GetParam());
        return;
    }
    test::StandInBrowserConnection connection;
    QWidget window;
    auto* button = new BrowserConnectionButton(
        connection, std::make_shared<test::StandInChromeLauncher>(), QStringLiteral("/opt/tavlen/extension"));
    (new QVBoxLayout(&window))->addWidget(button);
    window.resize(300, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(button->popup().isVisible());
    BrowserConnectionPopover* popover = button->popover();
    ASSERT_NE(popover, nullptr);

    std::vector<int> counts;
    for (int count = 0; count <= 16; ++count) {
        counts.push_back(count);
    }
    for (int count = 15; count >= 0; --count) {
        counts.push_back(count);
    }
    bool scrolled = false;
    for (std::size_t step = 0; step < counts.size(); ++step) {
        const int count = counts[step];
        SCOPED_TRACE(std::to_string(count) + (step <= 16 ? " profiles, one more each time" : " profiles, one fewer"));
        std::vector<BrowserProfile> profiles;
        for (int profile = 0; profile < count; ++profile) {
            profiles.push_back(listedProfile("profile-" + std::to_string(profile),
                                             "Profile " + std::to_string(profile) + " of the shop's team"));
        }
        connection.clientState.setProfiles(profiles);
        const std::string fault = test::faultOf(test::settleApplication());
        ASSERT_TRUE(fault.empty()) << fault;
        const bool needed = popover->controls().contentHeight() > browserConnectionPopoverMaximumHeight;
        scrolled = scrolled || needed;
        EXPECT_EQ(popover->verticalScrollBar()->isVisible(), needed)
            << "the rows need " << popover->controls().contentHeight() << " of " << popover->viewport()->height();
    }
    EXPECT_TRUE(scrolled) << "the profiles never filled the popover";
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         ConnectionPopoverSettlingAtFontDpiTest,
                         ::testing::Values(96, 120, 144, 168, 192, 216),
                         [](const ::testing::TestParamInfo<int>& row) { return "Dpi" + std::to_string(row.param); });

} // namespace
} // namespace tavlen::ui
