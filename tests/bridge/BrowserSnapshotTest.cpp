/*
 * Holds a capture to its bounds at both ends, in the settings that are requested and in the
 * snapshot that comes back, then takes a snapshot through JSON. The first two tests are tables in
 * which a row either passes or throws one exact BridgeFailure. A geometry row pairs a request with
 * an edit of the sample snapshot, because the same snapshot can be right for one request and wrong
 * for another. The last test gets a decoded snapshot in two pieces, the object and its
 * WireSnapshotParts, and joins them before comparing.
 */
#include "BrowserSnapshot.h"

#include "BridgeFailure.h"
#include "JsonWriter.h"
#include "ParsedJson.h"
#include "ShippedConfiguration.h"
#include "WireCoding.h"
#include "WireSamples.h"
#include "WireSnapshotParts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace tavlen {
namespace {

TEST(BrowserCaptureSettings, validateBoundsSidesAndScale)
{
    const double infinity = std::numeric_limits<double>::infinity();

    struct Row
    {
        const char* name;
        BrowserCaptureSettings settings;
        bool passes;
    };

    // Settings are listed as width, height, device scale and the mobile flag. At height 1, a width
    // of 8,000,000 passes and one more is refused. The scale needs only to be finite and above
    // zero, so even the smallest subnormal double passes.
    const Row rows[] = {
        {"ordinary", {1280, 800, 2, false}, true},
        {"8,000,000 by 1", {8'000'000, 1, 1, true}, true},
        {"8,000,001 wide", {8'000'001, 1, 1, false}, false},
        {"zero height", {1, 0, 1, false}, false},
        {"negative width", {-5, 10, 1, false}, false},
        {"scale 0", {10, 10, 0, false}, false},
        {"negative scale", {10, 10, -1, false}, false},
        {"infinite scale", {10, 10, infinity, false}, false},
        {"NaN scale", {10, 10, std::numeric_limits<double>::quiet_NaN(), false}, false},
        {"subnormal scale", {10, 10, std::numeric_limits<double>::denorm_min(), false}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.settings.validate();
            // Reached only when validate returned, so a row that should have been refused fails
            // here; the catch does the reverse for a row that should pass.
            EXPECT_TRUE(row.passes);
        } catch (const BridgeFailure& failure) {
            EXPECT_FALSE(row.passes);
            EXPECT_EQ(failure, BridgeFailure(bridge_text::invalidCaptureSettings, bridge_code::invalidRequest));
        }
    }
    // The shipped defaults go through the same validate as a request, so a change to them cannot
    // leave the bounds unnoticed.
    EXPECT_EQ(test::shippedConfiguration().captureSettings.width, 1280);
    EXPECT_NO_THROW(test::shippedConfiguration().captureSettings.validate());
}

TEST(BrowserSnapshot, checkGeometryHoldsTheRequestedViewportAndScale)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Row
    {
        const char* name;
        BrowserCaptureSettings requested;
        std::function<void(BrowserSnapshot&)> edit;
        bool passes;
    };

    // The sample keeps 320 × 200 at device scale 2: content 8 × 6, image 16 × 12.
    const auto requested = test::sampleCaptureSettings();
    // A mobile request gives its sides in device pixels: 1170 × 2532 at scale 3 is a viewport of
    // 390 × 844 CSS px. The sides of the desktop sample are CSS px already and are not divided.
    const auto mobile = BrowserCaptureSettings{1170, 2532, 3, true};
    const auto mobileSnapshot = [](BrowserSnapshot& s) {
        s.geometry.width = 390, s.geometry.height = 844, s.geometry.scale = 3;
        s.contentRect = {0, 0, 390, 2000};
        s.imageWidth = 1170, s.imageHeight = 6000;
    };
    // A phone's viewport as Chrome holds it: whole CSS px at a page scale (below 1 where the page is laid out wider
    // than the phone), over a 3,000 px page `contentWidth` CSS px wide. Numbers as Chromium reported them.
    const auto phone =
        [](double cssWidth, double cssHeight, double pageScale, double deviceScale, double contentWidth) {
            return [=](BrowserSnapshot& s) {
                // Dividing by the page scale gives the viewport in the page's own CSS px: 411 /
                // 0.41939 is about 980, which must still count as 411 for the request.
                s.geometry.width = cssWidth / pageScale, s.geometry.height = cssHeight / pageScale;
                // On a phone the reported scale is page scale times device scale, such as 0.41939
                // × 2.625 ≈ 1.101; the desktop rows need it to stay near 1.
                s.geometry.scale = pageScale * deviceScale;
                s.contentRect = {0, 0, contentWidth, 3000};
                // Rounds to the nearest pixel with halves going down: 980 × 2.625 = 2572.5 gives
                // 2572, where std::round would give 2573.
                s.imageWidth = static_cast<std::int64_t>(std::ceil(contentWidth * deviceScale - 0.5));
                s.imageHeight = static_cast<std::int64_t>(std::ceil(3000 * deviceScale - 0.5));
            };
        };
    // The expected viewport is the requested side divided by the scale, rounded to a whole CSS px:
    // 1080 / 2.625 = 411.43 gives 411, and 915 / 2.625 = 348.57 gives 349. The rows refuse 412 and
    // 348, so the one-pixel allowance of the desktop rows does not extend to phones.
    const auto phone1080 = BrowserCaptureSettings{1080, 2400, 2.625, true};
    const auto phone1440 = BrowserCaptureSettings{1440, 3120, 3.5, true};
    const auto phone412 = BrowserCaptureSettings{412, 915, 2.625, true};
    const auto phoneAtHalf = BrowserCaptureSettings{1000, 1000, 0.5, true};
    // Two rows are chosen to isolate one rule. In "no image" the content is 0.1 px wide, so 0.1 ×
    // 2 = 0.2 lies within a pixel of the image's 0, and only the demand for a non-empty image can
    // refuse it. In "phone image not at device scale" 2571 is one below the rounded 2572 but 1.5
    // below the exact 2572.5, so the allowance is measured from the unrounded size.
    const std::vector<Row> rows = {
        {"the sample", requested, [](BrowserSnapshot&) {}, true},
        {"one pixel narrower", requested, [](BrowserSnapshot& s) { s.geometry.width = 319; }, true},
        {"two pixels narrower", requested, [](BrowserSnapshot& s) { s.geometry.width = 318; }, false},
        {"page zoomed", requested, [](BrowserSnapshot& s) { s.geometry.zoom = 1.1; }, false},
        {"scale 2 when not mobile", requested, [](BrowserSnapshot& s) { s.geometry.scale = 2; }, false},
        {"scale 1.00005 when not mobile", requested, [](BrowserSnapshot& s) { s.geometry.scale = 1.00005; }, true},
        {"NaN offset", requested, [&](BrowserSnapshot& s) { s.geometry.offsetY = nan; }, false},
        {"empty content", requested, [](BrowserSnapshot& s) { s.contentRect.height = 0; }, false},
        {"image not at device scale", requested, [](BrowserSnapshot& s) { s.imageWidth = 8; }, false},
        {"image one pixel off", requested, [](BrowserSnapshot& s) { s.imageHeight = 13; }, true},
        {"no image", requested, [](BrowserSnapshot& s) { s.imageWidth = 0, s.contentRect.width = 0.1; }, false},
        {"mobile 390 × 844 at scale 3", mobile, mobileSnapshot, true},
        {"mobile image not at device scale",
         mobile,
         [&](BrowserSnapshot& s) { mobileSnapshot(s), s.imageHeight = 2000; },
         false},
        {"phone 1080 × 2400 at 2.625 as 411 × 914 CSS px", phone1080, phone(411, 914, 1, 2.625, 411), true},
        {"phone 1080 × 2400 at 2.625, page laid out 980 px wide",
         phone1080,
         phone(411, 914, 0.4193877577781677, 2.625, 980),
         true},
        {"phone 1080 × 2400 at 2.625, page 1,200 px wide at scale 1", phone1080, phone(411, 914, 1, 2.625, 1200), true},
        {"phone 1440 × 3120 at 3.5 as 411 × 891 CSS px", phone1440, phone(411, 891, 1, 3.5, 1200), true},
        {"phone 1440 × 3120 at 3.5, page laid out 1,280 px wide",
         phone1440,
         phone(411, 891, 0.32109373807907104, 3.5, 1280),
         true},
        {"phone 412 × 915 at 2.625 as 157 × 349 CSS px", phone412, phone(157, 349, 1, 2.625, 157), true},
        {"phone 412 × 915 at 2.625, page laid out 1,280 px wide", phone412, phone(157, 349, 0.25, 2.625, 1280), true},
        {"phone at scale 0.5 as 2,000 CSS px", phoneAtHalf, phone(2000, 2000, 1, 0.5, 2000), true},
        {"phone 1080 wide held at 412 CSS px", phone1080, phone(412, 914, 1, 2.625, 411), false},
        {"phone 1080 wide held at 410 CSS px", phone1080, phone(410, 914, 1, 2.625, 411), false},
        {"phone 2400 high held at 915 CSS px", phone1080, phone(411, 915, 1, 2.625, 411), false},
        {"phone 915 high held at 348 CSS px", phone412, phone(157, 348, 1, 2.625, 157), false},
        {"phone 1440 wide held at 412 CSS px", phone1440, phone(412, 891, 1, 3.5, 1200), false},
        {"phone at scale 0.5 held at 2,001 CSS px", phoneAtHalf, phone(2001, 2000, 1, 0.5, 2000), false},
        {"phone 1080 wide zoomed out by hand",
         phone1080,
         [&](BrowserSnapshot& s) { phone(411, 914, 0.4193877577781677, 2.625, 980)(s), s.geometry.zoom = 0.5; },
         false},
        {"phone image not at device scale",
         phone1080,
         [&](BrowserSnapshot& s) { phone(411, 914, 0.4193877577781677, 2.625, 980)(s), s.imageWidth = 2571; },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, so one row's edit cannot reach the next.
        BrowserSnapshot snapshot = test::sampleSnapshot();
        row.edit(snapshot);
        try {
            // Comparing addresses shows that checkGeometry hands back the snapshot it was called
            // on, not a copy.
            EXPECT_EQ(&snapshot.checkGeometry(row.requested), &snapshot);
            EXPECT_TRUE(row.passes);
        } catch (const BridgeFailure& failure) {
            EXPECT_FALSE(row.passes);
            EXPECT_EQ(failure, BridgeFailure(bridge_text::unsupportedGeometry, bridge_code::unsupportedGeometry));
        }
    }
}

TEST(BrowserSnapshot, roundTripsLeavingTheImageWhereItLiesAndRequiresItsPageTree)
{
    const BrowserSnapshot snapshot = test::sampleSnapshot();
    // Kept in a named variable so that the parsed document outlives parts, whose image may still
    // lie inside it.
    const test::ParsedJson parsed(writeJson(snapshot.encode()));
    WireSnapshotParts parts;
    BrowserSnapshot decoded = BrowserSnapshot::decode(parsed.value(), parts);
    EXPECT_TRUE(decoded.imageBase64.empty()) << "the decoder copies no image";
    EXPECT_EQ(parts.imageBase64, snapshot.imageBase64);
    EXPECT_EQ(parts.pageTreeLength, snapshot.pageTree.sortedJSONLength());
    // Puts the image back by hand; without it the comparison would fail on the field that the
    // decoder leaves empty.
    decoded.imageBase64 = parts.imageBase64;
    EXPECT_EQ(decoded, snapshot);

    nlohmann::json withoutTree = snapshot.encode();
    withoutTree.erase("pageTree");
    const test::ParsedJson broken(writeJson(withoutTree));
    // The typed decoder reports the gap with its own exception, not with a BridgeFailure.
    EXPECT_THROW(BrowserSnapshot::decode(broken.value(), parts), WireDecodingError);
}

} // namespace
} // namespace tavlen
