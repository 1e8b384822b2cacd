#include "StepsCaptureService.h"

#include "Background.h"
#include "BridgeFailure.h"
#include "CancelledError.h"
#include "ExecutionLog.h"
#include "ExecutionText.h"
#include "MainThread.h"
#include "PageURL.h"
#include "Sleep.h"
#include "StepsBrowser.h"
#include "StepsDocument.h"
#include "StepsOpenPageSettings.h"
#include "StepsScreenshot.h"
#include "UndrawnPart.h"
#include "Uuid.h"

#include <chrono>
#include <exception>
#include <utility>

namespace tavlen {
namespace {

// A stale capture is repeated at most this often by the browser.
constexpr int snapshotRetries = 2;
// A capture that shows part of the page undrawn is taken again once: Chrome then has had the time to draw it.
constexpr int maximumCaptures = 2;

void throwIfStopped(const std::stop_token& stop)
{
    if (stop.stop_requested()) {
        throw CancelledError();
    }
}

// A snapshot and the part of it Chrome had not drawn, if any.
struct JudgedSnapshot
{
    BrowserSnapshot snapshot;
    std::optional<UndrawnPart> undrawn;
};

// Keeps `capturing` true for exactly as long as it lives.
class CapturingScope
{
public:
    explicit CapturingScope(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }

    ~CapturingScope() { m_flag = false; }

    CapturingScope(const CapturingScope&) = delete;
    CapturingScope& operator=(const CapturingScope&) = delete;

private:
    bool& m_flag;
};

} // namespace

StepsCaptureService::StepsCaptureService(StepsBrowser& browser, const TimeSource& time)
    : m_browser(browser)
    , m_time(time)
{}

std::optional<std::string> StepsCaptureService::unavailableReason() const
{
    if (m_capturing) {
        return std::string(execution_text::captureActive);
    }
    if (m_browser.isConnected()) {
        if (m_browser.isIdle()) {
            return std::nullopt;
        }
        return std::string(execution_text::chromeBusy);
    }
    return m_browser.connectionState() + std::string(execution_text::connectSuffix);
}

QCoro::Task<std::shared_ptr<const StepsScreenshot>>
StepsCaptureService::capture(std::string url,
                             std::int64_t delaySeconds,
                             BrowserCaptureSettings viewport,
                             StepsOpenPageSettings& settings,
                             std::function<bool()> isCurrent,
                             std::optional<std::vector<BrowserRect>> onlyRegions,
                             std::stop_token stop)
{
    Q_ASSERT(isMainThread());
    // Nothing here suspends until `capturing` is set.
    const std::optional<std::string> pageAddress = pageURL(url);
    if (!pageAddress) {
        throw BridgeFailure(execution_text::enterCaptureURL);
    }
    if (delaySeconds < 0 || delaySeconds > StepsDocument::OpenPage::maximumDelay) {
        throw BridgeFailure(execution_text::captureDelayOutOfRange);
    }
    viewport.validate();
    if (const std::optional<std::string> reason = unavailableReason()) {
        throw BridgeFailure(*reason);
    }
    const std::optional<std::string> connectionID = m_browser.connectionID();
    if (!connectionID) {
        throw BridgeFailure(bridge_text::chromeDisconnected);
    }
    throwIfStopped(stop);
    const CapturingScope scope(m_capturing);
    const std::string executionID = Uuid::random().uppercaseString();

    const auto showPhase = [&settings, &isCurrent](StepsCapturePhase phase) {
        if (!isCurrent || isCurrent()) {
            settings.setPhase(phase);
        }
    };

    std::optional<BrowserSnapshot> snapshot;
    std::exception_ptr failure;
    try {
        showPhase(StepsCapturePhase::loading);
        co_await m_browser.startSession(executionID, *pageAddress, viewport, stop);
        throwIfStopped(stop);
        if (delaySeconds > 0) {
            showPhase(StepsCapturePhase::waiting);
            // The delay counts through a system suspend, as the user's wall time does.
            const auto deadline = m_time.now(TimeSource::Clock::bootTime) + std::chrono::seconds(delaySeconds);
            co_await sleepUntil(deadline, stop, m_time);
            throwIfStopped(stop);
        }
        showPhase(StepsCapturePhase::capturing);
        snapshot = co_await captureDrawn(viewport, stop);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The tab is closed also when opening, waiting or capturing failed; the close's answer does not change
        // what the user is told.
        showPhase(StepsCapturePhase::closing);
        co_await m_browser.finishSession(executionID, *connectionID);
        std::rethrow_exception(failure);
    }

    showPhase(StepsCapturePhase::closing);
    const bool closed = co_await m_browser.finishSession(executionID, *connectionID);
    if (!closed) {
        throw BridgeFailure(execution_text::tabNotClosed);
    }
    throwIfStopped(stop);
    showPhase(StepsCapturePhase::decoding);
    // Decoding a full-page PNG takes long enough to stall the UI. The job owns the snapshot and hands its page tree
    // to the screenshot rather than copying it.
    auto decode = [snapshot = std::move(*snapshot), onlyRegions = std::move(onlyRegions)]() mutable {
        return StepsScreenshot::make(std::move(snapshot), onlyRegions);
    };
    auto decoding = runInBackground(std::move(decode), stop);
    std::shared_ptr<const StepsScreenshot> screenshot = co_await std::move(decoding);
    throwIfStopped(stop);
    co_return screenshot;
}

QCoro::Task<BrowserSnapshot> StepsCaptureService::captureDrawn(BrowserCaptureSettings viewport, std::stop_token stop)
{
    for (int attempt = 1;; ++attempt) {
        const auto started = std::chrono::steady_clock::now();
        BrowserSnapshot snapshot = co_await m_browser.captureSnapshot(snapshotRetries, stop);
        throwIfStopped(stop);
        snapshot.checkGeometry(viewport);
        // Judging reads the pixels of every picture and line of text: off the main thread, as decoding is.
        auto judge = [snapshot = std::move(snapshot)]() mutable {
            std::optional<UndrawnPart> undrawn = findUndrawnPart(snapshot);
            return JudgedSnapshot{std::move(snapshot), std::move(undrawn)};
        };
        auto judging = runInBackground(std::move(judge), stop);
        JudgedSnapshot judged = co_await std::move(judging);
        throwIfStopped(stop);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        if (!judged.undrawn) {
            if (attempt > 1) {
                qCInfo(executionLog,
                       "Capture %d was drawn whole (%lld ms)",
                       attempt,
                       static_cast<long long>(took.count()));
            }
            co_return std::move(judged.snapshot);
        }
        // Each capture is its own command with the whole of its time, so a second one is never cut short by the
        // first: a long page at device scale 2 gets its 25 s again.
        qCInfo(executionLog,
               "Capture %d showed part of the page undrawn (%s) after %lld ms: %s",
               attempt,
               judged.undrawn->describe().c_str(),
               static_cast<long long>(took.count()),
               attempt < maximumCaptures ? "capturing it again" : "the check fails");
        if (attempt >= maximumCaptures) {
            throw BridgeFailure(execution_text::pageNotDrawn);
        }
    }
}

} // namespace tavlen
