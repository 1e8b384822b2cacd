#include "AnimatedGif.h"
#include "BoundedWait.h"
#include "DesktopEndToEndTest.h"
#include "EndToEndTest.h"
#include "LoopbackHttpServer.h"
#include "Png.h"
#include "RawHttpServer.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

// Pictures as shops, news and reference pages show them, on a white page: a photograph (a texture with no plain row
// or column) whose plain part is white, or clear, where plain(u, v) holds (u, v from 0 to 1 across and down).
std::string picture(std::uint32_t width,
                    std::uint32_t height,
                    const std::function<bool(double, double)>& plain,
                    std::uint8_t plainAlpha = 0xFF)
{
    // The buffer starts with undefined bytes, so both branches below must write all four bytes of
    // their pixel.
    RgbaImage image{width, height, PixelBuffer::uninitialised(std::size_t{width} * height * 4)};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* pixel = &image.pixels[(std::size_t{y} * width + x) * 4];
            // The pixel's centre is tested, not its corner. With 400 rows and an edge of 0.4, row
            // 159 gives 159.5 / 400 = 0.39875 and is plain, row 160 gives 0.40125 and is textured:
            // exactly 160 plain rows.
            if (plain((x + 0.5) / width, (y + 0.5) / height)) {
                pixel[0] = pixel[1] = pixel[2] = 0xFF;
                pixel[3] = plainAlpha;
                continue;
            }
            // The remainders keep the channels at or below 219, 199 and 199, so no textured pixel
            // is ever white. The late picture's check relies on this when it takes a white row for
            // a part not drawn.
            pixel[0] = static_cast<std::uint8_t>(40 + (x * 7 + y * 3) % 180);
            pixel[1] = static_cast<std::uint8_t>(30 + (x * 3 + y * 11) % 170);
            pixel[2] = static_cast<std::uint8_t>(50 + (x * x / 5 + y * 5) % 150);
            pixel[3] = 0xFF;
        }
    }
    return encodePng(image);
}

// A product shot on white as an animated GIF: the top 40 % white, and in the photographed part a lamp of 16 px
// blinking red and green, its only motion.
std::string blinkingShot(std::uint32_t size)
{
    std::vector<RgbaImage> frames;
    for (const std::uint32_t lamp : {0xE6194Bu, 0x3CB44Bu}) {
        // Both frames start from the same picture, drawn by the same formula, so they differ in
        // the lamp's pixels alone.
        RgbaImage frame = decodePng(picture(size, size, [](double, double v) { return v < 0.4; }), 1u << 24);
        // At size 400 the lamp covers rows and columns 300 to 315, well below the white that ends
        // at row 159. There is no clipping: three quarters of the size plus 16 must fit, so the
        // size must be at least 64.
        for (std::uint32_t y = size * 3 / 4; y < size * 3 / 4 + 16; ++y) {
            for (std::uint32_t x = size * 3 / 4; x < size * 3 / 4 + 16; ++x) {
                std::uint8_t* pixel = &frame.pixels[(std::size_t{y} * size + x) * 4];
                // The casts keep the low byte of each shift: 0xE6194B gives 0xE6, 0x19 and 0x4B.
                // Alpha stays at the 0xFF that picture() wrote.
                pixel[0] = static_cast<std::uint8_t>(lamp >> 16);
                pixel[1] = static_cast<std::uint8_t>(lamp >> 8);
                pixel[2] = static_cast<std::uint8_t>(lamp);
            }
        }
        frames.push_back(std::move(frame));
    }
    return encodeAnimatedGif(frames, 25);
}

// A flag of three stripes, white on top.
std::string flag(std::uint32_t width, std::uint32_t height)
{
    RgbaImage image{width, height, PixelBuffer::uninitialised(std::size_t{width} * height * 4)};
    for (std::uint32_t y = 0; y < height; ++y) {
        // Comparing y * 3 with the height avoids a rounded stripe height. At 200 rows, white
        // covers rows 0 to 66, red 67 to 133 and blue 134 to 199. The last byte of these constants
        // is not read; alpha is set by itself below.
        const std::uint32_t colour = y * 3 < height ? 0xFFFFFFFF : y * 3 < 2 * height ? 0xD52B1EFF : 0x0039A6FF;
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* pixel = &image.pixels[(std::size_t{y} * width + x) * 4];
            pixel[0] = static_cast<std::uint8_t>(colour >> 24);
            pixel[1] = static_cast<std::uint8_t>(colour >> 16);
            pixel[2] = static_cast<std::uint8_t>(colour >> 8);
            pixel[3] = 0xFF;
        }
    }
    return encodePng(image);
}

// A bar chart: white with its axes and bars, white margins between the tick labels.
std::string chart(std::uint32_t width, std::uint32_t height)
{
    // Filling with 0xFF makes the ground white and opaque at once, which is why paint sets three
    // bytes and leaves alpha alone. Its rectangles exclude x1 and y1 and are not clipped, so
    // callers must stay inside the image.
    RgbaImage image{width, height, PixelBuffer(std::size_t{width} * height * 4, 0xFF)};
    const auto paint = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, std::uint32_t c) {
        for (std::uint32_t y = y0; y < y1; ++y) {
            for (std::uint32_t x = x0; x < x1; ++x) {
                std::uint8_t* pixel = &image.pixels[(std::size_t{y} * width + x) * 4];
                pixel[0] = static_cast<std::uint8_t>(c >> 16);
                pixel[1] = static_cast<std::uint8_t>(c >> 8);
                pixel[2] = static_cast<std::uint8_t>(c);
            }
        }
    };
    paint(60, 20, 62, height - 40, 0x333333);
    paint(60, height - 42, width - 20, height - 40, 0x333333);
    for (std::uint32_t bar = 0; bar < 8; ++bar) {
        // At 800 by 400 the bars start 680 / 8 = 85 px apart and are 680 / 12 = 56 px wide,
        // leaving 29 px of white between them. The last runs from 675 to 731, short of the axis
        // end at 780. The unsigned arithmetic needs a width and a height above 120.
        const std::uint32_t x = 80 + bar * (width - 120) / 8;
        // The remainder keeps the bars' tops within the chart while varying their heights: at
        // height 400, bar 0 starts at row 40 and bar 7 at 40 + 259 = 299. They all end at row 358,
        // where the axis begins.
        const std::uint32_t top = 40 + (bar * 37) % (height - 120);
        paint(x, top, x + (width - 120) / 12, height - 42, 0x4363D8 + bar * 0x101010);
    }
    return encodePng(image);
}

// The price is positioned absolutely, so a body's content or margins don't move it. The check loop
// reads it at this same rectangle (1000, 8, 200 by 40 CSS px), so a change here needs the same
// change there.
const char* const pageStart = R"(<!doctype html><html><head><meta charset="utf-8"><style>
body { margin: 0; background: #fff; font: 16px/1.4 sans-serif; color: #222; }
.price { position: absolute; left: 1000px; top: 8px; width: 200px; height: 40px; font-size: 24px; }
</style></head><body><div class="price">€ 49.90</div>)";

std::string page(const std::string& body)
{
    return std::string(pageStart) + body + "</body></html>";
}

// The pages: what users watch, each drawn whole, where a picture's plain part is the page's white.
std::vector<std::pair<std::string, std::string>> pages()
{
    std::string shop;
    // Three columns and two rows: the last picture, i = 5, lands at left 40 + 2 * 400 = 840 and
    // top 80 + 440 = 520.
    for (int i = 0; i < 6; ++i) {
        shop += "<img src=\"/img/product.png\" style=\"position:absolute; left:" + std::to_string(40 + (i % 3) * 400) +
                "px; top:" + std::to_string(80 + (i / 3) * 440) + "px; width:360px; height:360px\" alt=\"Product\">";
    }
    // The pictures and texts are out of the flow, so this block gives the page its height. The
    // last picture starts at 200 + 19 * 780 = 15020 and ends at 15420, inside the 16000.
    std::string longPage = "<div style=\"height:16000px\"></div>";
    for (int i = 0; i < 20; ++i) {
        longPage +=
            "<img src=\"/img/product.png\" style=\"position:absolute; left:" + std::to_string(80 + (i % 2) * 600) +
            "px; top:" + std::to_string(200 + i * 780) +
            "px; width:400px; height:400px\" alt=\"Product\"><p style=\"position:absolute; left:" +
            std::to_string(80 + (i % 2) * 600) + "px; top:" + std::to_string(620 + i * 780) + "px\">Product " +
            std::to_string(i) + " ________________</p>";
    }
    // Product shots at odd CSS px, half a device pixel off the grid at 1.5.
    std::string oddShop;
    // At 1.5 the first column starts at 41 * 1.5 = 61.5 device pixels. The second starts on a
    // whole one, 442 * 1.5 = 663, but its width of 359 * 1.5 = 538.5 leaves its right edge between
    // two pixels.
    for (int i = 0; i < 6; ++i) {
        oddShop +=
            "<img src=\"/img/product.png\" style=\"position:absolute; left:" + std::to_string(41 + (i % 3) * 401) +
            "px; top:" + std::to_string(81 + (i / 3) * 443) + "px; width:359px; height:359px\" alt=\"Product\">";
    }
    std::string strip;
    // Each picture takes 359 + 21 = 380 px with its gap, and the slide moves 1520 px, exactly four
    // pictures, so the loop restarts on the same view. At its far end 1520 + 1199 = 2719 px must
    // be covered, which takes eight of the sixteen. flex:none keeps their widths in the narrower
    // 6000 px row.
    for (int i = 0; i < 16; ++i) {
        strip += "<img src=\"/img/product.png\" style=\"width:359px; height:301px; flex:none\" alt=\"Product\">";
    }
    // Some pages have plain parts that come from layout as well as from the picture. In the
    // letterbox page, contain fits the square picture into 500 by 700 as 500 by 500 at the bottom,
    // leaving 200 px empty above the picture's own white 200. In the sticky page the banner is
    // pulled up 30 px, under the 64 px header.
    return {
        {"/shop.html", page(shop)},
        {"/sky.html",
         page("<img src=\"/img/sky.png\" style=\"display:block; width:1280px; height:500px; margin-top:60px\" "
              "alt=\"Hero\"><p style=\"margin:20px\">Spring sale</p>")},
        {"/banner.html",
         page("<img src=\"/img/banner.png\" style=\"position:absolute; left:40px; top:80px; width:1200px; "
              "height:300px\" alt=\"Banner\">")},
        {"/chart.html",
         page("<img src=\"/img/chart.png\" style=\"position:absolute; left:100px; top:100px; width:800px; "
              "height:400px\" alt=\"Chart\">")},
        {"/letterbox.html",
         page("<img src=\"/img/product.png\" style=\"position:absolute; left:60px; top:80px; width:500px; "
              "height:700px; object-fit:contain; object-position:bottom\" alt=\"Product\">"
              "<img src=\"/img/product.png\" style=\"position:absolute; left:640px; top:80px; width:400px; "
              "height:400px; padding-top:200px\" alt=\"Product\">"
              "<img src=\"/img/clear.png\" style=\"position:absolute; left:60px; top:820px; width:400px; "
              "height:300px\" alt=\"Clear\">")},
        {"/flags.html",
         page("<img src=\"/img/flag.png\" style=\"position:absolute; left:901.09px; top:282.875px; width:180.5px; "
              "height:120.25px\" alt=\"Flag\"><img src=\"/img/flag.png\" style=\"position:absolute; left:100.5px; "
              "top:90.375px; width:300px; height:200px\" alt=\"Flag\">")},
        {"/header.html",
         page("<div style=\"position:fixed; left:0; top:0; width:1280px; height:64px; z-index:2\"><p "
              "style=\"margin:0; padding:20px 24px; font-size:22px\">Header text over the picture</p></div>"
              "<img src=\"/img/sky.png\" style=\"display:block; width:1280px; height:500px\" alt=\"Hero\">"
              "<p style=\"margin:20px\">Below</p>")},
        {"/long-shop.html", page(longPage)},
        {"/odd-shop.html", page(oddShop)},
        {"/blinking.html",
         page("<img src=\"/img/blinking.gif\" style=\"position:absolute; left:101px; top:83px; width:399px; "
              "height:399px\" alt=\"Lamp\">")},
        {"/strip.html",
         page("<style>@keyframes slide { from { transform: translateX(0) } to { transform: translateX(-1520px) } }"
              "</style><div style=\"position:absolute; left:41px; top:101px; width:1199px; height:301px; "
              "overflow:hidden\"><div style=\"display:flex; gap:21px; width:6000px; animation: slide 7s linear "
              "infinite\">" +
              strip + "</div></div>")},
        {"/carousel.html",
         page("<img id=\"slide\" src=\"/img/product.png\" style=\"position:absolute; left:143px; top:97px; "
              "width:401px; height:401px\" alt=\"Slide\"><script>let shown = 0; setInterval(() => { shown = 1 - "
              "shown; document.getElementById(\"slide\").src = shown ? \"/img/banner.png\" : "
              "\"/img/product.png\"; }, 3000);</script>")},
        {"/sticky.html",
         page("<div style=\"position:sticky; top:0; height:64px; z-index:2\"><p style=\"margin:0; padding:20px "
              "24px; font-size:22px\">Sticky header text over the banner</p></div><img src=\"/img/banner.png\" "
              "style=\"display:block; margin:-30px 0 0 41px; width:1199px; height:301px\" alt=\"Banner\">"
              "<div style=\"height:2000px\"></div>")},
    };
}

// Every page of pages() and its pictures, on 127.0.0.1.
class PlainPartPages
{
public:
    // Registers the pictures and pages before a test can ask for them. A picture named in pages()
    // needs its own respond call here, under the same path.
    PlainPartPages()
    {
        // The edge is captured by value because the inner function outlives the call that made it.
        const auto above = [](double edge) { return [edge](double, double v) { return v < edge; }; };
        m_server.respond("/img/product.png", {200, picture(400, 400, above(0.4)), "image/png", {}});
        m_server.respond("/img/sky.png", {200, picture(1280, 500, above(0.35)), "image/png", {}});
        m_server.respond("/img/banner.png", {200, picture(1200, 300, above(0.5)), "image/png", {}});
        // Its plain part is on the right and has alpha 0, so the page's white shows through:
        // columns 0 to 239 are photograph, 240 to 399 clear.
        m_server.respond("/img/clear.png",
                         {200,
                          picture(
                              400, 300, [](double u, double) { return u > 0.6; }, 0),
                          "image/png",
                          {}});
        m_server.respond("/img/flag.png", {200, flag(300, 200), "image/png", {}});
        m_server.respond("/img/chart.png", {200, chart(800, 400), "image/png", {}});
        m_server.respond("/img/blinking.gif", {200, blinkingShot(400), "image/gif", {}});
        for (const auto& [path, html] : pages()) {
            m_server.respond(path, {200, html, "text/html; charset=utf-8", {}});
        }
        // A product shot without a plain part, added once the page has loaded, whose second half arrives
        // lateArrival after it was asked for: after the capture's own wait for pictures, within a look's.
        const std::string late = picture(400, 300, [](double, double) { return false; });
        const std::size_t half = late.size() / 2;
        // Content-Length announces the whole picture while only half is sent, so Chrome knows that
        // bytes are missing and keeps the picture loading. A single byte carries the delay, and
        // the rest follows it at once. no-store keeps a later visit from being answered out of the
        // cache.
        m_late.play({RawHttpServer::send(RawHttpServer::head(200,
                                                             {{"Content-Type", "image/png"},
                                                              {"Content-Length", std::to_string(late.size())},
                                                              {"Cache-Control", "no-store"}}) +
                                         late.substr(0, half)),
                     RawHttpServer::drip(late.substr(half, 1), lateArrival),
                     RawHttpServer::send(late.substr(half + 1))});
        // The picture is created in the load handler, so the load event itself does not wait for
        // its slow bytes. The time in the query gives each visit a new address that still begins
        // with lateURL(), which the log search counts on.
        m_server.respond("/late.html",
                         {200,
                          page("<script>addEventListener(\"load\", () => { const picture = new Image(); "
                               "picture.alt = \"Late\"; picture.style.cssText = \"position:absolute; left:101px; "
                               "top:151px; width:400px; height:300px\"; picture.src = \"" +
                               lateURL() + "?\" + Date.now(); document.body.append(picture); });</script>"),
                          "text/html; charset=utf-8",
                          {}});
    }

    static constexpr std::chrono::milliseconds lateArrival{8000};

    std::string url(const std::string& path) const { return m_server.baseURL() + path; }

    // Where the late picture is served: "<base>/late.png".
    std::string lateURL() const { return m_late.baseURL() + "/late.png"; }

private:
    LoopbackHttpServer m_server;
    RawHttpServer m_late;
};

// How many checks of each page at each scale: one in the suite, more where TAVLEN_PLAIN_PAGE_CHECKS says.
int checksOfEach()
{
    const char* text = std::getenv("TAVLEN_PLAIN_PAGE_CHECKS");
    const int checks = text ? std::atoi(text) : 0;
    // atoi gives 0 for text that is no number, so "abc", "0" and "-2" all mean one check, and "3"
    // means three.
    return checks > 0 ? checks : 1;
}

// The device scales the pages are checked at: the given ones, or those TAVLEN_PLAIN_PAGE_SCALES lists ("1,1.5").
std::vector<double> scalesOr(std::vector<double> scales)
{
    if (const char* text = std::getenv("TAVLEN_PLAIN_PAGE_SCALES")) {
        // A list in the variable replaces the given scales rather than adding to them. An item
        // that is no number makes std::stod throw, which fails the test instead of skipping that
        // scale.
        scales.clear();
        std::istringstream list(text);
        for (std::string item; std::getline(list, item, ',');) {
            scales.push_back(std::stod(item));
        }
    }
    return scales;
}

// Tavlen's own log while it lives.
class TavlenLog
{
public:
    // Qt holds one message handler for the whole process, so while this object lives the messages
    // come here and not to the previous handler. That is why the tests print text() along with
    // their failures.
    TavlenLog() { m_previous = qInstallMessageHandler(&TavlenLog::handle); }

    ~TavlenLog()
    {
        // The previous handler goes back before the text is cleared. The other way round, a
        // message arriving in between would be left over for the next TavlenLog.
        qInstallMessageHandler(m_previous);
        const std::lock_guard lock(s_mutex);
        s_text.clear();
    }

    std::string text() const
    {
        // Messages can be logged from other threads, so the text is copied out under the lock.
        const std::lock_guard lock(s_mutex);
        return s_text;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        const std::lock_guard lock(s_mutex);
        s_text += message.toStdString() + "\n";
    }

    QtMessageHandler m_previous = nullptr;
    // Qt takes a plain function as handler, with no object to pass along, so what it writes to has
    // to be static.
    static inline std::mutex s_mutex;
    static inline std::string s_text;
};

// Checks through the whole road of pages served here, on the road Road sets up: Chromium headless (EndToEndTest) or
// headed on a desktop behind the user's window (DesktopEndToEndTest).
template <class Road> class PlainPartPagesOn : public Road
{
protected:
    void everyPagePassesEveryCheck(const std::vector<double>& scales)
    {
        std::vector<Viewport> viewports;
        for (const double scale : scales) {
            viewports.push_back({1280, scale});
        }
        everyPagePassesEveryCheckAt(viewports);
    }

    // A viewport's width (CSS px) and device scale.
    struct Viewport
    {
        std::int64_t width;
        double scale;
    };

    // Checks the late picture's page through the executor at the viewport: the picture is stored whole.
    void expectTheLatePictureStoredWhole(const PlainPartPages& server, const Viewport& viewport)
    {
        // The this-> before the fixture's members is required throughout this template: they
        // belong to a base that depends on Road, where an unqualified name is not looked up.
        const auto [width, scale] = viewport;
        SCOPED_TRACE(std::to_string(width) + " px at scale " + std::to_string(scale));
        const TavlenLog tavlenLog;
        // lookCount keeps running from one capture to the next, so the looks of this one are the
        // difference from here.
        const int looksBefore = this->m_browser->times().lookCount;
        this->useOpenPage(server.url("/late.html"), {width, 800, scale, false});
        const StepsExecutionResult result = this->testOpenPage();
        // The message is streamed only when the assertion fails, which is exactly when failure
        // holds a value, so reading through it is valid.
        ASSERT_EQ(result.failure, std::nullopt) << result.failure->message() << "\n" << tavlenLog.text();
        const auto shot = this->screenshot();
        ASSERT_NE(shot, nullptr);
        // The photograph has no plain row: a row of the page's white across it is a part of it not drawn.
        const RgbaImage& image = shot->image();
        // Rounding inwards leaves out edge pixels that the picture covers only partly and that may
        // be mixed with the page's white. At 1.25 the columns run from 126.25, so 127, up to
        // 626.25, so 625 is the last; the rows are 189 to 562.
        const auto left = static_cast<std::uint32_t>(std::ceil(101 * scale));
        const auto right = static_cast<std::uint32_t>(std::floor(501 * scale));
        int whiteRows = 0;
        for (auto y = static_cast<std::uint32_t>(std::ceil(151 * scale)); y < std::floor(451 * scale); ++y) {
            bool white = true;
            // One pixel that is not white settles the row, so a drawn picture costs about one
            // look-up a row and only a missing part is read across.
            for (std::uint32_t x = left; x < right && white; ++x) {
                const std::uint8_t* pixel = &image.pixels[(std::size_t{y} * image.width + x) * 4];
                white = pixel[0] == 0xFF && pixel[1] == 0xFF && pixel[2] == 0xFF;
            }
            whiteRows += white ? 1 : 0;
        }
        EXPECT_EQ(whiteRows, 0) << tavlenLog.text();
        // This is printed and not asserted: whether the first capture came before the bytes
        // depends on timing, and the stored picture must be whole in both cases. The search ends
        // at lateURL(), so the query after it does not matter.
        const bool caughtLate = tavlenLog.text().find("Capture: A picture was still loading (its bytes had not all "
                                                      "arrived): " +
                                                      server.lateURL()) != std::string::npos;
        std::cout << "late picture at " << width << " px and scale " << scale << ": "
                  << (caughtLate ? "captured before its bytes arrived" : "whole in the first capture") << ", "
                  << (this->m_browser->times().lookCount - looksBefore) << " second looks\n"
                  << tavlenLog.text();
        this->expectIdleAgain();
    }

    void everyPagePassesEveryCheckAt(const std::vector<Viewport>& viewports)
    {
        // One server and one log serve the whole run. The steps are saved once for each page and
        // viewport, and the repeated checks then run on those same steps.
        const PlainPartPages server;
        const TavlenLog tavlenLog;
        const int checks = checksOfEach();
        int failed = 0;
        int run = 0;
        for (const auto& [width, scale] : viewports) {
            for (const auto& [path, html] : pages()) {
                const char* only = std::getenv("TAVLEN_PLAIN_PAGES");
                // The variable is matched as a part of the path: "shop" picks /shop.html,
                // /long-shop.html and /odd-shop.html. Text found in no path leaves no check to
                // run, and the last line then reports 0.
                if (only && path.find(only) == std::string::npos) {
                    continue;
                }
                // Above scale 2 the long page's capture is larger than Tavlen takes.
                if (path == "/long-shop.html" && scale > 2) {
                    continue;
                }
                // The region is given in device pixels, hence the scale on all four numbers: at
                // 1.5 it is 1500, 12, 300 by 60.
                const BrowserRect price{1000 * scale, 8 * scale, 200 * scale, 40 * scale};
                this->saveSteps(server.url(path), {width, 800, scale, false}, price);
                for (int check = 0; check < checks; ++check) {
                    SCOPED_TRACE(path + " at " + std::to_string(width) + " px and scale " + std::to_string(scale) +
                                 ", check " + std::to_string(check + 1));
                    const int looksBefore = this->m_browser->times().lookCount;
                    const auto looksTimeBefore = this->m_browser->times().looks;
                    const auto started = std::chrono::steady_clock::now();
                    // The check is started and settle() waits for it, so the time taken and the
                    // stored checks may only be read after both.
                    this->startThroughStore(StepsExecutionMode::manualCheck());
                    this->settle();
                    const auto took = std::chrono::steady_clock::now() - started;
                    const std::vector<MonitorCheck> stored = this->storedChecks();
                    // A failed assertion leaves this method at once, and the remaining pages are
                    // not checked. A check that ran and failed is only added as a failure below,
                    // so the loop goes on and the totals still count it.
                    ASSERT_FALSE(stored.empty());
                    ++run;
                    // The store's first entry is taken as the newest, which matters once a page is
                    // checked more than once.
                    const MonitorCheck& latest = stored.front();
                    if (latest.failure) {
                        ++failed;
                        ADD_FAILURE() << latest.failure->message() << "\n" << this->m_chromium->extensionLog();
                    } else {
                        // The saved steps read one region, the price, so a passing check holds one
                        // reading.
                        EXPECT_EQ(latest.readingCount, 1);
                    }
                    std::cout << path << " at " << width << " px and scale " << scale << ": check " << (check + 1)
                              << " in " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                              << " ms, " << (this->m_browser->times().lookCount - looksBefore) << " second looks in "
                              << std::chrono::duration_cast<std::chrono::milliseconds>(this->m_browser->times().looks -
                                                                                       looksTimeBefore)
                                     .count()
                              << " ms\n";
                    this->expectIdleAgain();
                }
            }
        }
        // What Chrome spent on the pictures and on each look, as the extension logged it.
        const std::string log = this->m_chromium->extensionLog();
        // A space or colon must follow the word, so "capture: ..." is printed to its line's end
        // while "capturePage" is passed over.
        const std::regex line(R"((look|capture)[: ][^\n]*)");
        for (auto match = std::sregex_iterator(log.begin(), log.end(), line); match != std::sregex_iterator();
             ++match) {
            std::cout << match->str() << "\n";
        }
        // Every look lay on the capture's pixels: none was asked for that could not show what it was asked for.
        const std::string said = tavlenLog.text();
        EXPECT_EQ(said.find("on the capture's pixels"), std::string::npos) << said;
        // No earlier count is subtracted here, unlike in the line for each check: the looks are
        // the browser's own total, which may include those made before this method was called.
        std::cout << "Checks: " << run << ", failed: " << failed
                  << ", second looks: " << this->m_browser->times().lookCount << " in "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(this->m_browser->times().looks).count()
                  << " ms in all\n";
    }
};

using PlainPartPagesTest = PlainPartPagesOn<EndToEndTest>;

TEST_F(PlainPartPagesTest, pagesDrawnWholeWithPlainPartsOrMotion_passEveryCheck_atScales1To2625)
{
    // With one check each, the 13 pages make 13 * 3 + 12 = 51 checks, as the long page is left out
    // at 2.625.
    everyPagePassesEveryCheck(scalesOr({1.0, 1.5, 2.0, 2.625}));
}

using PlainPartPagesOnDesktopTest = PlainPartPagesOn<DesktopEndToEndTest>;

// Chromium headed, in the background behind the user's maximised window, paints as a user's Chrome does. A
// measurement, out of the suite for its time (over a minute for one check of each page): run it with
// --gtest_also_run_disabled_tests, and TAVLEN_PLAIN_PAGE_CHECKS for more checks.
TEST_F(PlainPartPagesOnDesktopTest, DISABLED_pagesDrawnWholeWithPlainPartsOrMotion_passEveryCheck_atScale1And2)
{
    // Scale 2 is not above the long page's limit, so all 13 pages run at both scales, 26 checks in
    // one round.
    everyPagePassesEveryCheck(scalesOr({1.0, 2.0}));
    expectNothingCameOverTheUsersWindow();
}

TEST_F(PlainPartPagesTest, aLazyPictureWhoseBytesNeverArrive_isNamedInTheLog_andTheCheckGoesOn)
{
    const TavlenLog tavlenLog;
    // This page comes from the fixture's own server, not from PlainPartPages. At scale 1 the
    // region's device pixels equal CSS px.
    saveSteps(m_pages.url("/stalled-lazy.html"), {1280, 800, 1, false}, {1000, 8, 200, 40});
    startThroughStore(StepsExecutionMode::manualCheck());
    settle();
    const std::vector<MonitorCheck> stored = storedChecks();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].failure, std::nullopt);
    const std::string log = extensionLogThrough("capturePage");
    // The extension writes "capture:" and Tavlen "Capture:", so the two searches tell the two logs
    // apart, and each must name the picture's address.
    EXPECT_NE(log.find("capture: a picture was still loading (its bytes had not all arrived): " +
                       m_pages.hangingURL("/stalled.png")),
              std::string::npos)
        << log;
    EXPECT_NE(tavlenLog.text().find("Capture: A picture was still loading (its bytes had not all arrived): " +
                                    m_pages.hangingURL("/stalled.png")),
              std::string::npos)
        << tavlenLog.text();
    expectIdleAgain();
}

TEST_F(PlainPartPagesTest, aPictureWhoseBytesArriveWhileALookWaits_isCapturedAgain_andStoredWhole)
{
    const PlainPartPages server;
    // Both scales use the same server: the fresh query and no-store make the second visit load the
    // picture anew.
    for (const double scale : scalesOr({1.0, 2.0})) {
        expectTheLatePictureStoredWhole(server, {1280, scale});
    }
}

TEST_F(PlainPartPagesTest, atViewportsWhoseDevicePixelsAreNotWhole_aLatePictureIsStoredWhole_andDrawnPagesPass)
{
    // 1366 px at 1.25 is 1707.5 device pixels across, and Chrome's image 1708.
    const std::vector<Viewport> viewports{{1366, 1.25}, {1366, 1.75}, {1280, 1.33}};
    const PlainPartPages server;
    // The other two widths are not whole either: 1366 * 1.75 = 2390.5 and 1280 * 1.33 = 1702.4. An
    // assertion that fails in the helper leaves only the helper, so the later viewports and the
    // drawn pages still run.
    for (const Viewport& viewport : viewports) {
        expectTheLatePictureStoredWhole(server, viewport);
    }
    everyPagePassesEveryCheckAt(viewports);
}

TEST_F(PlainPartPagesTest, aRegionDrawnExactlyRoundAPrice_hasThePricesTextInTheEvidence_at1280PxAndScale133)
{
    // The price's box starts at 1000 CSS px, on a whole device pixel at 1.33: the crop starts there exactly.
    const PlainPartPages server;
    const BrowserCaptureSettings viewport{1280, 800, 1.33, false};
    useOpenPage(server.url("/sky.html"), viewport);
    // The page is captured once beforehand because the region is taken from that capture's page
    // tree, the box Chrome really gave the text, and not from the style sheet's numbers.
    ASSERT_EQ(testOpenPage().failure, std::nullopt);
    ASSERT_NE(screenshot(), nullptr);
    std::optional<BrowserRect> price;
    for (const BrowserPageTree::Node& node : screenshot()->pageTree().nodes) {
        if (node.text && node.text->find("49.90") != std::string::npos && !node.fragments.empty()) {
            // The loop does not stop at a match, so if several nodes hold the text, the last one's
            // first fragment counts.
            price = node.fragments.front().bounds;
        }
    }
    ASSERT_TRUE(price.has_value()) << "the price's text in the page tree";
    const double scale = viewport.deviceScaleFactor;
    // The tree's bounds are in CSS px and the steps take device pixels, so the left edge becomes
    // 1000 * 1.33 = 1330.
    saveSteps(server.url("/sky.html"),
              viewport,
              {price->x * scale, price->y * scale, price->width * scale, price->height * scale});
    startThroughStore(StepsExecutionMode::manualCheck());
    settle();
    const std::vector<MonitorCheck> stored = storedChecks();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].failure, std::nullopt) << stored[0].failure->message();
    const auto requests = m_model.requests();
    ASSERT_FALSE(requests.empty());
    // The region has no margin round the text, so a text lost at the crop's edge would show as a
    // price missing from the last request's evidence.
    EXPECT_NE(requests.back().evidence.dump().find("49.90"), std::string::npos) << requests.back().evidence.dump();
    expectIdleAgain();
}

} // namespace
} // namespace tavlen::test
