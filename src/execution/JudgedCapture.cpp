#include "JudgedCapture.h"

#include "Base64.h"
#include "Png.h"
#include "PngRegionDecoder.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace tavlen {
namespace {

// A look's image is the size of its clip at the capture's scale within this many pixels: Chrome rounds it.
constexpr double lookSizeTolerance = 1;
// A band is compared with this much of its box around it (CSS px): where it ends inside the box, a look that shows
// that edge elsewhere shows the part drawn too.
constexpr double bandMarginCss = 2;
// One look takes in the parts that lie within this height of the page (CSS px) together: a look costs Chrome a round
// trip and a fraction of a second beside it, and a shop's page holds many product shots on white.
constexpr double lookHeightCss = 1600;

BrowserRect unite(const BrowserRect& a, const BrowserRect& b)
{
    const double left = std::min(a.x, b.x);
    const double top = std::min(a.y, b.y);
    return {left, top, std::max(a.x + a.width, b.x + b.width) - left, std::max(a.y + a.height, b.y + b.height) - top};
}

bool holds(const PngRegion& outer, const PngRegion& inner)
{
    return outer.x <= inner.x && outer.y <= inner.y &&
           std::uint64_t{outer.x} + outer.width >= std::uint64_t{inner.x} + inner.width &&
           std::uint64_t{outer.y} + outer.height >= std::uint64_t{inner.y} + inner.height;
}

// The band and a margin of its box around it.
PngRegion comparedRegion(const UndrawnPart& part, const CaptureScale& scale)
{
    const auto margin = static_cast<std::uint32_t>(std::ceil(scale.toImage(bandMarginCss)));
    const std::uint32_t left = std::max(part.x >= margin ? part.x - margin : 0, part.box.x);
    const std::uint32_t top = std::max(part.y >= margin ? part.y - margin : 0, part.box.y);
    const std::uint32_t right = std::min(part.x + part.width + margin, part.box.x + part.box.width);
    const std::uint32_t bottom = std::min(part.y + part.height + margin, part.box.y + part.box.height);
    return {left, top, right - left, bottom - top};
}

// Whether the look shows other pixels in the band itself, which the capture had plain: there Chrome may have drawn
// later what it had left undrawn. Other pixels in the margin alone show motion, or a look that lacks what the
// capture showed; where the band was drawn, the margin's line next to it may differ too, as a scaled picture's
// edge blends with what lies beyond it.
bool drawnInBand(const RgbaImage& seen, const RgbaImage& captured, const UndrawnPart& part, const PngRegion& compared)
{
    const std::uint32_t left = part.x - compared.x;
    const std::uint32_t top = part.y - compared.y;
    for (std::uint32_t y = top; y < top + part.height; ++y) {
        const std::size_t from = (std::size_t{y} * captured.width + left) * 4;
        const std::size_t to = from + std::size_t{part.width} * 4;
        if (!std::equal(captured.pixels.data() + from, captured.pixels.data() + to, seen.pixels.data() + from)) {
            return true;
        }
    }
    return false;
}

// Where the look's image lies on the capture's, or none where it does not show its clip at the capture's scale
// starting on a pixel's edge.
std::optional<PngRegion> placeOf(const BrowserSnapshot& look, const PngSize& size, const CaptureScale& scale)
{
    const BrowserRect& clip = look.contentRect;
    if (!(std::abs(size.width - scale.toImage(clip.width)) <= lookSizeTolerance) ||
        !(std::abs(size.height - scale.toImage(clip.height)) <= lookSizeTolerance)) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> x = scale.pixelAt(clip.x);
    const std::optional<std::int64_t> y = scale.pixelAt(clip.y);
    if (!x || !y || *x < 0 || *y < 0 || *x > UINT32_MAX - std::int64_t{size.width} ||
        *y > UINT32_MAX - std::int64_t{size.height}) {
        return std::nullopt;
    }
    return PngRegion{static_cast<std::uint32_t>(*x), static_cast<std::uint32_t>(*y), size.width, size.height};
}

} // namespace

JudgedCapture::JudgedCapture(BrowserSnapshot snapshot,
                             StepsScreenshot::Decoded decoded,
                             UndrawnJudge judge,
                             CaptureScale scale)
    : m_snapshot(std::move(snapshot))
    , m_decoded(std::move(decoded))
    , m_judge(std::move(judge))
    , m_scale(scale)
{}

JudgedCapture JudgedCapture::judge(BrowserSnapshot snapshot,
                                   CaptureScale scale,
                                   std::optional<std::vector<BrowserRect>> onlyRegions,
                                   std::stop_token stop)
{
    // The image's size is checked by decoding; until then the judge is laid out at the size the snapshot gives.
    const auto width = static_cast<std::uint32_t>(std::clamp<std::int64_t>(snapshot.imageWidth, 0, UINT32_MAX));
    const auto height = static_cast<std::uint32_t>(std::clamp<std::int64_t>(snapshot.imageHeight, 0, UINT32_MAX));
    UndrawnJudge judge(snapshot.pageTree, scale, width, height);
    StepsScreenshot::Decoded decoded = StepsScreenshot::decode(snapshot, onlyRegions, judge.regions());
    // The decoded bytes are kept; the text they came from is not needed again.
    std::string().swap(snapshot.imageBase64);
    JudgedCapture capture(std::move(snapshot), std::move(decoded), std::move(judge), scale);
    for (UndrawnPart& part : capture.m_judge.suspects(capture.m_decoded.pixels, stop)) {
        ++capture.m_seen;
        const PngRegion compared = comparedRegion(part, scale);
        // The judge read the part's box, so its pixels are there.
        if (std::optional<RgbaImage> captured = capture.m_decoded.pixels.crop(compared)) {
            capture.m_suspects.push_back(
                {std::move(part), compared, std::move(*captured), std::nullopt, 0, false, false});
        }
    }
    return capture;
}

const UndrawnPart* JudgedCapture::suspect() const
{
    return m_suspects.empty() ? nullptr : &m_suspects.front().part;
}

std::vector<UndrawnPart> JudgedCapture::suspects() const
{
    std::vector<UndrawnPart> parts;
    for (const Suspect& suspect : m_suspects) {
        parts.push_back(suspect.part);
    }
    return parts;
}

BrowserRect JudgedCapture::page() const
{
    return {0, 0, m_snapshot.contentRect.width, m_snapshot.contentRect.height};
}

BrowserRect JudgedCapture::areaOf(const Suspect& suspect) const
{
    if (suspect.wholePage) {
        return page();
    }
    return m_scale.onGrid(suspect.compared, m_snapshot.contentRect.width, m_snapshot.contentRect.height);
}

BrowserRect JudgedCapture::lookArea() const
{
    BrowserRect area = areaOf(m_suspects.front());
    for (std::size_t i = 1; i < m_suspects.size(); ++i) {
        const BrowserRect wider = unite(area, areaOf(m_suspects[i]));
        if (wider.height <= std::max(lookHeightCss, area.height)) {
            area = wider;
        }
    }
    return area;
}

bool JudgedCapture::looksAtTheWholePage() const
{
    return !m_suspects.empty() && lookArea() == page();
}

JudgedCapture::Look JudgedCapture::take(const BrowserSnapshot& look)
{
    // The parts the look was asked for: those whose pixels the area holds.
    const bool wholePage = looksAtTheWholePage();
    const std::optional<PngRegion> asked =
        m_scale.pixelsCovering(lookArea(), m_decoded.pixels.imageWidth(), m_decoded.pixels.imageHeight());
    std::vector<Suspect*> looked;
    for (Suspect& suspect : m_suspects) {
        if (asked && holds(*asked, suspect.compared)) {
            looked.push_back(&suspect);
        }
    }
    if (looked.empty()) {
        looked.push_back(&m_suspects.front());
    }

    // The look's pixels at each of those parts, where it lies on the capture's pixels and holds them.
    const std::optional<std::string> png = base64Decode(look.imageBase64);
    const std::optional<PngSize> size = png ? readPngSize(*png) : std::nullopt;
    const std::optional<PngRegion> place = size ? placeOf(look, *size, m_scale) : std::nullopt;
    std::vector<PngRegion> within;
    std::vector<Suspect*> shown;
    for (Suspect* suspect : looked) {
        if (place && holds(*place, suspect->compared)) {
            within.push_back({suspect->compared.x - place->x,
                              suspect->compared.y - place->y,
                              suspect->compared.width,
                              suspect->compared.height});
            shown.push_back(suspect);
        }
    }
    std::vector<RgbaImage> seen;
    try {
        if (!within.empty()) {
            seen = decodePngRegions(*png, within, StepsScreenshot::maximumPixels);
        }
    } catch (const PngError&) {
        shown.clear();
    } catch (const std::bad_alloc&) {
        shown.clear();
    }

    Look outcome;
    bool differed = false;
    for (Suspect* suspect : looked) {
        const auto at = std::find(shown.begin(), shown.end(), suspect);
        if (at == shown.end()) {
            // No look at the part: the next one is at the whole page, and where that was one, only a new capture
            // can show it.
            ++outcome.unseen;
            outcome.unplaceable = outcome.unplaceable || wholePage;
            suspect->wholePage = true;
            continue;
        }
        compare(*suspect, std::move(seen[static_cast<std::size_t>(at - shown.begin())]), outcome, differed);
    }
    if (differed) {
        ++m_differingLooks;
    }
    std::erase_if(m_suspects, [](const Suspect& suspect) { return suspect.done; });
    return outcome;
}

void JudgedCapture::compare(Suspect& suspect, RgbaImage seen, Look& outcome, bool& differed)
{
    ++suspect.looks;
    if (seen.pixels == suspect.captured.pixels) {
        ++outcome.same;
        suspect.done = true;
        return;
    }
    differed = true;
    if (!drawnInBand(seen, suspect.captured, suspect.part, suspect.compared)) {
        suspect.drawnLater.reset();
    } else if (suspect.drawnLater && suspect.drawnLater->pixels == seen.pixels) {
        outcome.undrawn = true;
    } else {
        suspect.drawnLater = std::move(seen);
        ++outcome.drawn;
    }
    if (suspect.looks >= looksAtAPart && !outcome.undrawn) {
        ++outcome.standing;
        suspect.done = true;
    }
}

std::shared_ptr<const StepsScreenshot> JudgedCapture::screenshot() &&
{
    return StepsScreenshot::make(std::move(m_snapshot), std::move(m_decoded), m_scale);
}

} // namespace tavlen
