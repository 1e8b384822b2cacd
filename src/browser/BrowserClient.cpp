/*
 * Runs the Chrome connection from the main thread: prepares it, ticks it once a second and takes
 * it down. start() launches a set-up task that installs the registrations, hands the selected
 * profile, limits and resources to the shared state and connections, and then opens the listener,
 * whose sockets go to the connections. Profile, session and capture calls are passed on to helpers
 * built on that same state. Coroutines here can outlast the object, so after a wait they check a
 * guarded pointer to the state before touching members. stop() asks the session to end, then
 * clears everything, with a time limit on the wait.
 */
#include "BrowserClient.h"

#include "BridgeFailure.h"
#include "BrowserClientText.h"
#include "BrowserLog.h"
#include "BrowserProfileRepository.h"
#include "CancelledError.h"
#include "FailureDescription.h"
#include "FileDescriptor.h"
#include "InstalledExtension.h"
#include "MainBundle.h"
#include "MainThread.h"
#include "MonitorStoreError.h"
#include "Sleep.h"

#include <QPointer>

#include <unistd.h>

namespace tavlen {

namespace {

using namespace std::chrono_literals;

constexpr auto tickInterval = 1s;
constexpr auto stopWatchdog = 2s;

using Alive = QPointer<BrowserClientState>;

// The sentence of a set-up failure, before the advice to restart.
std::string setUpFailureSentence(std::exception_ptr failure)
{
    // An exception_ptr cannot be inspected directly, so it is rethrown and the first matching
    // handler picks the sentence. The two specific types must stay ahead of std::exception, which
    // would also catch anything derived from it. Other failures put their detail in the log, and
    // the user gets the general sentence.
    try {
        std::rethrow_exception(failure);
    } catch (const BridgeFailure& bridgeFailure) {
        return bridgeFailure.message();
    } catch (const MonitorStoreError& storeError) {
        return storeError.errorDescription();
    } catch (const std::exception& error) {
        qCWarning(browserLog) << "could not prepare the Chrome connection:" << error.what();
    } catch (...) {
        qCWarning(browserLog) << "could not prepare the Chrome connection: unknown failure";
    }
    return std::string(browser_text::setUpFailed);
}

} // namespace

BrowserClient::BrowserClient(BrowserProfileRepository& profileRepository,
                             const TimeSource& time,
                             BrowserBridgeResources resources,
                             Options options,
                             QObject* parent)
    : QObject(parent)
    , m_profileRepository(profileRepository)
    , m_time(time)
    , m_resources(std::move(resources))
    , m_options(std::move(options))
    , m_connections(m_state, m_pending, m_time)
    , m_commands(m_state, m_connections, m_pending, m_profileRepository, m_time)
    , m_session(m_state, m_connections, m_commands, m_pending, m_time)
    , m_cleanup(m_state, m_connections, m_session, m_time)
{
    // The commands are built from the connections, so the way back, from a received message to the
    // commands, can be wired up only after both exist.
    m_connections.setMessageHandler(
        [this](BrowserPeer& sender, BrowserMessage& message) { m_commands.handle(sender, message); });
    m_connections.setSelectedWelcomedHandler([this] { m_commands.followSelectedStatus(); });
    // The braced list needs one element type, so a signal with different parameters cannot join it
    // and needs its own connect().
    for (const auto signal : {&BrowserClientState::profilesChanged,
                              &BrowserClientState::selectedProfileIDChanged,
                              &BrowserClientState::connectionStateChanged,
                              &BrowserClientState::selectingProfileChanged,
                              &BrowserClientState::statusChanged,
                              &BrowserClientState::executionIDChanged,
                              &BrowserClientState::workingChanged,
                              &BrowserClientState::checkingStatusChanged,
                              &BrowserClientState::finishingSessionChanged,
                              &BrowserClientState::hasSelectedStatusChanged}) {
        connect(&m_state, signal, &m_changes, &StepsBrowserChanges::notify);
    }
}

// Unlike stop(), this does not wait for the session to end. After tearDown() the timer and
// listener are already reset, so their branches are skipped.
BrowserClient::~BrowserClient()
{
    if (m_setupTask) {
        m_setupTask->cancel();
    }
    if (m_timer) {
        m_timer->cancel();
    }
    if (m_listener) {
        m_listener->stop();
    }
}

void BrowserClient::start()
{
    TAVLEN_ASSERT_MAIN_THREAD();
    // m_started is not cleared when set-up fails, so a later call does not retry.
    if (m_started || m_state.stopping) {
        return;
    }
    m_started = true;
    if (m_state.isSettingUp()) {
        return;
    }
    // Flag and error are set before the task exists, because set-up may run at once up to its
    // first wait. If it failed there, setting them afterwards would leave the flag on and wipe the
    // error.
    m_state.setSettingUp(true);
    m_state.setConnectionError(std::nullopt);
    m_setupTask.emplace(*this, [this](std::stop_token stop) { return setUp(stop); });
}

QCoro::Task<void> BrowserClient::setUp(std::stop_token stop)
{
    const Alive alive(&m_state);
    // The pointer is tested first, since m_state may be read only while this object lives.
    const auto abandoned = [&] { return !alive || stop.stop_requested() || m_state.stopping; };
    try {
        if (const auto failure = m_resources.failure()) {
            qCWarning(browserLog) << "could not load the browser resources:" << describeFailure(failure).c_str();
        }
        const BrowserConfiguration& config = m_resources.configuration();
        if (m_options.extensionDirectory) {
            requireInstalledExtension(*m_options.extensionDirectory);
        }
        // Held by value in the coroutine's frame, so the loop's references stay valid across the
        // waits.
        const auto registrations = m_options.registrations
                                       ? *m_options.registrations
                                       : BrowserRegistration::standard(mainBundleDirectory(), config);
        // Registrations are installed one after another; an exception from one skips the rest and
        // the listener as well.
        for (const auto& registration : registrations) {
            auto installing = install(registration);
            co_await std::move(installing);
            if (abandoned()) {
                break;
            }
        }
        if (!abandoned() && !m_listener) {
            auto reading = m_profileRepository.selectedProfileID();
            const auto selected = co_await std::move(reading);
            if (!abandoned()) {
                // These must be in place before the listener starts, because a socket can arrive
                // as soon as it does.
                m_state.setSelectedProfileID(selected);
                m_state.setLimits(config.limits);
                m_connections.setResources(m_resources);
                auto listening = startListener(stop);
                co_await std::move(listening);
            }
        }
        if (!abandoned()) {
            m_connections.refreshProfiles();
        }
    } catch (...) {
        // A set-up that was cancelled or overtaken by stop() shows no error.
        if (!abandoned()) {
            reportSetUpFailure(std::current_exception());
        }
    }
    // Tests only that the state exists, not abandoned(): a cancelled set-up must clear the flag
    // too.
    if (alive) {
        m_state.setSettingUp(false);
    }
}

QCoro::Task<void> BrowserClient::install(BrowserRegistration registration)
{
    if (m_options.installRegistration) {
        auto installing = m_options.installRegistration(std::move(registration));
        co_await std::move(installing);
        co_return;
    }
    auto job = [registration = std::move(registration)] { registration.install(); };
    auto installing = m_background.run(std::move(job));
    co_await std::move(installing);
}

QCoro::Task<void> BrowserClient::startListener(std::stop_token stop)
{
    const Alive alive(&m_state);
    // Shared between this coroutine and the background job, so the listener lives until both have
    // let go of it.
    auto listener = std::make_shared<BrowserListener>(m_options.directory);
    // Runs on the listener's thread for every accepted socket and waits for the main thread to take it.
    // The socket closes once neither this call nor the posted job holds it, unless the connections took it.
    auto onAccept = [this, alive](int fd) {
        auto connection = std::make_shared<FileDescriptor>(fd);
        try {
            postToMainAndWait([this, alive, connection] {
                if (alive) {
                    // release() gives the descriptor up to the connections. When the state is gone
                    // it is not called, and the wrapper still closes the socket.
                    m_connections.accept(connection->release());
                }
            });
        } catch (const CancelledError&) {
            // The application is shutting down.
        } catch (const std::exception& error) {
            // Caught here so that one failed hand-over does not throw into the listener's thread.
            qCWarning(browserLog) << "could not take a Chrome connection:" << error.what();
        }
    };
    auto job = [listener, onAccept = std::move(onAccept)] { listener->start(onAccept); };
    auto starting = m_background.run(std::move(job));
    co_await std::move(starting);
    // m_listener is not assigned yet, so a tearDown() during the wait could not reach this
    // listener; it has to be stopped here.
    if (!alive || stop.stop_requested() || m_state.stopping) {
        listener->stop();
        co_return;
    }
    m_listener = std::move(listener);
    startTimer();
}

// The pause comes before each tick, so the first tick is a full interval after the start, and a
// tick lasting 0.2 s puts the next one about 1.2 s after it began.
void BrowserClient::startTimer()
{
    const Alive alive(&m_state);
    m_timer.emplace(*this, [this, alive](std::stop_token stop) -> QCoro::Task<void> {
        while (!stop.stop_requested()) {
            try {
                auto pause = sleepFor(tickInterval, stop, m_time);
                co_await std::move(pause);
            } catch (const CancelledError&) {
            }
            // A cancelled pause is swallowed above, so this test is what ends the loop before
            // m_connections is touched.
            if (stop.stop_requested() || !alive) {
                co_return;
            }
            m_connections.tick();
        }
    });
}

void BrowserClient::reportSetUpFailure(std::exception_ptr failure)
{
    m_state.setConnectionError(setUpFailureSentence(std::move(failure)) +
                               std::string(browser_text::restartAfterCorrecting));
    m_state.setConnectionState(std::string(browser_text::unavailable));
}

QCoro::Task<void> BrowserClient::selectProfile(std::string profileID, std::stop_token stop)
{
    auto selecting = m_commands.selectProfile(std::move(profileID), std::move(stop));
    co_await std::move(selecting);
}

bool BrowserClient::isConnected() const
{
    return m_state.isConnected();
}

bool BrowserClient::isIdle() const
{
    return m_commands.isIdle();
}

std::string BrowserClient::connectionState() const
{
    return m_state.connectionState();
}

// Returns a copy of the selected peer's id, or nullopt when no peer is selected.
std::optional<std::string> BrowserClient::connectionID() const
{
    const auto peer = m_connections.selectedPeer();
    return peer ? std::optional(peer->id) : std::nullopt;
}

QCoro::Task<void> BrowserClient::startSession(std::string executionID,
                                              std::string url,
                                              std::optional<BrowserCaptureSettings> viewport,
                                              std::stop_token stop)
{
    auto starting =
        m_session.startSession(std::move(executionID), std::move(url), std::move(viewport), std::move(stop));
    co_await std::move(starting);
}

QCoro::Task<BrowserSnapshot> BrowserClient::captureSnapshot(int retries, std::stop_token stop)
{
    auto capturing = m_session.captureSnapshot(retries, std::move(stop));
    co_return co_await std::move(capturing);
}

QCoro::Task<BrowserSnapshot>
BrowserClient::capturePart(BrowserRect part, std::chrono::milliseconds wait, std::stop_token stop)
{
    auto capturing = m_session.capturePart(part, wait, std::move(stop));
    co_return co_await std::move(capturing);
}

QCoro::Task<bool> BrowserClient::finishSession(std::string executionID, std::string connectionID)
{
    const Alive alive(&m_state);
    auto finishing = m_cleanup.finishSession(std::move(executionID), std::move(connectionID));
    const bool finished = co_await std::move(finishing);
    // Once its tab is closed, the capture window is titled after the extension's page again, by which it is found.
    if (alive) {
        m_captureWindowAttention.clear();
    }
    co_return finished;
}

QCoro::Task<void> BrowserClient::stop()
{
    TAVLEN_ASSERT_MAIN_THREAD();
    // A second call returns at once, without waiting for the first to complete.
    if (m_state.stopping) {
        co_return;
    }
    // Set before any wait, so that start() refuses and a running set-up gives up at its next
    // check.
    m_state.stopping = true;
    if (m_setupTask) {
        m_setupTask->cancel();
    }
    const Alive alive(&m_state);
    // Chrome gets two seconds to confirm the cancel; then the bridge is torn down, which fails the wait.
    const TaskHandle<void> watchdog(*this, [this, alive](std::stop_token stop) -> QCoro::Task<void> {
        try {
            auto pause = sleepFor(stopWatchdog, stop, m_time);
            co_await std::move(pause);
        } catch (const CancelledError&) {
        }
        // Reached after a cancelled pause as well, so tearDown() can run twice and must stay
        // repeatable.
        if (alive) {
            tearDown();
        }
    });
    auto stopping = m_session.stopSession();
    co_await std::move(stopping);
    if (!alive) {
        co_return;
    }
    tearDown();
    watchdog.cancel();
}

void BrowserClient::tearDown()
{
    m_state.stopping = true;
    if (m_setupTask) {
        m_setupTask->cancel();
    }
    m_state.setSettingUp(false);
    // Timer and listener go before the connections are dropped, so that neither a tick nor a new
    // socket reaches them afterwards.
    if (m_timer) {
        m_timer->cancel();
        m_timer.reset();
    }
    if (m_listener) {
        m_listener->stop();
        m_listener.reset();
    }
    m_connections.dropAll();
    m_state.capture.reset();
    m_state.setExecutionID(std::nullopt);
    m_state.setWorking(false);
}

} // namespace tavlen
