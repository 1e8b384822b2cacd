/*
 * Turns a snapshot's base64 PNG into an immutable screenshot and holds the arithmetic that fits
 * regions to its pixels. The work runs in two stages: decode() checks the snapshot and produces
 * planes of pixels, then assemble() moves them into the object together with the page facts. A
 * caller may run both through one make(), or call decode() itself and hand the result over later.
 * Whether Decoded::crops is set tells the second stage if the planes are one whole bitmap or
 * separate pieces.
 */
#include "StepsScreenshot.h"

#include "Base64.h"
#include "CaptureScale.h"
#include "PngRegionDecoder.h"
#include "ReadingFailure.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace tavlen {
namespace {

// Never returns, so the code after a failed check can dereference its optionals without testing
// them again.
[[noreturn]] void refuseImage()
{
    throw ReadingFailure::screenshotUnreadable();
}

} // namespace

// For example, x 90, y 10, width -30, height 20 on an 80 by 100 image spans 60 to 90 across, is
// cut at 80 and gives x 60, y 10, width 20, height 20.
std::optional<BrowserRect> clampRegionToImage(const BrowserRect& rect, double imageWidth, double imageHeight)
{
    if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) || !std::isfinite(rect.height)) {
        return std::nullopt;
    }
    // std::min ignores a NaN bound, which would let the region through uncut; an image less than a pixel
    // across keeps nothing anyway.
    if (!(imageWidth >= 1) || !(imageHeight >= 1)) {
        return std::nullopt;
    }
    double left = rect.width < 0 ? rect.x + rect.width : rect.x;
    double top = rect.height < 0 ? rect.y + rect.height : rect.y;
    // The far edges are taken before the near ones are cut to 0. With x -10 and width 30 the
    // region ends at 20; computed after the cut it would wrongly reach 30.
    double right = left + std::abs(rect.width);
    double bottom = top + std::abs(rect.height);
    left = std::max(left, 0.0);
    top = std::max(top, 0.0);
    right = std::min(right, imageWidth);
    bottom = std::min(bottom, imageHeight);
    // Written so that a NaN extent also counts as too small.
    if (!(right - left >= 1) || !(bottom - top >= 1)) {
        return std::nullopt;
    }
    return BrowserRect{left, top, right - left, bottom - top};
}

std::optional<BrowserRect> wholePixelCrop(const BrowserRect& region, double imageWidth, double imageHeight)
{
    const std::optional<BrowserRect> clamped = clampRegionToImage(region, imageWidth, imageHeight);
    if (!clamped) {
        return std::nullopt;
    }
    // Image pixels are a capture's pixels at scale 1, widened by the same rule as any box of the page.
    const auto whole = [](double size) { return static_cast<std::uint32_t>(std::min(std::floor(size), 4294967295.0)); };
    // The sizes are floored and capped at the largest 32-bit value first, because converting a
    // double beyond that range is undefined.
    const std::optional<PngRegion> pixels =
        CaptureScale(1).pixelsCovering(*clamped, whole(imageWidth), whole(imageHeight));
    if (!pixels) {
        return std::nullopt;
    }
    return BrowserRect{static_cast<double>(pixels->x),
                       static_cast<double>(pixels->y),
                       static_cast<double>(pixels->width),
                       static_cast<double>(pixels->height)};
}

// The page tree is a separate argument because the snapshot's own may already have been moved out.
// Each screenshot draws a new id, so two made from one snapshot share only its snapshotID.
// m_regions starts empty and is filled by assemble().
StepsScreenshot::StepsScreenshot(RgbaImage image,
                                 std::string png,
                                 const BrowserSnapshot& snapshot,
                                 BrowserPageTree pageTree,
                                 const CaptureScale& scale)
    : m_id(Uuid::random())
    , m_image(std::move(image))
    , m_png(std::move(png))
    , m_url(snapshot.url)
    , m_capturedAt(snapshot.capturedAt)
    , m_pageTree(std::move(pageTree))
    , m_snapshotID(snapshot.snapshotID)
    , m_contentRect(snapshot.contentRect)
    , m_geometry(snapshot.geometry)
    , m_scale(scale)
{}

// Only the widths are compared; the height plays no part.
CaptureScale StepsScreenshot::scaleShown(const BrowserSnapshot& snapshot)
{
    return CaptureScale::of(static_cast<double>(snapshot.imageWidth), snapshot.contentRect.width);
}

std::shared_ptr<const StepsScreenshot> StepsScreenshot::make(const BrowserSnapshot& snapshot,
                                                             const std::optional<std::vector<BrowserRect>>& onlyRegions)
{
    return assemble(snapshot, snapshot.pageTree, decode(snapshot, onlyRegions, {}), scaleShown(snapshot));
}

std::shared_ptr<const StepsScreenshot> StepsScreenshot::make(BrowserSnapshot&& snapshot,
                                                             const std::optional<std::vector<BrowserRect>>& onlyRegions)
{
    // Runs as its own statement before anything is moved, so a snapshot that is refused stays
    // intact. In the next line std::move only casts, so scaleShown() still reads a complete
    // snapshot.
    Decoded decoded = decode(snapshot, onlyRegions, {});
    return make(std::move(snapshot), std::move(decoded), scaleShown(snapshot));
}

// The checks run from cheap to costly: page tree, base64, header size, pixel limit, and only then
// the pixels.
StepsScreenshot::Decoded StepsScreenshot::decode(const BrowserSnapshot& snapshot,
                                                 const std::optional<std::vector<BrowserRect>>& onlyRegions,
                                                 const std::vector<PngRegion>& alsoRegions)
{
    snapshot.pageTree.validate(snapshot.snapshotID);

    std::optional<std::string> png = base64Decode(snapshot.imageBase64);
    if (!png) {
        refuseImage();
    }
    // The size in the header decides before any pixel is inflated: an image larger than announced is refused
    // without allocating its bitmap.
    std::optional<PngSize> size = readPngSize(*png);
    if (!size || snapshot.imageWidth <= 0 || snapshot.imageHeight <= 0 ||
        static_cast<std::int64_t>(size->width) != snapshot.imageWidth ||
        static_cast<std::int64_t>(size->height) != snapshot.imageHeight) {
        refuseImage();
    }
    // A sound image of a page too large at its scale (a tall page at 2.625 soon is): trying again cannot help.
    if (std::uint64_t{size->width} * size->height > maximumPixels) {
        // Both factors are multiplied in 64 bits, so the product cannot wrap. 16,384 × 8,192
        // equals the limit and passes; one more row is refused.
        throw ReadingFailure::screenshotTooLarge();
    }
    std::vector<CapturePixels::Plane> planes;
    std::optional<std::vector<BrowserRect>> crops;
    try {
        if (onlyRegions) {
            // alsoRegions go first and the crops after them; assemble() finds the crops by
            // counting back from the end.
            std::vector<PngRegion> regions = alsoRegions;
            // Set even if no region turns out to lie on the image: an empty list still means that
            // no whole bitmap was decoded.
            crops.emplace();
            for (const BrowserRect& region : *onlyRegions) {
                // A region off the image is skipped without an error, so crops can be shorter than
                // onlyRegions and their indexes need not match.
                if (const auto crop = wholePixelCrop(region, size->width, size->height)) {
                    crops->push_back(*crop);
                    // These doubles were made from 32-bit whole numbers, which a double holds
                    // exactly, so the casts lose nothing.
                    regions.push_back({static_cast<std::uint32_t>(crop->x),
                                       static_cast<std::uint32_t>(crop->y),
                                       static_cast<std::uint32_t>(crop->width),
                                       static_cast<std::uint32_t>(crop->height)});
                }
            }
            // The results are paired with regions by index below, so this relies on one bitmap per
            // region in the order asked.
            std::vector<RgbaImage> pixels = decodePngRegions(*png, regions, maximumPixels);
            for (std::size_t i = 0; i < regions.size(); ++i) {
                planes.push_back({regions[i], std::move(pixels[i])});
            }
        } else {
            RgbaImage image = decodePng(*png, maximumPixels);
            if (image.width != size->width || image.height != size->height) {
                refuseImage();
            }
            planes.push_back({PngRegion{0, 0, image.width, image.height}, std::move(image)});
        }
    } catch (const PngError&) {
        refuseImage();
    } catch (const std::bad_alloc&) {
        // A bitmap within the limit that memory cannot hold right now is as unusable as a broken file.
        refuseImage();
    }
    return {std::move(*png), CapturePixels(size->width, size->height, std::move(planes)), std::move(crops)};
}

std::shared_ptr<const StepsScreenshot>
StepsScreenshot::make(BrowserSnapshot&& snapshot, Decoded decoded, const CaptureScale& scale)
{
    // Only the page tree leaves the snapshot here; assemble() still copies the other facts from
    // it.
    BrowserPageTree pageTree = std::move(snapshot.pageTree);
    return assemble(snapshot, std::move(pageTree), std::move(decoded), scale);
}

std::shared_ptr<const StepsScreenshot> StepsScreenshot::assemble(const BrowserSnapshot& snapshot,
                                                                 BrowserPageTree pageTree,
                                                                 Decoded decoded,
                                                                 const CaptureScale& scale)
{
    // Read before takePlanes(), which takes the pixels out of the object.
    const std::uint32_t width = decoded.pixels.imageWidth();
    const std::uint32_t height = decoded.pixels.imageHeight();
    std::vector<CapturePixels::Plane> planes = std::move(decoded.pixels).takePlanes();
    // Has the size but no pixels until a whole bitmap replaces it, so check for pixels before
    // indexing into image().
    RgbaImage image{width, height, {}};
    if (!decoded.crops && !planes.empty()) {
        image = std::move(planes.front().pixels);
    }
    // The constructor is private, which std::make_shared cannot reach. The pointer is not yet
    // const, so the regions can still be added below.
    std::shared_ptr<StepsScreenshot> screenshot(
        new StepsScreenshot(std::move(image), std::move(decoded.png), snapshot, std::move(pageTree), scale));
    if (decoded.crops) {
        // With three alsoRegions and two crops there are five planes: first is 3, planes 3 and 4
        // are kept, and the others are freed on return.
        const std::size_t first = planes.size() - decoded.crops->size();
        for (std::size_t i = 0; i < decoded.crops->size(); ++i) {
            screenshot->m_regions.emplace_back((*decoded.crops)[i], std::move(planes[first + i].pixels));
        }
    }
    return screenshot;
}

// Compares exactly, which works because the stored crops are whole numbers. Pass what
// wholePixelCrop() gives, not the raw region: one with fractions finds nothing. The pointer is
// valid as long as the screenshot lives.
const RgbaImage* StepsScreenshot::regionPixels(const BrowserRect& crop) const
{
    for (const auto& [rect, pixels] : m_regions) {
        if (rect.x == crop.x && rect.y == crop.y && rect.width == crop.width && rect.height == crop.height) {
            return &pixels;
        }
    }
    return nullptr;
}

} // namespace tavlen
