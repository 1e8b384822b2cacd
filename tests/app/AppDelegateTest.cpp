/*
 * Checks how the application is asked to show its window, how its command line is read and how it
 * is told to quit. The delegate tests replace its service callbacks with recording lambdas and
 * follow a window request from a URL, a launch or a reopen until it is consumed. The tables run
 * one case per loop pass, with a trace naming the case that failed, and the delegate is built anew
 * for each so that no request carries over.
 */
#include "AppDelegate.h"

#include "CommandLine.h"
#include "OpenURL.h"
#include "QuitSignals.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace tavlen::test {
namespace {

TEST(OpenURLTest, OnlyTavlenOpenWithoutQueryOrFragmentIsAccepted)
{
    // The scheme and host are compared with case, while any path may follow the host. A bare "?"
    // is refused although its query is empty, and so is a URL with a space in it.
    const std::pair<const char*, bool> cases[] = {
        {"tavlen://open", true},
        {"tavlen://open/", true},
        {"tavlen://open/monitors/42", true},
        {"tavlen://open?monitor=42", false},
        {"tavlen://open#top", false},
        {"tavlen://open/?", false},
        {"TAVLEN://open", false},
        {"tavlen://OPEN", false},
        {"tavlen://settings", false},
        {"tavlen:open", false},
        {"https://open", false},
        {"tavlen://", false},
        {"open", false},
        {"tavlen://open/a b", false},
    };
    for (const auto& [url, accepted] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(isOpenURL(url), accepted);
    }
}

TEST(AppDelegateTest, URLsAreWalkedUntilTheFirstAcceptedOne)
{
    // In the last case the first URL is refused, the second publishes a request and the third is
    // not reached, so the count is 1 and not 2.
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{}, 0},
        {{"https://example.org", "tavlen://open?x"}, 0},
        {{"tavlen://settings", "tavlen://open", "tavlen://open/again"}, 1},
    };
    for (const auto& [urls, requests] : cases) {
        SCOPED_TRACE(::testing::Message() << urls.size() << " URLs");
        AppDelegate delegate;
        // Starting as an accessory makes the switch to regular visible when a URL is accepted, and
        // its absence when none is.
        delegate.setActivationPolicy(ActivationPolicy::accessory);
        int published = 0;
        QObject::connect(&delegate, &AppDelegate::mainWindowOpenRequestChanged, [&] { ++published; });
        delegate.openURLs(urls);
        EXPECT_EQ(published, requests);
        EXPECT_EQ(delegate.hasRequestedMainWindow(), requests > 0);
        EXPECT_EQ(delegate.activationPolicy(), requests > 0 ? ActivationPolicy::regular : ActivationPolicy::accessory);
    }
}

TEST(AppDelegateTest, ALoginStartStaysInTheTrayUnlessTheWindowWasAskedFor)
{
    struct Case
    {
        const char* name;
        bool atLogin;
        bool requestedBefore;
        ActivationPolicy policy;
        bool opens;
    };

    const Case cases[] = {
        {"normal start", false, false, ActivationPolicy::regular, true},
        {"login start", true, false, ActivationPolicy::accessory, false},
        {"login start after a URL", true, true, ActivationPolicy::regular, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppDelegate delegate;
        std::vector<std::string> calls;
        delegate.startServices = [&] { calls.push_back("start"); };
        delegate.refreshLoginItem = [&] { calls.push_back("refresh"); };
        // The request is consumed before the launch, so the one expected afterwards must come from
        // the launch itself. That shows the delegate remembers having been asked even when no
        // request is pending.
        if (c.requestedBefore) {
            delegate.openURLs({"tavlen://open"});
            ASSERT_TRUE(delegate.consumeMainWindowOpenRequest());
        }
        // Launching twice must start the services and refresh the login item just once, in that
        // order.
        delegate.applicationDidFinishLaunching(c.atLogin);
        delegate.applicationDidFinishLaunching(c.atLogin);
        EXPECT_EQ(calls, (std::vector<std::string>{"start", "refresh"}));
        EXPECT_EQ(delegate.activationPolicy(), c.policy);
        EXPECT_EQ(delegate.mainWindowOpenRequest().has_value(), c.opens);
        // Consuming a request clears it, so the second attempt finds nothing.
        EXPECT_EQ(delegate.consumeMainWindowOpenRequest(), c.opens);
        EXPECT_FALSE(delegate.consumeMainWindowOpenRequest());
    }
}

TEST(AppDelegateTest, EveryRequestIsANewOneAndBecomingActiveRefreshesTheLoginItem)
{
    AppDelegate delegate;
    int refreshes = 0;
    delegate.refreshLoginItem = [&] { ++refreshes; };
    // The first request is left unconsumed, so the reopen has to replace it with a different
    // value; an observer comparing the two then sees a change.
    delegate.requestMainWindow();
    const auto first = delegate.mainWindowOpenRequest();
    delegate.applicationShouldHandleReopen();
    ASSERT_TRUE(first && delegate.mainWindowOpenRequest());
    EXPECT_NE(*first, *delegate.mainWindowOpenRequest());
    // Unlike the launch, becoming active is not limited to one refresh: two activations give two.
    delegate.applicationDidBecomeActive();
    delegate.applicationDidBecomeActive();
    EXPECT_EQ(refreshes, 2);
}

TEST(CommandLineTest, AcceptsTheLoginFlagAndOneURL)
{
    using Result = std::variant<CommandLine, std::string>;
    const std::string usage = CommandLine::usage;
    // The flag and the URL may come in either order, but each at most once. A repeat, an unknown
    // option or an empty argument yields the usage text in place of a command line.
    const std::pair<std::vector<std::string>, Result> cases[] = {
        {{}, CommandLine{}},
        {{"--launched-at-login"}, CommandLine{true, std::nullopt}},
        {{"tavlen://open"}, CommandLine{false, "tavlen://open"}},
        {{"tavlen://open", "--launched-at-login"}, CommandLine{true, "tavlen://open"}},
        {{"--launched-at-login", "--launched-at-login"}, usage},
        {{"tavlen://open", "tavlen://open"}, usage},
        {{"--help"}, usage},
        {{"-x"}, usage},
        {{""}, usage},
    };
    for (const auto& [arguments, expected] : cases) {
        SCOPED_TRACE(::testing::Message() << arguments.size() << " arguments");
        EXPECT_EQ(CommandLine::parse(arguments), expected);
    }
    // A start at login hands over nothing that shows the running one's window.
    const std::pair<CommandLine, std::string> messages[] = {
        {CommandLine{}, "reopen"},
        {CommandLine{true, std::nullopt}, "login"},
        {CommandLine{false, "tavlen://open/x"}, "open tavlen://open/x"},
        {CommandLine{true, "tavlen://open/x"}, "open tavlen://open/x"},
    };
    // A URL outweighs the login flag: with both given, the message is the same as for the URL
    // alone.
    for (const auto& [line, message] : messages) {
        SCOPED_TRACE(message);
        EXPECT_EQ(line.forwardedMessage(), message);
    }
}

// The session manager's "die" reaches the application as its Quit event. Left to the application, the event would
// close the windows first and be refused by the main window's pending unsaved-changes decision; it is a
// termination instead.
TEST(QuitSignalsTest, TheApplicationsQuitEventIsATermination)
{
    QuitSignals quitSignals;
    int terminations = 0;
    QObject::connect(&quitSignals, &QuitSignals::terminated, [&] { ++terminations; });
    QEvent quit(QEvent::Quit);
    // sendEvent delivers the event before it returns, so the count can be checked right away
    // without running an event loop. The true result tells that the event was handled.
    EXPECT_TRUE(QCoreApplication::sendEvent(QCoreApplication::instance(), &quit));
    EXPECT_EQ(terminations, 1);
}

} // namespace
} // namespace tavlen::test
