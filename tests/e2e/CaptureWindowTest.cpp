#include "BoundedWait.h"
#include "EndToEndTest.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

constexpr BrowserRect anyRegion{0, 0, 200, 50};

// The extension opens every page it captures as a tab of one window of its own, kept while Tavlen is connected, and
// closes each tab when its session ends.
class CaptureWindowTest : public EndToEndTest
{
protected:
    std::size_t pagesAt(const std::string& path) const
    {
        const auto pages = m_chromium->pages();
        return static_cast<std::size_t>(std::count_if(
            pages.begin(), pages.end(), [&](const auto& page) { return page.url.find(path) != std::string::npos; }));
    }

    std::string pageAt(const std::string& path) const
    {
        for (const auto& page : m_chromium->pages()) {
            if (page.url.find(path) != std::string::npos) {
                return page.id;
            }
        }
        return {};
    }

    // The id of the page at path, once DevTools lists it there: a tab whose request has reached the server may still
    // be listed at its former address for a moment on a busy machine.
    std::string listedPageAt(const std::string& path) const
    {
        std::string id;
        EXPECT_TRUE(waitUntil(
            [&] {
                id = pageAt(path);
                return !id.empty();
            },
            connectBound))
            << path << " is not listed";
        return id;
    }

    // The extension's account of the windows after the last session it closed, for Tavlen's last execution.
    std::string lastWindowCount()
    {
        const std::string log = extensionLogThrough("cancel");
        const auto at = log.rfind("session closed: ");
        return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
    }

    void expectCaptureSucceeds()
    {
        useOpenPage(m_pages.url("/prices.html"), {1280, 800, 1, false});
        const StepsExecutionResult result = testOpenPage();
        ASSERT_EQ(result.failure, std::nullopt) << result.failure->message();
        ASSERT_NE(screenshot(), nullptr);
    }
};

// One Chromium for both, as starting it is most of an end-to-end test's time.
TEST_F(CaptureWindowTest, closingTheTabOrWindowFailsThatCheckClearly_andManySessionsLeaveOneCaptureWindow)
{
    saveSteps(m_pages.url("/never.html"), {1280, 800, 1, false}, anyRegion);

    const struct
    {
        const char* name;
        bool wholeWindow;
    } closings[] = {{"the check's tab", false}, {"the capture window", true}};

    std::size_t failed = 0;
    for (const auto& closing : closings) {
        SCOPED_TRACE(closing.name);
        const std::size_t hanging = m_pages.hangingRequests();
        startThroughStore(StepsExecutionMode::manualCheck());
        ASSERT_TRUE(waitUntil([&] { return m_pages.hangingRequests() > hanging; }, connectBound))
            << "the page never loaded";
        if (closing.wholeWindow) {
            // Its last tab closed, a window closes with it.
            m_chromium->closePage(listedPageAt("/capture-window.html"));
        }
        m_chromium->closePage(listedPageAt("/never.html"));
        settle();

        const std::vector<MonitorCheck> checks = storedChecks();
        ASSERT_EQ(checks.size(), ++failed);
        ASSERT_TRUE(checks[0].failure.has_value());
        EXPECT_EQ(checks[0].failure->message(), "The page was closed in Chrome.");
        EXPECT_EQ(checks[0].readingCount, 0);
        ASSERT_TRUE(waitUntil([&] { return client().isIdle(); }, connectBound)) << "the profile did not become idle";
    }
    EXPECT_EQ(pagesAt("/capture-window.html"), 0u) << "the capture window was closed";

    // The next sessions open the capture window again and each adds and removes only its own tab there.
    for (int session = 0; session < 8; ++session) {
        SCOPED_TRACE(session);
        const std::string execution = Uuid::random().uppercaseString();
        waitBounded(client().startSession(execution, m_pages.url("/prices.html"), std::nullopt, {}), checkBound);
        EXPECT_EQ(pagesAt("/prices.html"), 1u);
        ASSERT_TRUE(waitBounded(client().finishSession(execution, client().connectionID().value()), checkBound));
    }
    expectCaptureSucceeds();
    // The window Chromium opened at start and the capture window, which holds only its page between sessions.
    EXPECT_EQ(lastWindowCount(), "session closed: windows 2, capture window tabs 1");
    EXPECT_EQ(pagesAt("/capture-window.html"), 1u);
    EXPECT_EQ(pagesAt("/prices.html"), 0u) << "a session's tab was left open";
    EXPECT_EQ(m_chromium->pages().size(), 2u);
}

} // namespace
} // namespace tavlen::test
