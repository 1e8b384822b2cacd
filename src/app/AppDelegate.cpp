#include "AppDelegate.h"

#include "BrowserSessionControlling.h"
#include "KeepAwakeSettings.h"
#include "MainThread.h"
#include "MonitorScheduler.h"
#include "MonitorWorkspace.h"
#include "OpenURL.h"
#include "StepsNavigation.h"

#include <QCoreApplication>

namespace tavlen {

AppDelegate::AppDelegate()
    : setActivationPolicy([this](ActivationPolicy policy) { m_activationPolicy = policy; })
    , exitEventLoop([] { QCoreApplication::exit(0); })
{}

AppDelegate::~AppDelegate() = default;

void AppDelegate::setMainWindow(QWidget* window)
{
    if (window) {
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
    m_hasFinishedLaunching = true;
    if (startServices) {
        startServices();
    }
    if (refreshLoginItem) {
        refreshLoginItem();
    }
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
    if (m_quitting) {
        return;
    }
    m_quitting = true;
    if (QWidget* window = m_mainWindow.data(); window && window->isVisible()) {
        window->raise();
        window->activateWindow();
    }
    // Owned by the delegate: when it goes first, the decision stops and no reply comes.
    m_termination.emplace(*this, [this, reply = std::move(reply)](std::stop_token) -> QCoro::Task<void> {
        // The question is asked in the main window: one closed from the tray comes back for it.
        QMetaObject::Connection bringBack;
        if (stepsNavigation) {
            bringBack = connect(stepsNavigation, &StepsNavigation::promptMonitorIDChanged, this, [this] {
                if (stepsNavigation && stepsNavigation->promptMonitorID()) {
                    requestMainWindow();
                }
            });
        }
        const bool allowed = co_await prepareForTermination();
        disconnect(bringBack);
        if (allowed) {
            m_ending = true;
        } else if (!m_ending) {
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
    if (scheduler) {
        scheduler->setPaused(true);
    }
    if (QPointer<StepsNavigation> navigation = stepsNavigation) {
        const bool allowed = co_await navigation->allowLeaving(true);
        if (!allowed) {
            if (scheduler) {
                scheduler->resume();
            }
            co_return false;
        }
    }
    co_await stopServices();
    co_return true;
}

QCoro::Task<void> AppDelegate::stopServices()
{
    if (browser) {
        co_await browser->stop();
    }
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
