#pragma once

#include "BrowserPageTree.h"
#include "BrowserRect.h"
#include "BrowserSnapshot.h"
#include "CapturePixels.h"
#include "CaptureScale.h"
#include "Png.h"
#include "StepsCapture.h"
#include "Uuid.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavlen {

// The one rule by which a rectangle drawn on a screenshot becomes a region in image pixels: none for a
// non-finite coordinate; a negative extent is standardised by moving the origin; the rectangle is cut to the
// image and refused when less than one pixel wide or high remains. Fractions are kept. Pure.
std::optional<BrowserRect> clampRegionToImage(const BrowserRect& rect, double imageWidth, double imageHeight);

// The pixels a region (in image pixels, as stored on a Read step) is read from: clamped to the image and widened to
// whole pixels. None when nothing of it lies on the image. Pure.
std::optional<BrowserRect> wholePixelCrop(const BrowserRect& region, double imageWidth, double imageHeight);

// The decoded result of one Open page capture: the full-page bitmap, its PNG bytes and the page facts that came
// with it. Immutable once made and shared by reference; safe to read from any thread. Region coordinates
// elsewhere are in the pixel space of image().
class StepsScreenshot final : public StepsCapture
{
public:
    // Validates the page tree (its BridgeFailure passes unchanged, before any image work), then decodes the
    // base64 text strictly and the PNG at once. The PNG's header size must equal the snapshot's image size
    // before its pixels are decoded, so an oversized image is never inflated. Any image problem throws
    // ReadingFailure::screenshotUnreadable(). Any thread.
    //
    // With onlyRegions, the bitmap is not kept: only the wholePixelCrop of each region that lies on the image is
    // decoded (regionPixels), streaming the rows, and image() has the size without pixels. For a check that no view
    // shows, which then never holds the whole bitmap.
    //
    // Its scale is the one its image shows across the page (CaptureScale::of): a capture knows the scale it asked
    // for and gives it to the make() of decoded pixels.
    static std::shared_ptr<const StepsScreenshot>
    make(const BrowserSnapshot& snapshot, const std::optional<std::vector<BrowserRect>>& onlyRegions = std::nullopt);

    // The same, keeping the snapshot's page tree instead of a copy of it.
    static std::shared_ptr<const StepsScreenshot>
    make(BrowserSnapshot&& snapshot, const std::optional<std::vector<BrowserRect>>& onlyRegions = std::nullopt);

    // A snapshot's image decoded once, for a screenshot made later: the PNG's bytes and its pixels, whole (one
    // plane), or with onlyRegions the planes of alsoRegions followed by those of the regions' crops.
    struct Decoded
    {
        std::string png;
        CapturePixels pixels;
        std::optional<std::vector<BrowserRect>> crops; // with onlyRegions: the crops, the last planes
    };

    // What make() checks and decodes, with alsoRegions (of image pixels, each wholly inside the image) decoded in
    // the same pass where only regions are; with the whole bitmap they are in its one plane. Throws as make() does.
    static Decoded decode(const BrowserSnapshot& snapshot,
                          const std::optional<std::vector<BrowserRect>>& onlyRegions,
                          const std::vector<PngRegion>& alsoRegions);

    // The screenshot of pixels decode() gave for the snapshot, with the snapshot's page tree, captured at that scale.
    static std::shared_ptr<const StepsScreenshot>
    make(BrowserSnapshot&& snapshot, Decoded decoded, const CaptureScale& scale);

    // The most pixels a screenshot may have. A capture arrives in one frame of at most 32 MiB, so a real page's
    // bitmap stays within a small multiple of that, while a PNG of a few bytes can declare any size and inflate
    // to nothing: the bitmap may be at most 16 times the largest frame (512 MiB, e.g. 16,384 × 8,192 pixels).
    // Larger images are refused before anything is allocated.
    static constexpr std::uint64_t maximumPixels = std::uint64_t{16} * 32 * 1024 * 1024 / 4;

    const Uuid& id() const { return m_id; }

    const RgbaImage& image() const override { return m_image; }

    // The pixels of a crop decoded at make() for onlyRegions; nullptr for any other rectangle.
    const RgbaImage* regionPixels(const BrowserRect& crop) const;

    // The PNG's bytes.
    const std::string& png() const { return m_png; }

    const std::string& url() const { return m_url; }

    const std::string& capturedAt() const { return m_capturedAt; }

    const BrowserPageTree& pageTree() const { return m_pageTree; }

    const std::string& snapshotID() const { return m_snapshotID; }

    const BrowserRect& contentRect() const { return m_contentRect; }

    const BrowserGeometry& geometry() const { return m_geometry; }

    // How the image's pixels lie on the page: where a Read step's region meets the page tree.
    const CaptureScale& scale() const { return m_scale; }

private:
    StepsScreenshot(RgbaImage image,
                    std::string png,
                    const BrowserSnapshot& snapshot,
                    BrowserPageTree pageTree,
                    const CaptureScale& scale);

    // The scale a snapshot's image shows across its page.
    static CaptureScale scaleShown(const BrowserSnapshot& snapshot);

    // The screenshot of the snapshot's facts with the page tree handed over apart: snapshot.pageTree is not read.
    static std::shared_ptr<const StepsScreenshot>
    assemble(const BrowserSnapshot& snapshot, BrowserPageTree pageTree, Decoded decoded, const CaptureScale& scale);

    std::vector<std::pair<BrowserRect, RgbaImage>> m_regions;

    Uuid m_id;
    RgbaImage m_image;
    std::string m_png;
    std::string m_url;
    std::string m_capturedAt;
    BrowserPageTree m_pageTree;
    std::string m_snapshotID;
    BrowserRect m_contentRect;
    BrowserGeometry m_geometry;
    CaptureScale m_scale;
};

} // namespace tavlen
