#include "AnimationFramePages.h"

#include "DesktopEndToEndTest.h"
#include "EndToEndTest.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace tavlen::test {
namespace {

// The step's screenshot delay: the cards have come in well before it ends in a tab the user looks at.
constexpr std::int64_t delaySeconds = 3;

// Checks of the pages through the whole road, on the road Road sets up: Chromium headless (EndToEndTest) or headed
// on a desktop, its capture window behind the user's maximised window (DesktopEndToEndTest). The model is sent the
// part of the stored capture that holds the price and the cards: each card is there in its own colour, whole, as
// a user who opened the page sees it once the delay is over.
template <class Road> class AnimationFramePagesOn : public Road
{
protected:
    void everyPageIsCapturedAsShown()
    {
        const AnimationFramePages server;
        for (const double scale : {1.0, 2.0}) {
            const BrowserRect read{
                0, 0, AnimationFramePages::readWidth * scale, AnimationFramePages::readHeight * scale};
            for (const std::string& path : AnimationFramePages::paths()) {
                SCOPED_TRACE(path + " at scale " + std::to_string(scale));
                this->saveSteps(server.url(path), {1280, 800, scale, false}, read, delaySeconds);
                const std::size_t requestsBefore = this->m_model.requests().size();
                this->startThroughStore(StepsExecutionMode::manualCheck());
                this->settle();
                const std::vector<MonitorCheck> stored = this->storedChecks();
                ASSERT_FALSE(stored.empty());
                ASSERT_EQ(stored.front().failure, std::nullopt) << stored.front().failure->message() << "\n"
                                                                << this->m_chromium->extensionLog();
                const auto requests = this->m_model.requests();
                ASSERT_EQ(requests.size(), requestsBefore + 1);
                const std::string differences = AnimationFramePages::cardsDiffer(requests.back().crop);
                EXPECT_EQ(differences, "") << "the stored capture does not show the cards as the page shows them";
                std::cout << path << " at scale " << scale << ": "
                          << (differences.empty() ? "the cards whole\n" : differences);
                this->expectIdleAgain();
            }
        }
    }
};

using AnimationFramePagesTest = AnimationFramePagesOn<EndToEndTest>;

TEST_F(AnimationFramePagesTest, cardsBroughtInByFramesObserversOrCss_areStoredWhole_afterTheDelay_atScales1And2)
{
    everyPageIsCapturedAsShown();
}

using AnimationFramePagesOnDesktopTest = AnimationFramePagesOn<DesktopEndToEndTest>;

// The capture window minimised behind the user's maximised window, as a user's Chrome runs checks; the window
// manager is TAVLEN_DESKTOP_WM's (openbox unless it names another).
TEST_F(AnimationFramePagesOnDesktopTest,
       cardsBroughtInByFramesObserversOrCss_areStoredWhole_afterTheDelay_atScales1And2)
{
    everyPageIsCapturedAsShown();
    expectNothingCameOverTheUsersWindow();
}

} // namespace
} // namespace tavlen::test
