/*
 * Drives start, window requests and quitting through shared state: m_quitting, m_ending and
 * m_sessionHold. A user's quit and a session's end both go through startDecision, whose coroutine
 * awaits the answer, settles that state, emits terminationDecided and then calls the reply.
 * terminateWithoutAsking bypasses the decision and sets m_ending first, which keeps a late cancel
 * from resuming the checks.
 */
#include "AppDelegate.h"

#include "BrowserSessionControlling.h"
#include "KeepAwakeSettings.h"
#include "MainThread.h"
#include "MonitorScheduler.h"
#include "MonitorWorkspace.h"
#include "OpenURL.h"
#include "StepsNavigation.h"

#include <QCoreApplication>
#include <QTimer>

namespace tavlen {

AppDelegate::AppDelegate()
    : setActivationPolicy([this](ActivationPolicy policy) { m_activationPolicy = policy; })
    , exitEventLoop([] { QCoreApplication::exit(0); })
{}

AppDelegate::~AppDelegate() = default;

void AppDelegate::setMainWindow(QWidget* window)
{
    if (window) {
        // With this attribute on, Qt would delete the window when it closes, m_mainWindow would
        // turn null and showMainWindow would have nothing to bring back.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    m_mainWindow = window;
}

void AppDelegate::applicationDidFinishLaunching(bool launchedAtLogin)
{
    Q_ASSERT(isMainThread());
    if (m_hasFinishedLaunching) {
        return;
    }
    // Set before the callbacks run, so a call made from inside them returns early instead of
    // starting the services twice.
    m_hasFinishedLaunching = true;
    if (startServices) {
        startServices();
    }
    if (refreshLoginItem) {
        refreshLoginItem();
    }
    // A window request made before this point, such as an accepted URL, outweighs the login flag,
    // and the window is asked for after all.
    if (launchedAtLogin && !m_hasRequestedMainWindow) {
        setActivationPolicy(ActivationPolicy::accessory);
        return;
    }
    requestMainWindow();
}

void AppDelegate::applicationDidBecomeActive()
{
    if (refreshLoginItem) {
        refreshLoginItem();
    }
}

void AppDelegate::openURLs(const std::vector<std::string>& urls)
{
    for (const auto& url : urls) {
        if (isOpenURL(url)) {
            requestMainWindow();
            return;
        }
    }
}

bool AppDelegate::requestMainWindow()
{
    Q_ASSERT(isMainThread());
    m_hasRequestedMainWindow = true;
    setActivationPolicy(ActivationPolicy::regular);
    // A fresh Uuid differs from a request still waiting, so asking twice emits the change signal
    // twice, though a single consume clears both.
    setMainWindowOpenRequest(Uuid::random());
    return true;
}

bool AppDelegate::consumeMainWindowOpenRequest()
{
    if (!m_mainWindowOpenRequest) {
        return false;
    }
    setMainWindowOpenRequest(std::nullopt);
    return true;
}

void AppDelegate::showMainWindow()
{
    if (QWidget* window = m_mainWindow.data()) {
        if (window->isMinimized()) {
            // Clears only the minimized bit, so a window that was maximized before comes back
            // maximized.
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        }
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void AppDelegate::applicationShouldTerminate(TerminationReply reply)
{
    Q_ASSERT(isMainThread());
    if (m_ending) {
        return;
    }
    if (m_quitting) {
        // While a decision is still open, the new reply is dropped without being called.
        if (m_sessionHold != SessionHold::allowed) {
            return;
        }
        // The session's question was answered and the session has not ended yet: the user's quit goes on alone.
        m_sessionHold = SessionHold::none;
    }
    startDecision(std::move(reply), false);
}

void AppDelegate::applicationShouldEndSession(TerminationReply reply)
{
    Q_ASSERT(isMainThread());
    if (m_ending || m_sessionHold == SessionHold::allowed) {
        reply(true);
        return;
    }
    if (m_quitting) {
        // The user's quit is being decided: its answer is the session's too.
        auto follow = std::make_shared<QMetaObject::Connection>();
        *follow =
            connect(this, &AppDelegate::terminationDecided, this, [follow, reply = std::move(reply)](bool allowed) {
                // The connection is held in a shared pointer because connect returns it only after
                // this lambda is built; dropping it here makes the follower answer once.
                disconnect(*follow);
                reply(allowed);
            });
        return;
    }
    startDecision(std::move(reply), true);
}

void AppDelegate::sessionEndCancelled()
{
    Q_ASSERT(isMainThread());
    if (m_ending) {
        // The end is under way (the session manager's "die", SIGTERM, an allowed quit): a session manager gone
        // meanwhile resumes nothing.
        return;
    }
    switch (m_sessionHold) {
    case SessionHold::none:
        return;
    case SessionHold::deciding:
        *m_sessionWentOn = true;
        // The flag is set before this call, so a decision that finishes inside it already counts
        // as refused. m_quitting stays true until the coroutine ends and clears it.
        if (stepsNavigation && stepsNavigation->promptMonitorID()) {
            stepsNavigation->decide(StepsNavigation::Choice::cancel);
        }
        break;
    case SessionHold::allowed:
        // The session's decision finished with m_quitting still set, so nothing else would clear
        // it, and later quits would be dropped.
        m_quitting = false;
        break;
    }
    m_sessionHold = SessionHold::none;
    if (scheduler) {
        scheduler->resume();
    }
}

void AppDelegate::startDecision(TerminationReply reply, bool forSession)
{
    m_quitting = true;
    if (QWidget* window = m_mainWindow.data(); window && window->isVisible()) {
        window->raise();
        window->activateWindow();
    }
    // One flag per decision, shared with the coroutine. Comparing this pointer with
    // m_sessionWentOn tells whether the session's current decision is this one; for a user's quit
    // it stays false.
    auto wentOn = std::make_shared<bool>(false);
    if (forSession) {
        m_sessionHold = SessionHold::deciding;
        m_sessionWentOn = wentOn;
    }
    // Owned by the delegate: when it goes first, the decision stops and no reply comes.
    m_termination.emplace(
        *this, [this, reply = std::move(reply), forSession, wentOn](std::stop_token) -> QCoro::Task<void> {
            // The question is asked in the main window: one closed from the tray comes back for it. Once the
            // session that asked has gone on, each question left of its decision is answered cancel.
            QMetaObject::Connection onPrompt;
            // Connected before the decision starts, so that a prompt raised at its very beginning
            // is seen too.
            if (stepsNavigation) {
                onPrompt = connect(stepsNavigation, &StepsNavigation::promptMonitorIDChanged, this, [this, wentOn] {
                    if (!stepsNavigation || !stepsNavigation->promptMonitorID()) {
                        return;
                    }
                    if (!*wentOn) {
                        requestMainWindow();
                        return;
                    }
                    // Put off to the next turn of the event loop, so the prompt is not decided
                    // while its own change signal is being delivered. The conditions are checked
                    // again because the decision may have ended by then.
                    QTimer::singleShot(0, this, [this, wentOn] {
                        if (stepsNavigation && stepsNavigation->promptMonitorID() && m_sessionWentOn == wentOn) {
                            stepsNavigation->decide(StepsNavigation::Choice::cancel);
                        }
                    });
                });
            }
            // A session's end only asks, since the services must keep working if the session goes
            // on; a user's quit also stops them.
            auto deciding = forSession ? askBeforeEnding() : prepareForTermination();
            bool allowed = co_await std::move(deciding);
            disconnect(onPrompt);
            if (forSession) {
                // An answer of true that arrives after the session went on becomes false, which
                // also lets m_quitting be cleared below.
                allowed = allowed && !*wentOn;
                if (m_sessionWentOn == wentOn) {
                    m_sessionWentOn.reset();
                    m_sessionHold = allowed ? SessionHold::allowed : SessionHold::none;
                }
            } else if (allowed) {
                m_ending = true;
            }
            // If terminateWithoutAsking began during the wait, m_quitting must stay set despite a
            // refusal.
            if (!allowed && !m_ending) {
                m_quitting = false;
            }
            Q_EMIT terminationDecided(allowed);
            if (reply) {
                reply(allowed);
            }
        });
}

void AppDelegate::applicationWillTerminate()
{
    if (keepAwake) {
        keepAwake->releaseForQuit();
    }
}

void AppDelegate::terminate()
{
    applicationShouldTerminate([this](bool allowed) {
        if (allowed) {
            applicationWillTerminate();
            exitEventLoop();
        }
    });
}

void AppDelegate::terminateWithoutAsking()
{
    Q_ASSERT(isMainThread());
    // The handle is never reset, so it doubles as the once-only mark; emplacing again would
    // destroy the task that is running.
    if (m_endWithoutAsking) {
        return;
    }
    m_quitting = true;
    m_ending = true;
    // Beside a decision that may still wait for its prompt: that one is left unanswered and ends with the loop.
    m_endWithoutAsking.emplace(*this, [this](std::stop_token) -> QCoro::Task<void> {
        if (scheduler) {
            scheduler->setPaused(true);
        }
        co_await stopServices();
        applicationWillTerminate();
        exitEventLoop();
    });
}

QCoro::Task<bool> AppDelegate::prepareForTermination()
{
    auto asking = askBeforeEnding();
    if (const bool allowed = co_await std::move(asking); !allowed) {
        co_return false;
    }
    co_await stopServices();
    co_return true;
}

QCoro::Task<bool> AppDelegate::askBeforeEnding()
{
    if (scheduler) {
        scheduler->setPaused(true);
    }
    // Without a StepsNavigation nothing is asked and the answer is true.
    if (QPointer<StepsNavigation> navigation = stepsNavigation) {
        const bool allowed = co_await navigation->allowLeaving(true);
        if (!allowed) {
            // A cancel that comes while Tavlen ends without asking resumes nothing.
            if (scheduler && !m_ending) {
                scheduler->resume();
            }
            co_return false;
        }
    }
    co_return true;
}

QCoro::Task<void> AppDelegate::stopServices()
{
    if (browser) {
        co_await browser->stop();
    }
    // Checked after the await, because the scheduler may have been destroyed while the browser was
    // stopping.
    if (scheduler) {
        scheduler->stop();
    }
}

void AppDelegate::setMainWindowOpenRequest(std::optional<Uuid> request)
{
    if (request != m_mainWindowOpenRequest) {
        m_mainWindowOpenRequest = request;
        Q_EMIT mainWindowOpenRequestChanged();
    }
}

} // namespace tavlen
