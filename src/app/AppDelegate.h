#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "ActivationPolicy.h"
#include "TaskHandle.h"
#include "Uuid.h"
#endif

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavlen {

class BrowserSessionControlling;
class KeepAwakeSettings;
class MonitorScheduler;
class StepsNavigation;

// How Tavlen starts, shows its main window and quits: a login start stays in the tray, every other path to the
// main window becomes one published open request that the window's scene consumes, the services start once, and
// every quit goes through one decision (unsaved changes, then the browser client, then the scheduler). Main
// thread only.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    // Answers a quit request: true lets the application end.
    using TerminationReply = std::function<void(bool)>;

    AppDelegate();
    ~AppDelegate() override;

    // Handed over by the composition root.
    KeepAwakeSettings* keepAwake = nullptr;
    BrowserSessionControlling* browser = nullptr;
    QPointer<StepsNavigation> stepsNavigation;
    QPointer<MonitorScheduler> scheduler;
    std::function<void()> startServices;
    std::function<void()> refreshLoginItem;
    // The only way the policy changes; by default it is recorded in activationPolicy().
    std::function<void(ActivationPolicy)> setActivationPolicy;
    // Ends the application's event loop once a quit is allowed; by default with status 0.
    std::function<void()> exitEventLoop;

    const std::optional<Uuid>& mainWindowOpenRequest() const { return m_mainWindowOpenRequest; }

    QWidget* mainWindow() const { return m_mainWindow.data(); }

    // Registers the main window; closing it hides it and keeps the object.
    void setMainWindow(QWidget* window);

    ActivationPolicy activationPolicy() const { return m_activationPolicy; }

    bool hasFinishedLaunching() const { return m_hasFinishedLaunching; }

    bool hasRequestedMainWindow() const { return m_hasRequestedMainWindow; }

    bool isQuitting() const { return m_quitting; }

    // A quit was allowed or the application is ending without asking: it will end.
    bool isEnding() const { return m_ending; }

    // Launching has finished: starts the services, then stays in the tray for a login start nobody asked to
    // show, or asks for the main window. Once only.
    void applicationDidFinishLaunching(bool launchedAtLogin);
    void applicationDidBecomeActive();
    // The first accepted URL asks for the main window; the rest are ignored.
    void openURLs(const std::vector<std::string>& urls);

    // Tavlen was started again without a URL.
    void applicationShouldHandleReopen() { requestMainWindow(); }

    // A quit from any path. The first request runs the decision and gets its reply; one made while a decision
    // runs or once Tavlen is ending gets none.
    void applicationShouldTerminate(TerminationReply reply);
    // The application is ending: releases the sleep prevention.
    void applicationWillTerminate();
    // Every quit path's request: the decision, then, when it allows, the end of the event loop with status 0.
    void terminate();
    // Ends the application without asking about unsaved changes, which are left unsaved: the browser client and
    // the scheduler stop, then the event loop ends. For a quit nobody can answer (SIGTERM, the session manager's
    // "die"); it also ends a decision still waiting for its answer. Once only.
    void terminateWithoutAsking();
    // The session is ending and Tavlen may ask its user: the quit decision runs (or the one already running is
    // followed) and reply gets its answer. An allowing answer ends nothing yet: the checks stay paused until the
    // session manager ends Tavlen (terminateWithoutAsking) or the session goes on (sessionEndCancelled).
    void applicationShouldEndSession(TerminationReply reply);
    // The session goes on after all: a decision the session started closes its prompt as if cancelled and ends
    // nothing, whatever is answered later, and the checks it held resume at once. A quit the user asked for is
    // left to its own decision; once Tavlen is ending, nothing changes.
    void sessionEndCancelled();

    bool requestMainWindow();
    bool consumeMainWindowOpenRequest();
    // Restores, raises and activates the registered main window.
    void showMainWindow();
    // Pauses the scheduler, asks about unsaved changes, then stops the browser client and the scheduler; false
    // (with the scheduler resumed) when the user cancels.
    QCoro::Task<bool> prepareForTermination();

Q_SIGNALS:
    void mainWindowOpenRequestChanged();
    // A quit decision ended, whichever request started it.
    void terminationDecided(bool allowed);

private:
    // How far the session's own decision has come.
    enum class SessionHold
    {
        none,
        deciding, // its question is open
        allowed,  // the checks wait for the session's end
    };

    void startDecision(TerminationReply reply, bool forSession);
    // Pauses the scheduler and asks about unsaved changes; false (with the scheduler resumed) when cancelled.
    QCoro::Task<bool> askBeforeEnding();
    void setMainWindowOpenRequest(std::optional<Uuid> request);
    // Stops the browser client, then the scheduler.
    QCoro::Task<void> stopServices();

    std::optional<Uuid> m_mainWindowOpenRequest;
    QPointer<QWidget> m_mainWindow;
    ActivationPolicy m_activationPolicy = ActivationPolicy::regular;
    bool m_hasFinishedLaunching = false;
    bool m_hasRequestedMainWindow = false;
    bool m_quitting = false;
    bool m_ending = false;
    SessionHold m_sessionHold = SessionHold::none;
    // Set when the session went on while its decision was open; one per such decision.
    std::shared_ptr<bool> m_sessionWentOn;
    std::optional<TaskHandle<void>> m_termination;
    std::optional<TaskHandle<void>> m_endWithoutAsking;
};

} // namespace tavlen
