#pragma once

#include "BrowserSnapshot.h"
#include "CaptureScale.h"
#include "StepsScreenshot.h"
#include "UndrawnPart.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace tavlen {

// A capture decoded once and judged against its page tree, and the second looks at the parts of it that look
// undrawn. A look is compared with the capture over each suspect band and a small margin of its box, nothing else:
// - the capture's pixels there settle the part as the page's own;
// - other pixels in the band, which the capture had plain, are what Chrome drew later only when the next look shows
//   the same: Chrome drew the part after the capture and kept it, so the capture is not to be used;
// - other pixels in the margin alone (a look without something the capture showed), looks that keep disagreeing
//   with each other (something moving there) and a look that does not lie on the capture's pixels prove nothing:
//   after looksAtAPart looks such a part stands as captured.
// Used by one thread at a time.
class JudgedCapture
{
public:
    // A part is looked at at most this often.
    static constexpr int looksAtAPart = 3;

    // What a look showed of the suspect parts it held.
    struct Look
    {
        std::size_t same = 0;   // settled: the capture's pixels
        std::size_t drawn = 0;  // drawn since the capture, to be seen alike on the next look
        std::size_t moving = 0; // looked at looksAtAPart times without being settled: they stand as captured
        bool placed = true;     // false: the look does not lie on the capture's pixels and showed nothing
        bool undrawn = false;   // a part two looks in a row showed drawn alike: the capture is not to be used
    };

    // Decodes the snapshot's image once (whole, or with onlyRegions those regions and the parts judging reads) and
    // judges it. Throws what StepsScreenshot::make throws; CancelledError once stop is requested.
    static JudgedCapture
    judge(BrowserSnapshot snapshot, std::optional<std::vector<BrowserRect>> onlyRegions, std::stop_token stop);

    // The next part to look at again, or none: every part that looked undrawn has been settled or stands.
    const UndrawnPart* suspect() const;

    // The parts not settled yet, the next one first.
    std::vector<UndrawnPart> suspects() const;

    // How many parts looked undrawn in all, and how many looks showed other pixels at one.
    std::size_t suspectsSeen() const { return m_seen; }

    std::size_t differingLooks() const { return m_differingLooks; }

    // The part of the page (CSS px, on the capture's pixel grid) a look at the suspect captures: its band and
    // margin, and with them those of the other suspect parts not far below or above.
    BrowserRect lookArea() const;

    // Compares a look at lookArea() (a snapshot whose contentRect holds it) with the capture at each suspect part it
    // holds, as the class comment says.
    Look take(const BrowserSnapshot& look);

    // The screenshot of the capture.
    std::shared_ptr<const StepsScreenshot> screenshot() &&;

private:
    struct Suspect
    {
        UndrawnPart part;
        PngRegion compared; // the band and its margin, inside the part's box
        RgbaImage captured; // the capture's pixels there
        std::optional<RgbaImage> drawnLater;
        int looks = 0;
        bool done = false; // settled, or standing as captured
    };

    JudgedCapture(BrowserSnapshot snapshot, StepsScreenshot::Decoded decoded, UndrawnJudge judge, CaptureScale scale);

    // The part of the page on the grid whose pixels hold a suspect's compared region.
    BrowserRect areaOf(const Suspect& suspect) const;

    BrowserSnapshot m_snapshot;
    StepsScreenshot::Decoded m_decoded;
    UndrawnJudge m_judge;
    CaptureScale m_scale;
    std::vector<Suspect> m_suspects; // the first is looked at next
    std::size_t m_seen = 0;
    std::size_t m_differingLooks = 0;
};

} // namespace tavlen
