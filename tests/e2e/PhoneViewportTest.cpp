#include "EndToEndTest.h"
#include "LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tavlen::test {
namespace {

// The kettle's price, in a box of the page's own at 20,100 (200x40 CSS px), on a page laid out for the phone
// (`width=device-width`) that is `width` CSS px wide: as wide as the phone, or wider.
std::string phonePage(int width)
{
    return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
           "content=\"width=device-width, initial-scale=1\"><title>Phone</title><style>html,body{margin:0;padding:0;"
           "font:16px/1.2 sans-serif}.price{position:absolute;left:20px;top:100px;width:200px;height:40px;"
           "font-size:24px}#page{height:3000px;width:" +
           (width ? std::to_string(width) + "px" : std::string("auto")) +
           ";background:linear-gradient(#fff,#dde)}</style></head><body><div id=\"page\"></div>"
           "<div class=\"price\">€ 49.90</div></body></html>";
}

constexpr BrowserRect phonePriceRegion{15, 95, 210, 50};

BrowserRect atScale(const BrowserRect& region, double scale)
{
    return {std::floor(region.x * scale),
            std::floor(region.y * scale),
            std::ceil(region.width * scale),
            std::ceil(region.height * scale)};
}

// In Mobile mode the viewport is asked for in device pixels; Chrome holds it in whole CSS px, so its size is the
// requested one only to within the scale. A phone's own screen passes the whole check, whether the page is laid
// out for the phone, wider at scale 1, or wider and shown zoomed out (a page without a viewport of its own).
TEST_F(EndToEndTest, phoneViewportsInMobileMode_passTheWholeCheck_withPagesLaidOutWiderThanThePhone)
{
    LoopbackHttpServer phonePages;
    phonePages.respond("/phone.html", {200, phonePage(0), "text/html; charset=utf-8", {}});
    phonePages.respond("/phone-wide.html", {200, phonePage(1200), "text/html; charset=utf-8", {}});

    struct Row
    {
        const char* name;
        BrowserCaptureSettings viewport;
        std::string url;
        BrowserRect region; // CSS px
    };

    const Row rows[] = {
        {"1080 x 2400 at 2.625, laid out for the phone",
         {1080, 2400, 2.625, true},
         phonePages.baseURL() + "/phone.html",
         phonePriceRegion},
        {"1080 x 2400 at 2.625, 1,200 px wide at scale 1",
         {1080, 2400, 2.625, true},
         phonePages.baseURL() + "/phone-wide.html",
         phonePriceRegion},
        {"1080 x 2400 at 2.625, 980 px zoomed out",
         {1080, 2400, 2.625, true},
         m_pages.url("/prices.html"),
         TestPages::kettlePriceRegion},
        {"1440 x 3120 at 3.5, laid out for the phone",
         {1440, 3120, 3.5, true},
         phonePages.baseURL() + "/phone.html",
         phonePriceRegion},
        {"1440 x 3120 at 3.5, 980 px zoomed out",
         {1440, 3120, 3.5, true},
         m_pages.url("/prices.html"),
         TestPages::kettlePriceRegion},
        {"412 x 915 at 2.625, laid out for the phone",
         {412, 915, 2.625, true},
         phonePages.baseURL() + "/phone.html",
         phonePriceRegion},
        {"412 x 915 at 2.625, 1,200 px wide at scale 1",
         {412, 915, 2.625, true},
         phonePages.baseURL() + "/phone-wide.html",
         phonePriceRegion},
        {"412 x 915 at 2.625, 980 px zoomed out",
         {412, 915, 2.625, true},
         m_pages.url("/prices.html"),
         TestPages::kettlePriceRegion},
    };
    std::size_t checks = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        saveSteps(row.url, row.viewport, atScale(row.region, row.viewport.deviceScaleFactor));
        startThroughStore(StepsExecutionMode::manualCheck());
        settle();
        const std::vector<MonitorCheck> stored = storedChecks();
        ASSERT_EQ(stored.size(), ++checks);
        const MonitorCheck& check = stored.front();
        ASSERT_EQ(check.failure, std::nullopt) << check.failure->code() << ": " << check.failure->message() << "\n"
                                               << m_chromium->extensionLog();
        const std::vector<Reading> readings = finish(m_store->loadReadings(check.id));
        ASSERT_EQ(readings.size(), 1u);
        EXPECT_EQ(readings[0].value, ReadingValue::ofNumber(TestPages::kettlePrice));
        expectIdleAgain();
    }
}

} // namespace
} // namespace tavlen::test
