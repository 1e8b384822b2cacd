/*
 * Places page rectangles on a crop of the screenshot and compares rectangles by their edges. The
 * constructor refuses geometry that cannot be mapped and works out the crop's place on the page;
 * cropBounds goes the other way, from page to crop pixels. Both use the same CaptureScale, while
 * the image-to-content ratios serve only as a check.
 */
#include "CropMapping.h"

#include "ReadingFailure.h"

#include <algorithm>
#include <cmath>

namespace tavlen {
namespace {

struct Edges
{
    double minX, minY, maxX, maxY;
};

Edges edgesOf(const BrowserRect& rect)
{
    // An x of 10 with width -4 becomes the edges 6 and 10.
    const double x = rect.width < 0 ? rect.x + rect.width : rect.x;
    const double y = rect.height < 0 ? rect.y + rect.height : rect.y;
    return {x, y, x + std::abs(rect.width), y + std::abs(rect.height)};
}

double roundedToTenth(double value)
{
    // 12.25 gives 12.3. A finite value can still overflow when multiplied by 10, so the check is
    // on the result.
    const double rounded = std::round(value * 10) / 10;
    if (!std::isfinite(rounded)) {
        throw ReadingFailure::regionNotPrepared();
    }
    return rounded;
}

} // namespace

std::optional<BrowserRect> overlapOf(const BrowserRect& a, const BrowserRect& b)
{
    const Edges p = edgesOf(a);
    const Edges q = edgesOf(b);
    const double minX = std::max(p.minX, q.minX);
    const double minY = std::max(p.minY, q.minY);
    const double maxX = std::min(p.maxX, q.maxX);
    const double maxY = std::min(p.maxY, q.maxY);
    // Written so that a NaN edge also counts as no overlap.
    if (!(maxX - minX > 0) || !(maxY - minY > 0)) {
        return std::nullopt;
    }
    return BrowserRect{minX, minY, maxX - minX, maxY - minY};
}

bool containsRect(const BrowserRect& outer, const BrowserRect& inner)
{
    const Edges o = edgesOf(outer);
    const Edges i = edgesOf(inner);
    // Shared edges count as inside, and a NaN edge makes the answer false.
    return i.minX >= o.minX && i.minY >= o.minY && i.maxX <= o.maxX && i.maxY <= o.maxY;
}

CropMapping::CropMapping(const CaptureScale& scale,
                         std::uint32_t imageWidth,
                         std::uint32_t imageHeight,
                         const BrowserRect& contentRect,
                         BrowserRect crop)
    : m_scale(scale)
    , m_content(contentRect)
    , m_crop(crop)
{
    const double imageScaleX = imageWidth / contentRect.width;
    const double imageScaleY = imageHeight / contentRect.height;
    const bool placeable = std::isfinite(contentRect.x) && std::isfinite(contentRect.y) && contentRect.width > 0 &&
                           contentRect.height > 0 && std::isfinite(imageScaleX) && std::isfinite(imageScaleY) &&
                           imageScaleX > 0 && imageScaleY > 0;
    if (!placeable) {
        throw ReadingFailure::regionNotPrepared();
    }
    // At scale 2, with content at (0, 100), a crop at (300, 400) of 600 × 200 pixels lies at (150,
    // 300) on the page and measures 300 × 100.
    m_cropInPage = {contentRect.x + scale.toPage(crop.x),
                    contentRect.y + scale.toPage(crop.y),
                    scale.toPage(crop.width),
                    scale.toPage(crop.height)};
}

BrowserRect CropMapping::cropBounds(const BrowserRect& page) const
{
    // The content origin is in page units and comes off before scaling, the crop origin is in
    // pixels and comes off after. With the crop above, page point (160, 310) lands on (20, 20).
    return {roundedToTenth(m_scale.toImage(page.x - m_content.x) - m_crop.x),
            roundedToTenth(m_scale.toImage(page.y - m_content.y) - m_crop.y),
            roundedToTenth(m_scale.toImage(page.width)),
            roundedToTenth(m_scale.toImage(page.height))};
}

} // namespace tavlen
