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

// A look is at the capture's scale, and its image starts on one of the capture's pixels, within these.
constexpr double scaleTolerance = 0.001;
constexpr double pixelTolerance = 0.05;
// A look takes in this much of the page around the part (CSS px): the tile Chrome left blank may reach past the box
// it was found in, and the look's pixels are used there too.
constexpr double lookMarginCss = 64;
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

// The look's pixels at the capture's region, or none where the look does not show it at the capture's scale.
std::optional<RgbaImage> pixelsOfLook(const BrowserSnapshot& look, const PngRegion& region, double scale)
{
    const std::optional<std::string> png = base64Decode(look.imageBase64);
    const std::optional<PngSize> size = png ? readPngSize(*png) : std::nullopt;
    if (!size || !(look.contentRect.width > 0) || !std::isfinite(look.contentRect.x) ||
        !std::isfinite(look.contentRect.y)) {
        return std::nullopt;
    }
    if (std::abs(size->width / look.contentRect.width - scale) > scaleTolerance) {
        return std::nullopt;
    }
    const double left = region.x - look.contentRect.x * scale;
    const double top = region.y - look.contentRect.y * scale;
    const double x = std::round(left);
    const double y = std::round(top);
    if (std::abs(left - x) > pixelTolerance || std::abs(top - y) > pixelTolerance || x < 0 || y < 0 ||
        x + region.width > size->width || y + region.height > size->height) {
        return std::nullopt;
    }
    const PngRegion within{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), region.width, region.height};
    try {
        std::vector<RgbaImage> pixels = decodePngRegions(*png, {&within, 1}, StepsScreenshot::maximumPixels);
        return std::move(pixels.front());
    } catch (const PngError&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace

JudgedCapture::JudgedCapture(BrowserSnapshot snapshot,
                             StepsScreenshot::Decoded decoded,
                             UndrawnJudge judge,
                             double scale)
    : m_snapshot(std::move(snapshot))
    , m_decoded(std::move(decoded))
    , m_judge(std::move(judge))
    , m_scale(scale)
{}

JudgedCapture JudgedCapture::judge(BrowserSnapshot snapshot,
                                   std::optional<std::vector<BrowserRect>> onlyRegions,
                                   std::stop_token stop)
{
    // The image's size is checked by decoding; until then the judge is laid out at the size the snapshot gives.
    const auto width = static_cast<std::uint32_t>(std::clamp<std::int64_t>(snapshot.imageWidth, 0, UINT32_MAX));
    const auto height = static_cast<std::uint32_t>(std::clamp<std::int64_t>(snapshot.imageHeight, 0, UINT32_MAX));
    const double scale = snapshot.contentRect.width > 0 ? width / snapshot.contentRect.width : 1;
    UndrawnJudge judge(snapshot.pageTree, scale, width, height);
    StepsScreenshot::Decoded decoded = StepsScreenshot::decode(snapshot, onlyRegions, judge.regions());
    // The decoded bytes are kept; the text they came from is not needed again.
    std::string().swap(snapshot.imageBase64);
    JudgedCapture capture(std::move(snapshot), std::move(decoded), std::move(judge), scale);
    capture.m_suspects = capture.m_judge.suspects(capture.m_decoded.pixels, stop);
    capture.m_seen = capture.m_suspects.size();
    return capture;
}

const UndrawnPart* JudgedCapture::suspect() const
{
    return m_suspects.empty() ? nullptr : &m_suspects.front();
}

BrowserRect JudgedCapture::areaAround(const PngRegion& box) const
{
    const double pageWidth = std::floor(m_decoded.pixels.imageWidth() / m_scale);
    const double pageHeight = std::floor(m_decoded.pixels.imageHeight() / m_scale);
    const double left = std::max(0.0, std::floor(box.x / m_scale) - lookMarginCss);
    const double top = std::max(0.0, std::floor(box.y / m_scale) - lookMarginCss);
    const double right = std::min(pageWidth, std::ceil((box.x + box.width) / m_scale) + lookMarginCss);
    const double bottom = std::min(pageHeight, std::ceil((box.y + box.height) / m_scale) + lookMarginCss);
    return {left, top, std::max(right - left, 1.0), std::max(bottom - top, 1.0)};
}

BrowserRect JudgedCapture::lookArea() const
{
    BrowserRect area = areaAround(m_suspects.front().box);
    for (std::size_t i = 1; i < m_suspects.size(); ++i) {
        const BrowserRect wider = unite(area, areaAround(m_suspects[i].box));
        if (wider.height <= std::max(lookHeightCss, area.height)) {
            area = wider;
        }
    }
    return area;
}

PngRegion JudgedCapture::imageRegion(const BrowserRect& area) const
{
    const auto edge = [&](double css, std::uint32_t limit) {
        return static_cast<std::uint32_t>(std::clamp(std::round(css * m_scale), 0.0, static_cast<double>(limit)));
    };
    const std::uint32_t width = m_decoded.pixels.imageWidth();
    const std::uint32_t height = m_decoded.pixels.imageHeight();
    PngRegion region{edge(area.x, width), edge(area.y, height), 0, 0};
    region.width = std::max(edge(area.x + area.width, width), region.x + 1) - region.x;
    region.height = std::max(edge(area.y + area.height, height), region.y + 1) - region.y;
    return region;
}

JudgedCapture::Look JudgedCapture::take(const BrowserSnapshot& look)
{
    const PngRegion front = m_suspects.front().box;
    // The look's pixels over its whole area where it holds them, else over the first part's box alone.
    PngRegion region = imageRegion(lookArea());
    std::optional<RgbaImage> seen = holds(region, front) ? pixelsOfLook(look, region, m_scale) : std::nullopt;
    if (!seen) {
        region = front;
        seen = pixelsOfLook(look, region, m_scale);
    }
    const auto same = [&](const PngRegion& box) {
        const std::optional<RgbaImage> before = m_decoded.pixels.crop(box);
        return seen && before &&
               cropImage(*seen, box.x - region.x, box.y - region.y, box.width, box.height).pixels == before->pixels;
    };
    bool changed = !seen;
    std::vector<UndrawnPart> unsettled;
    for (UndrawnPart& part : m_suspects) {
        if (!seen || !holds(region, part.box)) {
            unsettled.push_back(std::move(part));
        } else if (!same(part.box)) {
            changed = true;
            unsettled.push_back(std::move(part));
        }
    }
    m_suspects = std::move(unsettled);
    if (!changed) {
        return Look::same;
    }
    ++m_changedLooks;
    return Look::changed;
}

std::shared_ptr<const StepsScreenshot> JudgedCapture::screenshot() &&
{
    return StepsScreenshot::make(std::move(m_snapshot), std::move(m_decoded));
}

} // namespace tavlen
