#include "StepsCaptureService.h"

#include "Background.h"
#include "BridgeFailure.h"
#include "CancelledError.h"
#include "ExecutionLog.h"
#include "ExecutionText.h"
#include "JudgedCapture.h"
#include "MainThread.h"
#include "PageURL.h"
#include "Sleep.h"
#include "StepsBrowser.h"
#include "StepsDocument.h"
#include "StepsOpenPageSettings.h"
#include "StepsScreenshot.h"
#include "Uuid.h"

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tavlen {
namespace {

using namespace std::chrono_literals;

// A stale capture is repeated at most this often by the browser.
constexpr int snapshotRetries = 2;
// A page this many captures in a row show undrawn is not drawn whole: the check fails.
constexpr int undrawnCaptures = 3;
// The extension's code for a command that ran out of its wait.
constexpr std::string_view outOfTime = "timed_out";

void throwIfStopped(const std::stop_token& stop)
{
    if (stop.stop_requested()) {
        throw CancelledError();
    }
}

long long millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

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

    std::optional<JudgedCapture> judged;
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
        judged = co_await captureDrawn(viewport, std::move(onlyRegions), stop);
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
    // The image was decoded once, for judging; the screenshot takes those pixels. The job owns them and hands the
    // page tree to the screenshot rather than copying it.
    auto assemble = [judged = std::move(*judged)]() mutable { return std::move(judged).screenshot(); };
    auto assembling = runInBackground(std::move(assemble), stop);
    std::shared_ptr<const StepsScreenshot> screenshot = co_await std::move(assembling);
    throwIfStopped(stop);
    co_return screenshot;
}

// What the capture phase spent, for the log line that closes it.
struct StepsCaptureService::Tally
{
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    long long captureMs = 0;
    long long judgingMs = 0;
    long long lookMs = 0;
    int captures = 0;
    int looks = 0;
    // Of the captures before the one judged now.
    std::size_t suspectsBefore = 0;
    std::size_t differingBefore = 0;

    void report(const JudgedCapture& judged, const char* outcome) const
    {
        qCInfo(executionLog,
               "Capture phase: %lld ms in all (%d captures %lld ms, decoding and judging %lld ms, %d second looks "
               "%lld ms); %zu parts looked undrawn, %zu looks showed other pixels: %s",
               millisecondsSince(started),
               captures,
               captureMs,
               judgingMs,
               looks,
               lookMs,
               suspectsBefore + judged.suspectsSeen(),
               differingBefore + judged.differingLooks(),
               outcome);
    }
};

QCoro::Task<JudgedCapture> StepsCaptureService::captureDrawn(BrowserCaptureSettings viewport,
                                                             std::optional<std::vector<BrowserRect>> onlyRegions,
                                                             std::stop_token stop)
{
    const CapturePhaseBudget budget(m_time);
    // Chrome draws the page at the device scale asked for; the image's size is that rounded.
    const CaptureScale scale(viewport.deviceScaleFactor);
    Tally tally;
    std::shared_ptr<JudgedCapture> judged;
    // Looks that show a part drawn since the capture prove it was taken before Chrome had drawn the page, and how
    // much it had left undrawn is not known: a part no rule suspects (a strip of a box's background narrower than a
    // tile) may be blank too.
    // The page is then captured whole again and judged the same way, as it is where no look could show a part.
    for (;;) {
        const auto captureStarted = std::chrono::steady_clock::now();
        BrowserSnapshot snapshot = co_await m_browser.captureSnapshot(snapshotRetries, stop);
        throwIfStopped(stop);
        snapshot.checkGeometry(viewport);
        tally.captureMs += millisecondsSince(captureStarted);
        // What the capture was made without (a picture whose bytes had not all arrived) is said in its tree.
        for (const std::string& reason : snapshot.pageTree.reasons) {
            qCInfo(executionLog, "Capture: %s", reason.c_str());
        }
        ++tally.captures;
        // Decoding and judging read every picture and line of text: off the main thread. A stop ends the judging.
        const auto judgingStarted = std::chrono::steady_clock::now();
        auto judge = [snapshot = std::move(snapshot), scale, onlyRegions, stop]() mutable {
            return JudgedCapture::judge(std::move(snapshot), scale, std::move(onlyRegions), stop);
        };
        auto judging = runInBackground(std::move(judge), stop);
        judged = std::make_shared<JudgedCapture>(co_await std::move(judging));
        throwIfStopped(stop);
        tally.judgingMs += millisecondsSince(judgingStarted);

        const Looked looked = co_await lookAgain(judged, budget, tally, stop);
        if (looked == Looked::stands) {
            break;
        }
        if (tally.captures >= undrawnCaptures || !budget.mayCaptureWhole()) {
            if (looked == Looked::undrawn) {
                qCInfo(executionLog, "Chrome had not drawn the whole page in %d captures", tally.captures);
                tally.report(*judged, "the check fails");
                throw BridgeFailure(execution_text::pageNotDrawn);
            }
            for (const UndrawnPart& part : judged->suspects()) {
                qCInfo(executionLog, "No capture left to show it: %s stands as captured", part.describe().c_str());
            }
            break;
        }
        qCInfo(executionLog, "Capturing the whole page again");
        tally.suspectsBefore += judged->suspectsSeen();
        tally.differingBefore += judged->differingLooks();
    }
    tally.report(*judged, "the capture is used");
    co_return std::move(*judged);
}

QCoro::Task<StepsCaptureService::Looked> StepsCaptureService::lookAgain(std::shared_ptr<JudgedCapture> judged,
                                                                        const CapturePhaseBudget& budget,
                                                                        Tally& tally,
                                                                        std::stop_token stop)
{
    const auto notLookedAt = [&](const char* why) {
        for (const UndrawnPart& part : judged->suspects()) {
            qCInfo(executionLog, "%s: not looked at again, %s stands as captured", why, part.describe().c_str());
        }
    };
    while (const UndrawnPart* part = judged->suspect()) {
        const bool wholePage = judged->looksAtTheWholePage();
        if (wholePage ? !budget.mayCaptureWhole() : !budget.mayLook()) {
            // No pair of looks has shown these parts drawn later: the capture stands.
            notLookedAt("No time left for a look");
            co_return Looked::stands;
        }
        const BrowserRect area = judged->lookArea();
        qCInfo(executionLog,
               "Part of the capture looks undrawn (%s): looking at %g,%g %gx%g again%s",
               part->describe().c_str(),
               area.x,
               area.y,
               area.width,
               area.height,
               wholePage ? ", the whole page" : "");
        const auto lookStarted = std::chrono::steady_clock::now();
        std::optional<BrowserSnapshot> look;
        try {
            look = co_await m_browser.capturePart(area, budget.left(), stop);
        } catch (const BridgeFailure& failure) {
            // A look proves nothing about the capture it did not finish.
            if (failure.code() != outOfTime) {
                throw;
            }
            qCInfo(executionLog, "The look ran out of time: %s", failure.what());
        }
        throwIfStopped(stop);
        ++tally.looks;
        tally.lookMs += millisecondsSince(lookStarted);
        if (!look) {
            notLookedAt("The look ran out of time");
            co_return Looked::stands;
        }
        auto compare = [judged, look = std::move(*look)] { return judged->take(look); };
        auto comparing = runInBackground(std::move(compare), stop);
        const JudgedCapture::Look seen = co_await std::move(comparing);
        throwIfStopped(stop);
        // Said only where the look missed a part.
        const std::string unseen =
            seen.unseen > 0 ? "; " + std::to_string(seen.unseen) + " parts not shown on the capture's pixels" : "";
        qCInfo(executionLog,
               "The look (%lld ms): %zu parts the same, %zu drawn since the capture, %zu standing as captured after "
               "%d looks%s%s",
               static_cast<long long>(millisecondsSince(lookStarted)),
               seen.same,
               seen.drawn,
               seen.standing,
               JudgedCapture::looksAtAPart,
               unseen.c_str(),
               seen.undrawn ? "; a part drawn alike on two looks: Chrome had not drawn the page" : "");
        if (seen.undrawn) {
            co_return Looked::undrawn;
        }
        if (seen.unplaceable) {
            co_return Looked::unplaced;
        }
    }
    co_return Looked::stands;
}

} // namespace tavlen
