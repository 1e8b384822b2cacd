#include "AppRig.h"
#include "BoundedWait.h"
#include "BrowserClient.h"
#include "CallGate.h"
#include "MainWindow.h"
#include "MonitorChangesDraft.h"
#include "MonitorDatabase.h"
#include "MonitorWorkspace.h"
#include "SessionEnd.h"
#include "SessionManagerLink.h"
#include "SqliteStatement.h"
#include "StepsNavigation.h"
#include "TavlenScenes.h"
#include "VirtualTime.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace tavlen::test {
namespace {

// Stops the real client and notes whether the scheduler still ran at that moment.
class RecordingBrowser final : public BrowserSessionControlling
{
public:
    RecordingBrowser(BrowserClient& client, MonitorScheduler& scheduler)
        : m_client(client)
        , m_scheduler(scheduler)
    {}

    QCoro::Task<void> stop() override
    {
        schedulerRanAtStop = m_scheduler.isStarted();
        schedulerPausedAtStop = m_scheduler.isPaused();
        ++stops;
        auto passing = gate.pass();
        co_await std::move(passing);
        co_await m_client.stop();
    }

    // Closed, it holds the stop, and so the end of the application, until opened.
    CallGate gate;
    int stops = 0;
    bool schedulerRanAtStop = false;
    bool schedulerPausedAtStop = false;

private:
    BrowserClient& m_client;
    MonitorScheduler& m_scheduler;
};

using namespace std::chrono_literals;

// The session manager's side, as calls recorded in order.
class RecordingSessionManager final : public SessionManagerLink
{
public:
    void requestInteraction() override { calls.emplace_back("requestInteraction"); }

    void interactionDone(bool cancelShutdown) override
    {
        calls.emplace_back(cancelShutdown ? "interactionDone(cancel)" : "interactionDone");
    }

    void saveDone() override { calls.emplace_back("saveDone"); }

    std::vector<std::string> calls;
};

const std::vector<std::string> logoutGoesOn{"requestInteraction", "interactionDone", "saveDone"};
const std::vector<std::string> logoutCancelled{"requestInteraction", "interactionDone(cancel)", "saveDone"};

// A checkpoint is answered at once and ends nothing; a logout with nothing to ask is answered as soon as Tavlen's
// turn comes, and Tavlen ends at the session manager's "die", once.
TEST(SessionEndTest, ACheckpointEndsNothingAndALogoutEndsAtDie)
{
    AppDelegate delegate;
    int exits = 0;
    delegate.exitEventLoop = [&] { ++exits; };
    RecordingSessionManager manager;
    SessionEnd end(delegate, manager);

    end.handleSaveYourself(false, true);
    EXPECT_EQ(manager.calls, std::vector<std::string>{"saveDone"});
    EXPECT_FALSE(delegate.isQuitting());

    manager.calls.clear();
    end.handleSaveYourself(true, true);
    end.handleInteractionGranted();
    EXPECT_EQ(manager.calls, logoutGoesOn);
    EXPECT_EQ(exits, 0) << "Tavlen ended before the session did";

    end.handleDie();
    ASSERT_TRUE(waitUntil([&] { return exits == 1; }));
    EXPECT_TRUE(delegate.isEnding());
    // A SIGTERM after that changes nothing.
    delegate.terminateWithoutAsking();
    QCoreApplication::processEvents();
    EXPECT_EQ(exits, 1);
}

// A started app with one monitor whose name was changed and not saved, and a prompt the test answers.
class QuitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            MonitorDatabase database(m_rig.workspaceFile());
            waitBounded(database.write([id = m_monitorID](SqliteConnection& connection) {
                connection.execute("INSERT INTO monitors (id, name, version, created_at_ms) VALUES ('" +
                                   id.lowercaseString() + "', 'Prices', 1, 1000)");
            }));
        }
        delegate().browser = &m_browser;
        delegate().applicationDidFinishLaunching(false);
        ASSERT_TRUE(waitUntil([&] { return app().workspace().loadState().isReady() && !app().workspace().isBusy(); }));
        app().workspace().changeDraft(m_monitorID)->setName("Prices (edited)");
        app().stepsNavigation().attachPromptView(m_promptView);
        QObject::connect(&app().stepsNavigation(), &StepsNavigation::promptMonitorIDChanged, [this] {
            prompts += app().stepsNavigation().promptMonitorID().has_value() ? 1 : 0;
        });
    }

    // The recording browser goes before the rig, whose end stops the real client.
    void TearDown() override { delegate().browser = &app().browser(); }

    // Answers the prompt with choice as soon as it shows, from the event loop (also a nested one).
    void answerWhenAsked(StepsNavigation::Choice choice)
    {
        QObject::connect(
            &app().stepsNavigation(), &StepsNavigation::promptMonitorIDChanged, &m_answerer, [this, choice] {
                if (app().stepsNavigation().promptMonitorID()) {
                    QTimer::singleShot(0, &m_answerer, [this, choice] { app().stepsNavigation().decide(choice); });
                }
            });
    }

    // The monitor's name as stored.
    std::string storedName()
    {
        MonitorDatabase database(m_rig.workspaceFile());
        return waitBounded(database.read([id = m_monitorID](SqliteConnection& connection) {
            auto statement = connection.prepare("SELECT name FROM monitors WHERE id = ?");
            statement.bind(1, id.lowercaseString());
            return statement.step() ? statement.columnText(0) : std::string();
        }));
    }

    TavlenApp& app() { return m_rig.app(); }

    AppDelegate& delegate() { return m_rig.delegate(); }

    // Waits for the prompt and answers it.
    void answer(StepsNavigation::Choice choice)
    {
        ASSERT_TRUE(waitUntil([&] { return app().stepsNavigation().promptMonitorID().has_value(); }));
        app().stepsNavigation().decide(choice);
    }

    AppRig m_rig;
    Uuid m_monitorID = Uuid::random();
    RecordingBrowser m_browser{m_rig.app().browser(), m_rig.app().scheduler()};
    QObject m_promptView;
    QObject m_answerer;
    int prompts = 0;
};

TEST_F(QuitTest, QuitTwiceAsksOnceAndCancelKeepsEverythingRunning)
{
    std::vector<bool> replies;
    delegate().applicationShouldTerminate([&](bool allowed) { replies.push_back(allowed); });
    delegate().applicationShouldTerminate([&](bool allowed) { replies.push_back(!allowed); });
    ASSERT_TRUE(waitUntil([&] { return app().stepsNavigation().promptMonitorID().has_value(); }));
    EXPECT_TRUE(app().scheduler().isPaused()) << "the scheduler pauses during the prompt";

    answer(StepsNavigation::Choice::cancel);
    ASSERT_TRUE(waitUntil([&] { return !replies.empty(); }));
    EXPECT_EQ(replies, std::vector<bool>{false});
    EXPECT_EQ(prompts, 1);
    EXPECT_FALSE(delegate().isQuitting());
    EXPECT_FALSE(app().scheduler().isPaused());
    EXPECT_TRUE(app().scheduler().isStarted());
    EXPECT_EQ(m_browser.stops, 0);
    EXPECT_FALSE(app().browser().isStopping());

    // A later quit is decided afresh; confirming stops the browser client, then the scheduler.
    delegate().applicationShouldTerminate([&](bool allowed) { replies.push_back(allowed); });
    answer(StepsNavigation::Choice::discard);
    ASSERT_TRUE(waitUntil([&] { return replies.size() == 2; }));
    EXPECT_TRUE(replies[1]);
    EXPECT_EQ(prompts, 2);
    EXPECT_TRUE(delegate().isQuitting());
    EXPECT_EQ(m_browser.stops, 1);
    EXPECT_TRUE(m_browser.schedulerRanAtStop);
    EXPECT_TRUE(m_browser.schedulerPausedAtStop);
    EXPECT_FALSE(app().scheduler().isStarted());
    EXPECT_TRUE(app().browser().isStopping());
}

TEST_F(QuitTest, ClosingTheWindowAsksAndKeepsTheAppAndTheWindow)
{
    TavlenScenes scenes(app());
    ASSERT_NE(scenes.mainWindow(), nullptr) << "the launch asked for the main window";
    ui::MainWindow* window = scenes.mainWindow();
    EXPECT_EQ(delegate().mainWindow(), window);
    // Its default size, narrowed to a screen that is smaller (the offscreen one is 800 wide).
    EXPECT_EQ(window->height(), 640);
    EXPECT_LE(window->width(), 960);
    EXPECT_GE(window->width(), 700);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavlen"));
    ASSERT_TRUE(window->isVisible());

    window->close();
    answer(StepsNavigation::Choice::cancel);
    ASSERT_TRUE(waitUntil([&] { return !app().stepsNavigation().isBusy(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());

    window->close();
    ASSERT_TRUE(waitUntil([&] { return app().stepsNavigation().promptMonitorID().has_value(); }));
    window->close(); // ignored while the prompt shows
    app().stepsNavigation().decide(StepsNavigation::Choice::discard);
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(prompts, 2);
    EXPECT_FALSE(delegate().isQuitting());
    EXPECT_TRUE(app().scheduler().isStarted());

    // Opening again shows the same window.
    delegate().requestMainWindow();
    EXPECT_EQ(scenes.mainWindow(), window);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(QuitTest, AQuitWithTheWindowClosedBringsItBackBeforeAsking)
{
    TavlenScenes scenes(app());
    ui::MainWindow* window = scenes.mainWindow();
    ASSERT_NE(window, nullptr);
    window->hide(); // as a close the user allowed leaves it
    std::optional<bool> reply;
    delegate().applicationShouldTerminate([&](bool allowed) { reply = allowed; });
    ASSERT_TRUE(waitUntil([&] { return app().stepsNavigation().promptMonitorID().has_value(); }));
    EXPECT_TRUE(window->isVisible()) << "the prompt shows without its window";
    app().stepsNavigation().decide(StepsNavigation::Choice::cancel);
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    EXPECT_TRUE(window->isVisible());
}

// A checkpoint asks nothing and holds no check, even with a change unsaved.
TEST_F(QuitTest, ACheckpointAsksNothingAndKeepsChecking)
{
    RecordingSessionManager manager;
    SessionEnd end(delegate(), manager);
    end.handleSaveYourself(false, true);
    EXPECT_EQ(manager.calls, std::vector<std::string>{"saveDone"});
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts, 0);
    EXPECT_FALSE(delegate().isQuitting());
    EXPECT_FALSE(app().scheduler().isPaused());
    EXPECT_TRUE(app().scheduler().isStarted());
}

// The answer to the prompt cancels the logout or lets it go on; then the checks wait for the session's end,
// which ends Tavlen, or for the session going on, which resumes them.
TEST_F(QuitTest, ALogoutAsksAndWaitsForTheSessionsEnd)
{
    int exits = 0;
    delegate().exitEventLoop = [&] { ++exits; };
    {
        SCOPED_TRACE("cancel");
        answerWhenAsked(StepsNavigation::Choice::cancel);
        RecordingSessionManager manager;
        SessionEnd end(delegate(), manager);
        end.handleSaveYourself(true, true);
        end.handleInteractionGranted();
        ASSERT_TRUE(waitUntil([&] { return manager.calls.size() == 3; }));
        EXPECT_EQ(manager.calls, logoutCancelled);
        end.handleShutdownCancelled();
        EXPECT_FALSE(delegate().isQuitting());
        EXPECT_FALSE(app().scheduler().isPaused());
    }
    QObject::disconnect(&app().stepsNavigation(), nullptr, &m_answerer, nullptr);
    answerWhenAsked(StepsNavigation::Choice::discard);
    RecordingSessionManager manager;
    SessionEnd end(delegate(), manager);
    {
        SCOPED_TRACE("discard, then another client cancels the logout");
        end.handleSaveYourself(true, true);
        end.handleInteractionGranted();
        ASSERT_TRUE(waitUntil([&] { return manager.calls.size() == 3; }));
        EXPECT_EQ(manager.calls, logoutGoesOn);
        EXPECT_TRUE(app().scheduler().isPaused()) << "checks ran while the logout went on";
        end.handleShutdownCancelled();
        EXPECT_FALSE(app().scheduler().isPaused());
        EXPECT_FALSE(delegate().isQuitting());
        EXPECT_EQ(exits, 0);
        EXPECT_EQ(m_browser.stops, 0);
    }
    {
        SCOPED_TRACE("a logout with nothing left to ask ends at die");
        manager.calls.clear();
        end.handleSaveYourself(true, true);
        end.handleInteractionGranted();
        EXPECT_EQ(manager.calls, logoutGoesOn);
        end.handleDie();
        ASSERT_TRUE(waitUntil([&] { return exits == 1; }));
        EXPECT_EQ(m_browser.stops, 1);
        EXPECT_FALSE(app().scheduler().isStarted());
    }
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(storedName(), "Prices");
}

// However the logout ends while its prompt waits, the prompt closes as cancelled, the checks resume at once, the
// change stays unsaved and a later answer quits nothing; a later quit is decided afresh.
TEST_F(QuitTest, ALogoutThatEndsWhileItsPromptWaitsClosesThePrompt)
{
    struct Case
    {
        const char* name;
        std::function<void(SessionEnd&, VirtualTime&)> end;
        std::vector<std::string> calls;
    };

    const std::vector<Case> cases{
        {"the session manager cancels the logout",
         [](SessionEnd& end, VirtualTime&) { end.handleShutdownCancelled(); },
         {"requestInteraction", "saveDone"}},
        {"nobody answers within the bound",
         [](SessionEnd&, VirtualTime& time) { time.advance(sessionEndDecisionBound); },
         logoutCancelled},
        {"the session manager is gone",
         [](SessionEnd& end, VirtualTime&) { end.handleConnectionLost(); },
         {"requestInteraction"}},
    };
    int exits = 0;
    delegate().exitEventLoop = [&] { ++exits; };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        VirtualTime time;
        RecordingSessionManager manager;
        SessionEnd end(delegate(), manager, sessionEndDecisionBound, time);
        end.handleSaveYourself(true, true);
        end.handleInteractionGranted();
        ASSERT_TRUE(waitUntil([&] { return app().stepsNavigation().promptMonitorID().has_value(); }));
        EXPECT_TRUE(app().scheduler().isPaused());
        time.advance(sessionEndDecisionBound - std::chrono::milliseconds(1));
        EXPECT_EQ(manager.calls, std::vector<std::string>{"requestInteraction"}) << "answered before the bound";

        row.end(end, time);
        EXPECT_EQ(manager.calls, row.calls);
        EXPECT_FALSE(app().stepsNavigation().promptMonitorID().has_value()) << "the prompt stayed open";
        EXPECT_FALSE(app().scheduler().isPaused()) << "the checks stayed paused";
        ASSERT_TRUE(waitUntil([&] { return !delegate().isQuitting(); }));
        app().stepsNavigation().decide(StepsNavigation::Choice::discard);
        QCoreApplication::processEvents();
        EXPECT_EQ(exits, 0);
        EXPECT_EQ(manager.calls, row.calls);
        EXPECT_TRUE(app().workspace().changeDraft(m_monitorID)->hasUnsavedChanges());
    }
    // Each logout asked once; a quit afterwards asks again and ends Tavlen.
    EXPECT_EQ(prompts, static_cast<int>(cases.size()));
    delegate().terminate();
    answer(StepsNavigation::Choice::discard);
    ASSERT_TRUE(waitUntil([&] { return exits == 1; }));
    EXPECT_EQ(storedName(), "Prices");
}

// A logout during a quit the user asked for follows that quit's answer; a logout that ends meanwhile leaves the
// user's question open.
TEST_F(QuitTest, ALogoutFollowsAQuitAlreadyBeingDecided)
{
    int exits = 0;
    delegate().exitEventLoop = [&] { ++exits; };
    delegate().terminate(); // Quit from the tray: the prompt shows
    ASSERT_TRUE(waitUntil([&] { return app().stepsNavigation().promptMonitorID().has_value(); }));
    RecordingSessionManager manager;
    SessionEnd end(delegate(), manager);
    end.handleSaveYourself(true, true);
    end.handleInteractionGranted();
    end.handleShutdownCancelled();
    EXPECT_TRUE(app().stepsNavigation().promptMonitorID().has_value());
    EXPECT_TRUE(app().scheduler().isPaused());

    manager.calls.clear();
    end.handleSaveYourself(true, true);
    end.handleInteractionGranted();
    app().stepsNavigation().decide(StepsNavigation::Choice::discard);
    ASSERT_TRUE(waitUntil([&] { return exits == 1; }));
    EXPECT_EQ(manager.calls, logoutGoesOn);
    EXPECT_EQ(prompts, 1);
}

// Without leave to ask, a logout is answered at once and asks nothing; the session manager's "die" then ends
// Tavlen, and SIGTERM does even while a prompt waits, without saving the unsaved change.
TEST_F(QuitTest, EndingWithoutAskingStopsEverythingAndSavesNothing)
{
    int exits = 0;
    delegate().exitEventLoop = [&] { ++exits; };
    RecordingSessionManager manager;
    SessionEnd end(delegate(), manager);
    end.handleSaveYourself(true, false);
    EXPECT_EQ(manager.calls, std::vector<std::string>{"saveDone"});
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(exits, 0);

    end.handleDie();
    ASSERT_TRUE(waitUntil([&] { return exits == 1; }));
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(m_browser.stops, 1);
    EXPECT_FALSE(app().scheduler().isStarted());
    EXPECT_TRUE(delegate().isEnding());
    EXPECT_EQ(storedName(), "Prices");
}

TEST_F(QuitTest, SigtermEndsTavlenWhileAQuitPromptWaits)
{
    int exits = 0;
    delegate().exitEventLoop = [&] { ++exits; };
    delegate().terminate();
    ASSERT_TRUE(waitUntil([&] { return app().stepsNavigation().promptMonitorID().has_value(); }));
    delegate().terminate(); // a second quit is ignored while deciding
    delegate().terminateWithoutAsking();
    ASSERT_TRUE(waitUntil([&] { return exits == 1; }));
    EXPECT_EQ(m_browser.stops, 1);
    EXPECT_FALSE(app().scheduler().isStarted());
    EXPECT_EQ(storedName(), "Prices");
    // The prompt left open ends with the application; answering it now changes nothing.
    app().stepsNavigation().decide(StepsNavigation::Choice::cancel);
    QCoreApplication::processEvents();
    EXPECT_EQ(exits, 1);
}

// How Tavlen comes to end, and what was under way before.
struct EndingCase
{
    enum class Before
    {
        nothing,
        allowedLogout, // the user answered the logout's question: the session may end
        waitingLogout, // the logout's question waits for its answer
    };

    const char* name;
    Before before;
    std::function<void(AppDelegate&, SessionEnd&)> end;
};

void PrintTo(const EndingCase& row, std::ostream* out)
{
    *out << row.name;
}

class QuitWhileEndingTest : public QuitTest, public ::testing::WithParamInterface<EndingCase>
{};

// Once Tavlen ends, the session manager's connection closing (as it does after "die") or a logout cancelled
// resumes no check and clears no quit, and a second quit starts no decision: the end goes on, once.
TEST_P(QuitWhileEndingTest, NothingResumesWhileTavlenEnds)
{
    using Before = EndingCase::Before;
    const EndingCase& row = GetParam();
    int exits = 0;
    delegate().exitEventLoop = [&] { ++exits; };
    int decisions = 0;
    QObject::connect(&delegate(), &AppDelegate::terminationDecided, &m_answerer, [&] { ++decisions; });
    if (row.before != Before::waitingLogout) {
        answerWhenAsked(StepsNavigation::Choice::discard);
    }
    RecordingSessionManager manager;
    SessionEnd end(delegate(), manager);
    if (row.before != Before::nothing) {
        end.handleSaveYourself(true, true);
        end.handleInteractionGranted();
        ASSERT_TRUE(waitUntil([&] {
            return row.before == Before::allowedLogout ? manager.calls == logoutGoesOn
                                                       : app().stepsNavigation().promptMonitorID().has_value();
        }));
    }
    m_browser.gate.close();
    row.end(delegate(), end);
    ASSERT_TRUE(waitUntil([&] { return m_browser.gate.arrived() == 1; })) << "the end did not begin";
    const int decided = decisions;
    const int asked = prompts;

    end.handleConnectionLost();
    end.handleShutdownCancelled();
    delegate().terminate();
    delegate().applicationShouldTerminate([](bool) { ADD_FAILURE() << "a quit while ending was answered"; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(app().scheduler().isPaused()) << "the checks resumed while Tavlen ends";
    EXPECT_TRUE(delegate().isQuitting());
    EXPECT_EQ(prompts, asked);
    EXPECT_EQ(decisions, decided);
    EXPECT_EQ(exits, 0);

    m_browser.gate.open();
    ASSERT_TRUE(waitUntil([&] { return exits == 1; }));
    EXPECT_FALSE(app().scheduler().isStarted());
    EXPECT_EQ(m_browser.stops, 1);
    // A question left open ends with the application: cancelling it now resumes nothing.
    if (app().stepsNavigation().promptMonitorID()) {
        app().stepsNavigation().decide(StepsNavigation::Choice::cancel);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(app().scheduler().isPaused());
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(storedName(), "Prices");
}

INSTANTIATE_TEST_SUITE_P(
    Endings,
    QuitWhileEndingTest,
    ::testing::Values(EndingCase{"die after an allowed logout",
                                 EndingCase::Before::allowedLogout,
                                 [](AppDelegate&, SessionEnd& end) { end.handleDie(); }},
                      EndingCase{"SIGTERM after an allowed logout",
                                 EndingCase::Before::allowedLogout,
                                 [](AppDelegate& delegate, SessionEnd&) { delegate.terminateWithoutAsking(); }},
                      EndingCase{"die while the logout's question waits",
                                 EndingCase::Before::waitingLogout,
                                 [](AppDelegate&, SessionEnd& end) { end.handleDie(); }},
                      EndingCase{"a quit the user allowed",
                                 EndingCase::Before::nothing,
                                 [](AppDelegate& delegate, SessionEnd&) { delegate.terminate(); }}));

} // namespace
} // namespace tavlen::test
