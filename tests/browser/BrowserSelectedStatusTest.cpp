/*
 * Checks how Tavlen learns the status of the profile that was chosen in an earlier run. After each
 * welcome of that profile the client asks for its status, and the test answers as Chrome would.
 * While the answer shows a leftover session, the client asks again on a timer, which the tests
 * drive through the harness's clock. An answer of idle ends the questions, and so does losing the
 * connection. Each request has to be taken and answered before time moves on, since the next one
 * follows from the answer.
 */
#include "BoundedWait.h"
#include "BrowserClientHarness.h"
#include "BrowserClientText.h"

#include <gtest/gtest.h>

namespace tavlen {
namespace {

using namespace std::chrono_literals;
using test::BrowserClientHarness;
using test::FakeChrome;
using test::fakeStatus;
using test::waitUntil;
using Request = BrowserMessage::Request;

// The profile chosen in an earlier run: Chrome connects (again) and Tavlen has to learn its status by itself.
class BrowserSelectedStatusTest : public ::testing::Test
{
protected:
    void SetUp() override { world.start(); }

    BrowserClient& client() { return world.client(); }

    const BrowserClientState& state() { return world.state(); }

    // Chrome of the saved profile says hello; gives the status request that must follow the welcome.
    std::optional<Request> welcomeChrome()
    {
        // The new connection is made before the old pointer is released. A test that reconnects
        // must therefore reset chrome and wait for the loss first, or two connections would claim
        // one identity and both be dropped.
        chrome = world.connect("profile-a", "Work", false);
        return expectStatusRequest();
    }

    std::optional<Request> expectStatusRequest()
    {
        // Gives an empty result when no request arrives in time, which the callers turn into a
        // failure with ASSERT_TRUE.
        auto request = chrome->nextOf<Request>(5s);
        if (request) {
            EXPECT_EQ(request->request.command, BrowserCommand::status);
            // The client asks on its own account and not for a running execution, so no execution
            // id is sent, and the answer carries none either.
            EXPECT_EQ(request->executionID, std::nullopt);
        }
        return request;
    }

    void answer(const Request& request, const BrowserStatus& status)
    {
        chrome->respond(std::nullopt,
                        BrowserResponse{request.request.requestID, status, true, std::nullopt, std::nullopt});
        // Waits until the client has taken in the answer, so that the checks and clock steps that
        // follow act on the new status.
        EXPECT_TRUE(waitUntil([&] { return !state().checkingStatus(); }));
    }

    BrowserClientHarness world{"profile-a"};
    std::unique_ptr<FakeChrome> chrome;
};

TEST_F(BrowserSelectedStatusTest, theSavedProfilesConnection_isAskedForItsStatus_atEveryWelcome)
{
    auto request = welcomeChrome();
    ASSERT_TRUE(request);
    EXPECT_TRUE(client().isConnected());
    EXPECT_FALSE(client().isIdle()) << "its status is not known yet";
    answer(*request, fakeStatus("idle"));
    EXPECT_TRUE(client().isIdle());
    EXPECT_TRUE(chrome->isQuiet());

    SCOPED_TRACE("a profile that is not the chosen one is only welcomed");
    auto other = world.connect("profile-b", "Other");
    EXPECT_TRUE(other->isQuiet());

    SCOPED_TRACE("Chrome restarted: a new connection of the same profile");
    chrome.reset();
    // Without this wait the next hello could meet the old connection of the same identity.
    ASSERT_TRUE(waitUntil([&] { return !client().isConnected(); }));
    // The idle status learned before does not outlive its connection; the new connection has to
    // report its own.
    EXPECT_FALSE(client().isIdle());
    request = welcomeChrome();
    ASSERT_TRUE(request);
    EXPECT_FALSE(client().isIdle());
    answer(*request, fakeStatus("idle"));
    EXPECT_TRUE(client().isIdle());
}

TEST_F(BrowserSelectedStatusTest, aSessionLeftFromBefore_isAskedAboutEverySecond_untilChromeLetsItGo)
{
    auto request = welcomeChrome();
    ASSERT_TRUE(request);
    answer(*request, fakeStatus("active", "session-9"));
    EXPECT_FALSE(client().isIdle());
    // A leftover session also keeps the user from switching to another profile.
    EXPECT_FALSE(client().canSelectProfile());

    world.time.advance(1s);
    request = expectStatusRequest();
    ASSERT_TRUE(request);
    answer(*request, fakeStatus("stopping", "session-9"));
    EXPECT_FALSE(client().isIdle());

    world.time.advance(1s);
    request = expectStatusRequest();
    ASSERT_TRUE(request);
    answer(*request, fakeStatus("idle"));
    EXPECT_TRUE(client().isIdle());
    EXPECT_EQ(state().errorMessage(), std::nullopt);
    // Ten seconds cover both the pace of one second and the slower pace of five, so a timer left
    // running would show itself.
    world.time.advance(10s);
    EXPECT_TRUE(chrome->isQuiet()) << "nothing more is asked once the profile is idle";
}

TEST_F(BrowserSelectedStatusTest, aSessionThatStays_tellsTheUserWhatToDo_andIsStillFollowed)
{
    auto request = welcomeChrome();
    ASSERT_TRUE(request);
    answer(*request, fakeStatus("cleanup_failed", "session-9"));
    for (int second = 1; second <= 10; ++second) {
        // In round 1 just the answer to the welcome has been given, and in round 10 nine
        // follow-ups as well. The text must still be absent then; it is expected once the tenth
        // follow-up is answered.
        EXPECT_NE(state().operationError(), browser_text::leftoverSession) << "told too early, at " << second;
        world.time.advance(1s);
        request = expectStatusRequest();
        ASSERT_TRUE(request);
        answer(*request, fakeStatus("cleanup_failed", "session-9"));
    }
    EXPECT_EQ(state().operationError(), browser_text::leftoverSession);
    EXPECT_FALSE(client().isIdle());

    SCOPED_TRACE("then every five seconds, until the user has closed the window");
    // Four seconds bring nothing and the fifth brings the request, which separates the slower pace
    // from the earlier one.
    world.time.advance(4s);
    EXPECT_TRUE(chrome->isQuiet());
    world.time.advance(1s);
    request = expectStatusRequest();
    ASSERT_TRUE(request);
    answer(*request, fakeStatus("idle"));
    EXPECT_TRUE(client().isIdle());
    // The advice goes away by itself as soon as Chrome reports idle.
    EXPECT_EQ(state().operationError(), std::nullopt);
}

TEST_F(BrowserSelectedStatusTest, theFollowUpOfALostConnection_endsAndTheNextWelcomeStartsAfresh)
{
    auto request = welcomeChrome();
    ASSERT_TRUE(request);
    answer(*request, fakeStatus("active", "session-9"));
    chrome.reset();
    ASSERT_TRUE(waitUntil([&] { return !client().isConnected(); }));
    // Passes the moment when the next question would have been due; with the connection gone, no
    // check may start.
    world.time.advance(1s);
    EXPECT_FALSE(state().checkingStatus());

    request = welcomeChrome();
    ASSERT_TRUE(request);
    answer(*request, fakeStatus("idle"));
    EXPECT_TRUE(client().isIdle());
    // Had the old follow-up survived, it would ask again within this time on the new connection.
    world.time.advance(5s);
    EXPECT_TRUE(chrome->isQuiet());
}

} // namespace
} // namespace tavlen
