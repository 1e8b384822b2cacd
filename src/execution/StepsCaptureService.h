#pragma once

#include "BrowserSnapshot.h"
#include "CapturePhaseBudget.h"
#include "JudgedCapture.h"
#include "StepsScreenshotCapturing.h"
#include "TimeSource.h"

#include <memory>

namespace tavlen {

class StepsBrowser;

// Turns one Open page step into a screenshot through the browser, one capture at a time in the whole
// application. Main thread only; its state is not observed.
class StepsCaptureService final : public StepsScreenshotCapturing
{
public:
    // The browser (in production the browser client) must outlive the service.
    explicit StepsCaptureService(StepsBrowser& browser, const TimeSource& time = systemTime());

    bool capturing() const override { return m_capturing; }

    // "Another check or browser operation is active." while capturing; with the selected profile connected,
    // nothing when the browser is idle and a busy sentence otherwise; else the browser's connection text with
    // the hint to connect.
    std::optional<std::string> unavailableReason() const override;

    const StepsBrowser& browser() const override { return m_browser; }

    // Every check before the first suspension, so no second capture can slip in between the availability test
    // and `capturing` becoming true. Once the session was started, every failure and a stop close the temporary
    // tab before the error is thrown again.
    QCoro::Task<std::shared_ptr<const StepsScreenshot>> capture(std::string url,
                                                                std::int64_t delaySeconds,
                                                                BrowserCaptureSettings viewport,
                                                                StepsOpenPageSettings& settings,
                                                                std::function<bool()> isCurrent,
                                                                std::optional<std::vector<BrowserRect>> onlyRegions,
                                                                std::stop_token stop) override;

private:
    struct Tally;

    // What the looks at a capture's suspect parts came to.
    enum class Looked
    {
        stands,   // every part settled or stands as captured, or no time was left to look
        undrawn,  // two looks in a row showed a part drawn alike: Chrome had not drawn the page
        unplaced, // a part no look could show on the capture's pixels
    };

    // A snapshot of the session's page that keeps the viewport at the scale asked for, decoded once and judged
    // (JudgedCapture), its suspect parts looked at (lookAgain). Where looks show a part drawn since the capture, or
    // cannot show it at all, the page is captured again; one that three captures in a row, or the last capture the
    // phase had time for, show undrawn fails with "Chrome had not finished drawing the page." The log says what was
    // not looked at and what the phase spent. Throws what captureSnapshot and decoding throw.
    QCoro::Task<JudgedCapture> captureDrawn(BrowserCaptureSettings viewport,
                                            std::optional<std::vector<BrowserRect>> onlyRegions,
                                            std::stop_token stop);

    // Looks at the capture's suspect parts until each is settled or stands, or a look shows that the capture is not
    // to be used. No look starts that the budget has no time for, and one that runs out of time leaves the capture
    // standing.
    QCoro::Task<Looked> lookAgain(std::shared_ptr<JudgedCapture> judged,
                                  const CapturePhaseBudget& budget,
                                  Tally& tally,
                                  std::stop_token stop);

    StepsBrowser& m_browser;
    const TimeSource& m_time;
    bool m_capturing = false;
};

} // namespace tavlen
