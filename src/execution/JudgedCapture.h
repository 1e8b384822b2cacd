#pragma once

#include "BrowserSnapshot.h"
#include "StepsScreenshot.h"
#include "UndrawnPart.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace tavlen {

// A capture decoded once and judged against its page tree, and the second looks at the parts of it that look
// undrawn. A look with the same pixels settles its part as the page's own; a look with other pixels shows that the
// capture was taken before Chrome had drawn the part: its pixels replace the capture's there and are judged the same
// way, so the part is looked at again while it still looks undrawn. Used by one thread at a time.
class JudgedCapture
{
public:
    // What a look at the next suspect part showed.
    enum class Look
    {
        same,    // the part is the page's own
        changed, // Chrome had not drawn the page when it was captured
    };

    // Decodes the snapshot's image once (whole, or with onlyRegions those regions and the parts judging reads) and
    // judges it. Throws what StepsScreenshot::make throws; CancelledError once stop is requested.
    static JudgedCapture
    judge(BrowserSnapshot snapshot, std::optional<std::vector<BrowserRect>> onlyRegions, std::stop_token stop);

    // The next part to look at again, or none: every part that looked undrawn has been settled.
    const UndrawnPart* suspect() const;

    // How many parts looked undrawn in all, and how many looks changed a part.
    std::size_t suspectsSeen() const { return m_seen; }

    std::size_t changedLooks() const { return m_changedLooks; }

    // The part of the page (CSS px, whole pixels) a look at the suspect captures: its box and some of the page
    // around it, and with them the other suspect parts not far below or above.
    BrowserRect lookArea() const;

    // Compares a look at lookArea() (a snapshot whose contentRect holds it) with the capture at the box of each
    // suspect part in it: those alike are settled. One that differs, or a look that does not show the suspect at the
    // capture's scale, proves the capture was taken before Chrome had drawn the page: it is not to be used.
    Look take(const BrowserSnapshot& look);

    // The screenshot of the capture, every look at it having shown the same pixels.
    std::shared_ptr<const StepsScreenshot> screenshot() &&;

private:
    // A box's area with the page around it, in CSS px; the image pixels of an area.
    BrowserRect areaAround(const PngRegion& box) const;
    PngRegion imageRegion(const BrowserRect& area) const;

    JudgedCapture(BrowserSnapshot snapshot, StepsScreenshot::Decoded decoded, UndrawnJudge judge, double scale);

    BrowserSnapshot m_snapshot;
    StepsScreenshot::Decoded m_decoded;
    UndrawnJudge m_judge;
    double m_scale = 1;
    std::vector<UndrawnPart> m_suspects; // the first is looked at next
    std::size_t m_seen = 0;
    std::size_t m_changedLooks = 0;
};

} // namespace tavlen
