#include "StepsRegionScaling.h"

#include "NumericInputParsers.h"
#include "Step.h"
#include "StepsScreenshot.h"

#include <cmath>

namespace tavlen {
namespace {

// Far below a pixel, far above the error of scaling a region's edges: an edge that scales onto a whole pixel
// stays there rather than being widened by a rounding error.
constexpr double edgeSlack = 1e-6;

std::optional<BrowserRect> contentOf(const std::shared_ptr<const StepsCapture>& capture)
{
    const auto* screenshot = dynamic_cast<const StepsScreenshot*>(capture.get());
    if (!screenshot || !(screenshot->contentRect().width > 0) || !(screenshot->contentRect().height > 0)) {
        return std::nullopt;
    }
    return screenshot->contentRect();
}

} // namespace

std::optional<BrowserRect>
regionAtScale(const BrowserRect& region, double from, double to, std::optional<BrowserRect> content)
{
    const double ratio = to / from;
    const double left = std::floor(region.x * ratio + edgeSlack);
    const double top = std::floor(region.y * ratio + edgeSlack);
    const double right = std::ceil((region.x + region.width) * ratio - edgeSlack);
    const double bottom = std::ceil((region.y + region.height) * ratio - edgeSlack);
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)) {
        return std::nullopt;
    }
    const BrowserRect scaled{left, top, right - left, bottom - top};
    if (!content) {
        return scaled;
    }
    // Chrome's image of a page whose size at the scale is not whole ends in a partial pixel, rounded to the nearest.
    const double imageWidth = std::floor(content->width * to + 0.5);
    const double imageHeight = std::floor(content->height * to + 0.5);
    return clampRegionToImage(scaled, imageWidth, imageHeight).value_or(scaled);
}

void StepsRegionScaling::remember(const Step& openPage)
{
    if (const StepsOpenPageSettings* page = openPage.content().openPageSettings()) {
        if (const std::optional<double> scale = parsePositiveDecimal(page->deviceScaleFactorText())) {
            m_scales[openPage.id()] = *scale;
        }
    }
}

void StepsRegionScaling::follow(const Step& openPage, const std::vector<std::shared_ptr<Step>>& readers)
{
    const StepsOpenPageSettings* page = openPage.content().openPageSettings();
    const std::optional<double> parsed = page ? parsePositiveDecimal(page->deviceScaleFactorText()) : std::nullopt;
    const auto known = m_scales.find(openPage.id());
    if (!parsed || known == m_scales.end()) {
        // A text that is no scale yet leaves the last one standing, for the next valid text to follow from.
        remember(openPage);
        return;
    }
    const double scale = *parsed;
    const double before = known->second;
    if (scale == before) {
        return;
    }
    known->second = scale;
    const std::optional<BrowserRect> content = contentOf(page->screenshot());
    for (const std::shared_ptr<Step>& reader : readers) {
        const std::optional<BrowserRect>& region = reader->region();
        if (!region) {
            continue;
        }
        const auto found = m_anchors.find(reader->id());
        if (page->mobile()) {
            // The layout changed with the scale: the region stays as drawn, and is drawn at this scale from now on.
            if (found != m_anchors.end()) {
                m_anchors.erase(found);
            }
            continue;
        }
        Anchor anchor = found != m_anchors.end() && found->second.placed == *region ? found->second
                                                                                    : Anchor{*region, before, *region};
        const std::optional<BrowserRect> placed = scale == anchor.drawnScale
                                                      ? std::optional(anchor.drawn)
                                                      : regionAtScale(anchor.drawn, anchor.drawnScale, scale, content);
        if (!placed) {
            continue;
        }
        anchor.placed = *placed;
        m_anchors[reader->id()] = anchor;
        reader->setRegion(*placed);
    }
}

} // namespace tavlen
