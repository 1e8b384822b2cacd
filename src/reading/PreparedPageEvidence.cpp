/*
 * Cuts a region out of a screenshot and pairs its PNG with the page evidence of the same crop.
 * Both make and croppedPNG go through cropRect and then pngOfCrop, and the projection receives
 * that crop, not the raw region, so its boxes are measured on the very pixels the PNG shows.
 */
#include "PreparedPageEvidence.h"

#include "Background.h"
#include "PageEvidenceProjection.h"
#include "Png.h"
#include "ReadingFailure.h"
#include "StepsScreenshot.h"

#include <algorithm>
#include <cmath>

namespace tavlen {
namespace {

std::string pngOfCrop(const StepsScreenshot& screenshot, const BrowserRect& crop)
{
    // A screenshot made for a check holds only the crops of its regions.
    if (const RgbaImage* stored = screenshot.regionPixels(crop)) {
        try {
            return encodePng(*stored);
        } catch (const PngError&) {
            throw ReadingFailure::regionNotPrepared();
        }
    }
    RgbaImage pixels;
    try {
        // The casts lose nothing because the crop comes from cropRect, already whole and within
        // the image.
        pixels = cropImage(screenshot.image(),
                           static_cast<std::uint32_t>(crop.x),
                           static_cast<std::uint32_t>(crop.y),
                           static_cast<std::uint32_t>(crop.width),
                           static_cast<std::uint32_t>(crop.height));
    } catch (const PngError&) {
        throw ReadingFailure::regionOutsideScreenshot();
    }
    // Kept apart from the cut above, as both steps throw PngError but must end in different
    // failures.
    try {
        return encodePng(pixels);
    } catch (const PngError&) {
        throw ReadingFailure::regionNotPrepared();
    }
}

} // namespace

QCoro::Task<PreparedPageEvidence> PreparedPageEvidence::prepare(std::shared_ptr<const StepsScreenshot> screenshot,
                                                                BrowserRect region)
{
    // The job owns the screenshot pointer and a copy of the region, so neither depends on the
    // caller while it runs.
    auto job = [screenshot = std::move(screenshot), region] { return make(*screenshot, region); };
    auto task = runInBackground(std::move(job));
    co_return co_await std::move(task);
}

PreparedPageEvidence PreparedPageEvidence::make(const StepsScreenshot& screenshot, const BrowserRect& region)
{
    const BrowserRect crop = cropRect(screenshot, region);
    PreparedPageEvidence evidence;
    evidence.png = pngOfCrop(screenshot, crop);
    evidence.treeJSON = PageEvidenceProjection::project(screenshot, crop);
    return evidence;
}

BrowserRect PreparedPageEvidence::cropRect(const StepsScreenshot& screenshot, const BrowserRect& region)
{
    // Widening keeps partly covered pixels: a region from 10.4 to 15.6 becomes 10 to 16.
    const std::optional<BrowserRect> crop = wholePixelCrop(region, screenshot.image().width, screenshot.image().height);
    if (!crop) {
        throw ReadingFailure::regionOutsideScreenshot();
    }
    return *crop;
}

std::string PreparedPageEvidence::croppedPNG(const StepsScreenshot& screenshot, const BrowserRect& region)
{
    return pngOfCrop(screenshot, cropRect(screenshot, region));
}

} // namespace tavlen
