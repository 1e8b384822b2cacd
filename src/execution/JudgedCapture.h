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
// undrawn. A look is asked for on the capture's pixels (CaptureScale::onGrid), and compared with the capture over
// each suspect band and a small margin of its box, nothing else:
// - the capture's pixels there settle the part as the page's own;
// - other pixels in the band, which the capture had plain, are what Chrome drew later only when the next look shows
//   the same: Chrome drew the part after the capture and kept it, so the capture is not to be used;
// - other pixels in the margin alone (a look without something the capture showed) and looks that keep disagreeing
//   with each other (something moving there) prove nothing: after looksAtAPart looks such a part stands as captured.
// A look that does not show a part on the capture's pixels is no look at it: the part is next looked at on the whole
// page, whose capture lies on the capture's pixels as the capture itself does; where even that does not show it, only
// a new capture of the page can.
// Used by one thread at a time.
class JudgedCapture
{
public:
    // A part is looked at at most this often.
    static constexpr int looksAtAPart = 3;

    // What a look showed of the suspect parts it was asked for.
    struct Look
    {
        std::size_t same = 0;     // settled: the capture's pixels
        std::size_t drawn = 0;    // drawn since the capture, to be seen alike on the next look
        std::size_t standing = 0; // looked at looksAtAPart times without being settled: they stand as captured
        std::size_t unseen = 0;   // not shown on the capture's pixels: to be looked at on the whole page
        bool undrawn = false;     // a part two looks in a row showed drawn alike: the capture is not to be used
        bool unplaceable = false; // a look at the whole page did not show a part: only a new capture can
    };

    // Decodes the snapshot's image once (whole, or with onlyRegions those regions and the parts judging reads) and
    // judges it at the scale the capture was asked for. Throws what StepsScreenshot::make throws; CancelledError
    // once stop is requested.
    static JudgedCapture judge(BrowserSnapshot snapshot,
                               CaptureScale scale,
                               std::optional<std::vector<BrowserRect>> onlyRegions,
                               std::stop_token stop);

    // The next part to look at again, or none: every part that looked undrawn has been settled or stands.
    const UndrawnPart* suspect() const;

    // The parts not settled yet, the next one first.
    std::vector<UndrawnPart> suspects() const;

    // How many parts looked undrawn in all, and how many looks showed other pixels at one.
    std::size_t suspectsSeen() const { return m_seen; }

    std::size_t differingLooks() const { return m_differingLooks; }

    // The part of the page (CSS px, on the capture's pixels) a look at the suspect captures: its band and margin,
    // and with them those of the other suspect parts not far below or above; or the whole page.
    BrowserRect lookArea() const;

    // Whether lookArea() is the whole page: a look at it is as costly as a capture.
    bool looksAtTheWholePage() const;

    // Compares a look at lookArea() (a snapshot whose contentRect holds it) with the capture at each suspect part it
    // was asked for, as the class comment says.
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
        bool wholePage = false; // a look did not show it on the capture's pixels: it is looked at on the whole page
        bool done = false;      // settled, or standing as captured
    };

    JudgedCapture(BrowserSnapshot snapshot, StepsScreenshot::Decoded decoded, UndrawnJudge judge, CaptureScale scale);

    BrowserRect page() const;

    // The part of the page on the capture's pixels that holds a suspect's compared region.
    BrowserRect areaOf(const Suspect& suspect) const;

    // Compares what a look showed at a suspect part with the capture there.
    void compare(Suspect& suspect, RgbaImage seen, Look& outcome, bool& differed);

    BrowserSnapshot m_snapshot;
    StepsScreenshot::Decoded m_decoded;
    UndrawnJudge m_judge;
    CaptureScale m_scale;
    std::vector<Suspect> m_suspects; // the first is looked at next
    std::size_t m_seen = 0;
    std::size_t m_differingLooks = 0;
};

} // namespace tavlen
