#include "Base64.h"
#include "BoundedWait.h"
#include "BrowserClientHarness.h"
#include "MainThread.h"
#include "PreparedPageEvidence.h"
#include "ScriptedStepsReader.h"
#include "StepsCaptureService.h"
#include "StepsDraft.h"
#include "StepsExecutor.h"
#include "StepsScreenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t paper = 0xFFFFFFFF; // the page's colour
constexpr std::uint32_t ink = 0x1A1A1AFF;

// A page of 400x300 CSS px (unless told) at a device scale (2 unless told), white, with pictures and lines of text
// painted on it as Chrome draws them and the page tree that shows them. Boxes in CSS px. As in Chrome, the image is
// the page's size times the scale, rounded: where that is not whole, its last column or row is partly off the page.
class PaintedPage
{
public:
    using Plain = std::function<bool(double u, double v)>; // where in the box (0..1 each way) it is one colour

    explicit PaintedPage(double deviceScale = 2, std::int64_t cssWidth = 400, std::int64_t cssHeight = 300)
        : scale(deviceScale)
        , width(cssWidth)
        , height(cssHeight)
        , m_image{pixels(static_cast<double>(width)),
                  pixels(static_cast<double>(height)),
                  PixelBuffer(std::size_t{pixels(static_cast<double>(width))} * pixels(static_cast<double>(height)) * 4,
                              0xFF)}
    {}

    BrowserCaptureSettings viewport() const { return {width, height, scale, false}; }

    // A photograph over the box (a texture with no plain row or column), plain `colour` where plain() holds.
    PaintedPage& picture(const BrowserRect& box, const Plain& plain = {}, std::uint32_t colour = paper)
    {
        paint(box, [&](std::uint32_t x, std::uint32_t y, double u, double v) {
            return plain && plain(u, v) ? colour : photo(x, y);
        });
        return add(box, "img", {});
    }

    // A flag of three stripes, top to bottom.
    PaintedPage& flag(const BrowserRect& box, std::uint32_t top, std::uint32_t middle, std::uint32_t bottom)
    {
        paint(box, [&](std::uint32_t, std::uint32_t, double, double v) {
            return v < 1.0 / 3 ? top : v < 2.0 / 3 ? middle : bottom;
        });
        return add(box, "img", {});
    }

    // A line of text, its glyphs painted where glyph() holds and the rest left as it is.
    PaintedPage& text(const BrowserRect& box, const Plain& glyph, const std::string& words = "Text")
    {
        paintWhere(box, glyph, ink);
        BrowserPageTree::Node node = element(box, "");
        node.kind = "text";
        node.role.reset();
        node.text = words;
        // Fragments count UTF-16 units: one for each character here, none of them past the BMP.
        const auto units = std::count_if(words.begin(), words.end(), [](char c) { return (c & 0xC0) != 0x80; });
        node.fragments = {{0, static_cast<std::int64_t>(units), box}};
        m_nodes.push_back(node);
        return *this;
    }

    // A box of the page (a card, a header) in one colour, with a border of `border` CSS px in another.
    PaintedPage& box(const BrowserRect& box, std::uint32_t fill, double border = 0, std::uint32_t edge = 0)
    {
        paint(box, [&](std::uint32_t, std::uint32_t, double u, double v) {
            const bool onEdge = u * box.width < border || (1 - u) * box.width < border || v * box.height < border ||
                                (1 - v) * box.height < border;
            return onEdge ? edge : fill;
        });
        return add(box, "generic", {});
    }

    // Paints a part of the page (CSS px) in one colour without a node: what Chrome left undrawn, or drew later.
    PaintedPage& leave(const BrowserRect& part, std::uint32_t colour = paper)
    {
        paintWhere(part, {}, colour);
        return *this;
    }

    const RgbaImage& image() const { return m_image; }

    BrowserSnapshot snapshot(const std::string& snapshotID) const
    {
        BrowserSnapshot snapshot;
        snapshot.url = "https://shop.test/page";
        snapshot.geometry = {static_cast<double>(width), static_cast<double>(height), 0, 0, 0, 0, 1, 1};
        snapshot.contentRect = {0, 0, static_cast<double>(width), static_cast<double>(height)};
        snapshot.imageWidth = m_image.width;
        snapshot.imageHeight = m_image.height;
        snapshot.imageBase64 = base64Encode(encodePng(m_image));
        snapshot.snapshotID = snapshotID;
        snapshot.capturedAt = "2026-03-01T10:00:00.300Z";
        snapshot.pageTree.snapshotId = snapshotID;
        snapshot.pageTree.startedAt = "2026-03-01T10:00:00.000Z";
        snapshot.pageTree.finishedAt = "2026-03-01T10:00:00.250Z";
        snapshot.pageTree.status = "complete";
        BrowserPageTree::Node document = element(snapshot.contentRect, "document");
        document.id = "n0";
        document.kind = "document";
        for (const BrowserPageTree::Node& node : m_nodes) {
            document.children.push_back(node.id);
        }
        snapshot.pageTree.nodes.push_back(document);
        snapshot.pageTree.nodes.insert(snapshot.pageTree.nodes.end(), m_nodes.begin(), m_nodes.end());
        return snapshot;
    }

    // The snapshot of a part of the page (CSS px), as a second look gives it.
    BrowserSnapshot part(const BrowserRect& clip, const std::string& snapshotID) const
    {
        BrowserSnapshot snapshot = this->snapshot(snapshotID);
        const auto x = static_cast<std::uint32_t>(std::lround(clip.x * scale));
        const auto y = static_cast<std::uint32_t>(std::lround(clip.y * scale));
        const auto width = std::min(static_cast<std::uint32_t>(std::lround(clip.width * scale)), m_image.width - x);
        const auto height = std::min(static_cast<std::uint32_t>(std::lround(clip.height * scale)), m_image.height - y);
        const RgbaImage pixels = cropImage(m_image, x, y, width, height);
        snapshot.contentRect = clip;
        snapshot.imageWidth = pixels.width;
        snapshot.imageHeight = pixels.height;
        snapshot.imageBase64 = base64Encode(encodePng(pixels));
        return snapshot;
    }

    double scale;
    std::int64_t width;
    std::int64_t height;

    static std::uint32_t photo(std::uint32_t x, std::uint32_t y)
    {
        const std::uint32_t r = 40 + (x * 7 + y * 3) % 180;
        const std::uint32_t g = 30 + (x * 3 + y * 11) % 170;
        const std::uint32_t b = 50 + (x * x / 5 + y * 5) % 150;
        return (r << 24) | (g << 16) | (b << 8) | 0xFF;
    }

private:
    std::uint32_t pixels(double css) const { return static_cast<std::uint32_t>(std::lround(css * scale)); }

    BrowserPageTree::Node element(const BrowserRect& box, const std::string& role) const
    {
        BrowserPageTree::Node node;
        node.id = "n" + std::to_string(m_nodes.size() + 1);
        node.kind = "element";
        node.frameId = "main";
        node.bounds = box;
        node.visibility = {true, true, std::nullopt, "known", "unknown"};
        node.source = "dom";
        node.role = role;
        return node;
    }

    PaintedPage& add(const BrowserRect& box, const std::string& role, std::vector<std::string> children)
    {
        BrowserPageTree::Node node = element(box, role);
        node.children = std::move(children);
        m_nodes.push_back(node);
        return *this;
    }

    // Paints the device pixels whose centres lie in the box, the colour chosen for each.
    void paint(const BrowserRect& box,
               const std::function<std::uint32_t(std::uint32_t, std::uint32_t, double, double)>& of)
    {
        for (std::uint32_t y = 0; y < m_image.height; ++y) {
            const double cssY = (y + 0.5) / scale;
            if (cssY < box.y || cssY >= box.y + box.height) {
                continue;
            }
            for (std::uint32_t x = 0; x < m_image.width; ++x) {
                const double cssX = (x + 0.5) / scale;
                if (cssX < box.x || cssX >= box.x + box.width) {
                    continue;
                }
                const std::uint32_t colour = of(x, y, (cssX - box.x) / box.width, (cssY - box.y) / box.height);
                std::uint8_t* pixel = &m_image.pixels[(std::size_t{y} * m_image.width + x) * 4];
                pixel[0] = static_cast<std::uint8_t>(colour >> 24);
                pixel[1] = static_cast<std::uint8_t>(colour >> 16);
                pixel[2] = static_cast<std::uint8_t>(colour >> 8);
                pixel[3] = static_cast<std::uint8_t>(colour);
            }
        }
    }

    void paintWhere(const BrowserRect& box, const Plain& where, std::uint32_t colour)
    {
        for (std::uint32_t y = 0; y < m_image.height; ++y) {
            for (std::uint32_t x = 0; x < m_image.width; ++x) {
                const double cssX = (x + 0.5) / scale;
                const double cssY = (y + 0.5) / scale;
                if (cssX < box.x || cssX >= box.x + box.width || cssY < box.y || cssY >= box.y + box.height) {
                    continue;
                }
                if (where && !where((cssX - box.x) / box.width, (cssY - box.y) / box.height)) {
                    continue;
                }
                std::uint8_t* pixel = &m_image.pixels[(std::size_t{y} * m_image.width + x) * 4];
                pixel[0] = static_cast<std::uint8_t>(colour >> 24);
                pixel[1] = static_cast<std::uint8_t>(colour >> 16);
                pixel[2] = static_cast<std::uint8_t>(colour >> 8);
                pixel[3] = static_cast<std::uint8_t>(colour);
            }
        }
    }

    RgbaImage m_image;
    std::vector<BrowserPageTree::Node> m_nodes;
};

// A check of a page over the real browser client and TavlenBrowserHost, whose extension (played by the test)
// answers the n-th capture of the page, whole or of a part, from the n-th of the given states of the page (the last
// one again once they run out). With `looks`, captures of a part are answered from those in turn, and whole ones
// from the states.
class CheckOfAPaintedPage
{
public:
    // Called on the driver's reader thread with each request for a capture, whole or of a part (its clip), before it
    // is answered; what it gives fails the request instead.
    using Hook = std::function<std::optional<BrowserToolError>(const std::optional<BrowserRect>& clip)>;

    // The Read step reads `region` (image pixels), or the whole image.
    CheckOfAPaintedPage(std::vector<PaintedPage> states,
                        StepsExecutionMode mode = StepsExecutionMode::manualCheck(),
                        std::vector<PaintedPage> looks = {},
                        const std::optional<BrowserRect>& region = std::nullopt)
        : m_states(std::move(states))
        , m_looks(std::move(looks))
        , m_mode(mode)
    {
        world.start();
        chrome = world.connect("profile-a");
        chrome->setResponder([this](const BrowserMessage& message) { return answer(message); });
        world.select(*chrome, "profile-a");

        const BrowserCaptureSettings viewport = m_states.front().viewport();
        auto page = std::make_shared<StepsOpenPageSettings>(
            "https://shop.test/page", viewport.width, viewport.height, false, viewport.deviceScaleFactor);
        page->setScreenshotDelayText("0");
        openPage = Step::create(Uuid::random(), StepContent::openPage(page), std::nullopt, std::nullopt);
        auto settings = std::make_shared<StepsReadSettings>(Uuid::random());
        settings->setFields({{Uuid::random(), "Price", ReadingFieldType::number, ""}});
        const RgbaImage& image = m_states.front().image();
        read = Step::create(
            Uuid::random(),
            StepContent::read(settings),
            openPage->id(),
            region.value_or(BrowserRect{0, 0, static_cast<double>(image.width), static_cast<double>(image.height)}));
    }

    ~CheckOfAPaintedPage() { flushDeferredDeletes(); }

    StepsExecutionResult run()
    {
        const StepsExecutor::Models models{{read->id(), {ModelSelection::Provider::openAI, "gpt-4o", std::nullopt}}};
        return waitBounded(
            executor.execute(
                StepsDraft::create({openPage, read}), m_mode, models, [] { return true; }, [] { return true; }),
            60s);
    }

    std::size_t captures()
    {
        const std::lock_guard guard(m_mutex);
        return m_answered;
    }

    // The clips of the looks asked for, in order.
    std::vector<BrowserRect> clips()
    {
        const std::lock_guard guard(m_mutex);
        return m_clips;
    }

    BrowserClientHarness world;
    FakeExtension extension;
    std::unique_ptr<FakeChrome> chrome;
    StepsCaptureService capture{world.client(), world.time};
    ScriptedStepsReader reader{systemTime()};
    StepsExecutor executor{capture, &reader};
    std::shared_ptr<Step> openPage;
    std::shared_ptr<Step> read;
    Hook hook; // set before run()

private:
    // On the driver's reader thread. A capture of a part names it as "clip" in the request.
    std::optional<BrowserResponse> answer(const BrowserMessage& message)
    {
        std::optional<BrowserResponse> response = extension.answer(message);
        if (response && response->snapshot) {
            const auto* request = std::get_if<BrowserMessage::Request>(&message.payload);
            const nlohmann::json sent = request ? request->request.encode() : nlohmann::json::object();
            std::optional<BrowserRect> clip;
            if (sent.contains("clip")) {
                const nlohmann::json& part = sent["clip"];
                clip = BrowserRect{part["x"].get<double>(),
                                   part["y"].get<double>(),
                                   part["width"].get<double>(),
                                   part["height"].get<double>()};
            }
            if (hook) {
                if (std::optional<BrowserToolError> error = hook(clip)) {
                    response->ok = false;
                    response->snapshot.reset();
                    response->error = std::move(error);
                    const std::lock_guard guard(m_mutex);
                    ++m_answered;
                    if (clip) {
                        m_clips.push_back(*clip);
                    }
                    return response;
                }
            }
            const std::lock_guard guard(m_mutex);
            const bool apart = clip && !m_looks.empty();
            const std::vector<PaintedPage>& from = apart ? m_looks : m_states;
            std::size_t& index = apart ? m_looksAnswered : m_wholeAnswered;
            const PaintedPage& state = from[std::min(m_looks.empty() ? m_answered : index, from.size() - 1)];
            ++index;
            ++m_answered;
            const std::string id = response->snapshot->snapshotID;
            if (clip) {
                m_clips.push_back(*clip);
                response->snapshot = state.part(*clip, id);
            } else {
                response->snapshot = state.snapshot(id);
            }
        }
        return response;
    }

    std::mutex m_mutex;
    std::vector<PaintedPage> m_states;
    std::vector<PaintedPage> m_looks;
    StepsExecutionMode m_mode;
    std::size_t m_answered = 0;
    std::size_t m_wholeAnswered = 0;
    std::size_t m_looksAnswered = 0;
    std::vector<BrowserRect> m_clips;
};

const std::string notDrawn = "Chrome had not finished drawing the page. Try the check again.";

// The pages, each drawn whole, where a picture's plain part or a line's background is the page's white.
std::vector<std::pair<const char*, PaintedPage>> pagesDrawnWhole()
{
    const auto above = [](double edge) { return [edge](double, double v) { return v < edge; }; };
    const auto below = [](double edge) { return [edge](double, double v) { return v >= edge; }; };
    std::vector<std::pair<const char*, PaintedPage>> pages;
    pages.emplace_back("a product shot on white, the top 40 % of the picture white",
                       std::move(PaintedPage().picture({100, 40, 200, 200}, above(0.4))));
    pages.emplace_back("a hero whose sky is the page's white",
                       std::move(PaintedPage().picture({0, 0, 400, 150}, above(0.35))));
    pages.emplace_back("a picture letterboxed at its bottom only",
                       std::move(PaintedPage().picture({60, 60, 280, 180}, below(0.75))));
    pages.emplace_back("a transparent PNG whose clear right part shows the page",
                       std::move(PaintedPage().picture({50, 50, 220, 160}, [](double u, double) { return u > 0.6; })));
    pages.emplace_back("a flag at a fractional position, its top stripe white",
                       std::move(PaintedPage().flag({100.5, 60.375, 180.25, 120}, paper, 0xD52B1EFF, 0x0039A6FF)));
    pages.emplace_back(
        "header text over a picture whose top is white, the glyphs starting 4 px inside the line's box",
        std::move(PaintedPage().picture({0, 0, 400, 160}, above(0.3)).text({4, 30, 392, 24}, [](double, double v) {
            return v > 4.0 / 24 && v < 20.0 / 24;
        })));
    pages.emplace_back("a line of underscores",
                       std::move(PaintedPage().text({40, 100, 240, 20}, [](double, double v) { return v > 0.8; })));
    pages.emplace_back(
        "a picture in a bordered card on white, its top white",
        std::move(
            PaintedPage().box({40, 40, 320, 220}, paper, 2, 0xCCCCCCFF).picture({60, 100, 280, 150}, above(0.4))));
    pages.emplace_back("a full-bleed picture reaching the capture's bottom, its bottom white",
                       std::move(PaintedPage().picture({0, 100, 400, 200}, below(0.7))));
    return pages;
}

TEST(SecondLookTest, pagesDrawnWholeWithPlainPartsInThePagesColour_storeTheirReading_inEachKindOfCheck)
{
    for (const StepsExecutionMode mode : {StepsExecutionMode::manualCheck(), StepsExecutionMode::scheduledCheck()}) {
        for (auto& [name, page] : pagesDrawnWhole()) {
            SCOPED_TRACE(std::string(name) +
                         (mode.kind() == StepsExecutionMode::Kind::scheduledCheck ? ", scheduled" : ", by hand"));
            CheckOfAPaintedPage check({page}, mode);
            const StepsExecutionResult result = check.run();
            EXPECT_EQ(result.failure, std::nullopt);
            EXPECT_EQ(result.readings.size(), 1u);
            EXPECT_EQ(check.reader.calls.size(), 1u);
            EXPECT_TRUE(waitUntil([&] { return check.world.client().isIdle(); })) << "the temporary tab was closed";
        }
    }
}

TEST(SecondLookTest, aCaptureThatASecondLookShowsUndrawn_isTakenAgainWhole_andReadAsChromeDrewIt)
{
    // The product shot has no plain part. In the first capture Chrome had left its top white, and a green band far
    // below it too, which no rule suspects: the look at the picture shows only the first.
    constexpr std::uint32_t green = 0x3CB44BFF;
    PaintedPage drawn;
    drawn.picture({100, 20, 200, 100}).box({0, 220, 400, 60}, green);
    PaintedPage undrawn = drawn;
    undrawn.leave({100, 20, 200, 40}).leave({0, 220, 400, 60});
    const auto rgb = [](std::uint32_t colour) {
        return std::vector<int>{static_cast<int>(colour >> 24),
                                static_cast<int>((colour >> 16) & 0xFF),
                                static_cast<int>((colour >> 8) & 0xFF)};
    };
    for (const StepsExecutionMode mode : {StepsExecutionMode::manualCheck(), StepsExecutionMode::scheduledCheck()}) {
        SCOPED_TRACE(mode.kind() == StepsExecutionMode::Kind::scheduledCheck ? "scheduled" : "by hand");
        CheckOfAPaintedPage check({undrawn, drawn}, mode);
        const StepsExecutionResult result = check.run();
        EXPECT_EQ(result.failure, std::nullopt);
        ASSERT_EQ(check.reader.calls.size(), 1u);
        EXPECT_EQ(check.captures(), 4u) << "the capture, two looks that show it drawn alike, the page captured again";
        // What was read shows the page as Chrome drew it, at pixels it had left white in the first capture.
        const auto& screenshot = check.reader.calls[0].screenshot;
        ASSERT_NE(screenshot, nullptr);
        const BrowserRect all{0, 0, 800, 600};
        const RgbaImage* pixels = screenshot->regionPixels(all);
        const RgbaImage& image = pixels ? *pixels : screenshot->image();
        const auto at = [&](std::uint32_t x, std::uint32_t y) {
            const std::uint8_t* pixel = &image.pixels[(std::size_t{y} * image.width + x) * 4];
            return std::vector<int>{pixel[0], pixel[1], pixel[2]};
        };
        EXPECT_EQ(at(400, 60), rgb(PaintedPage::photo(400, 60))) << "the picture's top";
        EXPECT_EQ(at(400, 500), rgb(green)) << "the band";
        if (!pixels) {
            EXPECT_TRUE(decodePng(screenshot->png(), std::uint64_t{1} << 24).pixels == image.pixels)
                << "the PNG kept shows what the bitmap shows";
        }
    }
}

// What the check of a page stored: no failure and one reading, and the screenshot read; or the failure alone.
void expectReadFrom(CheckOfAPaintedPage& check, const StepsExecutionResult& result)
{
    EXPECT_EQ(result.failure, std::nullopt);
    EXPECT_EQ(result.readings.size(), 1u);
    EXPECT_EQ(check.reader.calls.size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return check.world.client().isIdle(); })) << "the temporary tab was closed";
}

void expectNotDrawn(CheckOfAPaintedPage& check, const StepsExecutionResult& result)
{
    EXPECT_EQ(result.failure, MonitorCheckFailure("execution_failed", notDrawn));
    EXPECT_TRUE(result.readings.empty());
    EXPECT_TRUE(check.reader.calls.empty()) << "no capture Chrome had not drawn reaches the model";
    EXPECT_EQ(check.openPage->content().openPageSettings()->screenshot(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return check.world.client().isIdle(); })) << "the temporary tab was closed";
}

// The pixel of the screenshot read, as 0xRRGGBBAA.
std::uint32_t pixelRead(CheckOfAPaintedPage& check, std::uint32_t x, std::uint32_t y)
{
    const auto& screenshot = check.reader.calls.at(0).screenshot;
    const RgbaImage* region = screenshot->regionPixels(
        {0, 0, static_cast<double>(screenshot->image().width), static_cast<double>(screenshot->image().height)});
    const RgbaImage& image = region ? *region : screenshot->image();
    const std::uint8_t* pixel = &image.pixels[(std::size_t{y} * image.width + x) * 4];
    return (std::uint32_t{pixel[0]} << 24) | (std::uint32_t{pixel[1]} << 16) | (std::uint32_t{pixel[2]} << 8) |
           pixel[3];
}

TEST(SecondLookTest, pagesDrawnWholeWithPicturesAtOddPositions_storeTheirReading_atEveryDeviceScale)
{
    // Where a picture's box starts at an odd CSS px, half a device pixel off the grid at 1.5, a look clipped there
    // could not be laid on the capture.
    const auto above = [](double edge) { return [edge](double, double v) { return v < edge; }; };
    const auto below = [](double edge) { return [edge](double, double v) { return v >= edge; }; };
    for (const double scale : {1.0, 1.25, 1.5, 1.75, 2.0, 2.625}) {
        std::vector<std::pair<const char*, PaintedPage>> pages;
        pages.emplace_back("a product shot on white at 101,41",
                           std::move(PaintedPage(scale).picture({101, 41, 199, 199}, above(0.4))));
        pages.emplace_back("a hero whose sky is the page's white, at 0,3",
                           std::move(PaintedPage(scale).picture({0, 3, 400, 151}, above(0.35))));
        pages.emplace_back("a picture letterboxed at its bottom, at 61,63",
                           std::move(PaintedPage(scale).picture({61, 63, 279, 181}, below(0.75))));
        pages.emplace_back("a flag at 103,67, its top stripe white",
                           std::move(PaintedPage(scale).flag({103, 67, 181, 121}, paper, 0xD52B1EFF, 0x0039A6FF)));
        for (auto& [name, page] : pages) {
            SCOPED_TRACE(std::string(name) + " at scale " + std::to_string(scale));
            CheckOfAPaintedPage check({page});
            const StepsExecutionResult result = check.run();
            expectReadFrom(check, result);
            for (const BrowserRect& clip : check.clips()) {
                SCOPED_TRACE("a look at " + std::to_string(clip.x) + "," + std::to_string(clip.y));
                for (const double edge : {clip.x, clip.y, clip.x + clip.width, clip.y + clip.height}) {
                    EXPECT_EQ(edge * scale, std::round(edge * scale)) << "the clip lies on whole device pixels";
                }
            }
        }
    }
}

TEST(SecondLookTest, aLookIsComparedOverTheSuspectBandAlone_motionElsewhereOrALookWithoutAHeaderDecidesNothing)
{
    // A product shot on white whose bottom 40 % is white; in its photographed part a 16 px lamp blinks red and
    // green, an animated picture's only motion. A sticky header with its text lies over the picture's top, and a
    // look may come back without that text.
    const auto below = [](double edge) { return [edge](double, double v) { return v >= edge; }; };
    const auto shot = [&](std::uint32_t lamp, bool headerText) {
        PaintedPage page;
        page.picture({100, 40, 200, 200}, below(0.6)).leave({250, 100, 16, 16}, lamp);
        page.box({0, 0, 400, 70}, 0x202020FF);
        if (headerText) {
            page.leave({120, 45, 120, 16}, 0xF0F0F0FF);
        }
        return page;
    };

    struct Row
    {
        const char* name;
        std::vector<PaintedPage> captures;
        std::vector<PaintedPage> looks;
    };

    const std::vector<Row> rows{
        {"the lamp blinks between the capture and each look", {shot(0xE6194BFF, true)}, {shot(0x3CB44BFF, true)}},
        {"every look comes back without the header's text", {shot(0xE6194BFF, true)}, {shot(0xE6194BFF, false)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CheckOfAPaintedPage check(row.captures, StepsExecutionMode::manualCheck(), row.looks);
        const StepsExecutionResult result = check.run();
        expectReadFrom(check, result);
        EXPECT_EQ(check.captures(), 2u) << "the capture and one look, which settled the band";
    }
}

TEST(SecondLookTest, aPartWhoseLooksKeepDisagreeing_movesOnItsOwn_andTheCaptureStands)
{
    // A strip of product shots scrolling sideways through the white top of a picture: each look shows it elsewhere.
    const auto above = [](double edge) { return [edge](double, double v) { return v < edge; }; };
    PaintedPage captured;
    captured.picture({100, 40, 200, 200}, above(0.4));
    std::vector<PaintedPage> looks;
    for (int look = 0; look < 8; ++look) {
        PaintedPage moved = captured;
        moved.leave({100.0 + 20 * look, 40, 40, 80}, 0x4363D8FF);
        looks.push_back(moved);
    }
    CheckOfAPaintedPage check({captured}, StepsExecutionMode::manualCheck(), looks);
    const StepsExecutionResult result = check.run();
    expectReadFrom(check, result);
    EXPECT_EQ(check.captures(), 4u) << "the capture and its three looks";
    ASSERT_EQ(check.reader.calls.size(), 1u);
    EXPECT_EQ(pixelRead(check, 210, 90), paper) << "the capture is read as it was taken";
}

TEST(SecondLookTest, aPartChromeDrawsOnlyAfterEveryCapture_failsTheCheckWithNoReading)
{
    // Each capture has the picture's top white; looks show it drawn, alike.
    PaintedPage drawn;
    drawn.picture({100, 40, 200, 200});
    PaintedPage undrawn = drawn;
    undrawn.leave({100, 40, 200, 60});
    CheckOfAPaintedPage check({undrawn}, StepsExecutionMode::manualCheck(), {drawn});
    const StepsExecutionResult result = check.run();
    expectNotDrawn(check, result);
    EXPECT_EQ(check.captures(), 9u) << "three captures, each with two looks that show it drawn";
}

TEST(SecondLookTest, aLookDrawnOnceThenAsCaptured_settlesThePart)
{
    // The first look shows the top drawn, the second as the capture had it: the capture is what Chrome shows.
    PaintedPage drawn;
    drawn.picture({100, 40, 200, 200});
    PaintedPage plain = drawn;
    plain.leave({100, 40, 200, 60});
    CheckOfAPaintedPage check({plain}, StepsExecutionMode::manualCheck(), {drawn, plain});
    const StepsExecutionResult result = check.run();
    expectReadFrom(check, result);
    EXPECT_EQ(check.captures(), 3u);
}

TEST(SecondLookTest, nearTheBound_noLookStartsThatCannotFinish_andALookOutOfTimeLeavesTheCaptureStanding)
{
    PaintedPage drawn;
    drawn.picture({100, 40, 200, 200});
    PaintedPage undrawn = drawn;
    undrawn.leave({100, 40, 200, 60});
    {
        SCOPED_TRACE("the capture took 52 s of the phase's 60");
        CheckOfAPaintedPage check({undrawn, drawn});
        check.hook = [&check](const std::optional<BrowserRect>& clip) -> std::optional<BrowserToolError> {
            if (!clip) {
                postToMainAndWait([&check] { check.world.time.suspend(52s); });
            }
            return std::nullopt;
        };
        const StepsExecutionResult result = check.run();
        expectReadFrom(check, result);
        EXPECT_TRUE(check.clips().empty()) << "no look: the extension's wait for pictures and its answer need 10 s";
        EXPECT_EQ(check.captures(), 1u);
    }
    {
        SCOPED_TRACE("the look ran out of its time in the extension");
        CheckOfAPaintedPage check({undrawn, drawn});
        check.hook = [](const std::optional<BrowserRect>& clip) -> std::optional<BrowserToolError> {
            if (clip) {
                return BrowserToolError{"timed_out", "Chrome did not finish capturing the page within 3 seconds."};
            }
            return std::nullopt;
        };
        const StepsExecutionResult result = check.run();
        expectReadFrom(check, result);
        EXPECT_EQ(check.clips().size(), 1u);
        EXPECT_EQ(check.captures(), 2u) << "no look after the one that ran out";
    }
}

// The viewports whose device pixels are not whole CSS px across: the image's last column is partly off the page.
struct OddViewport
{
    std::int64_t width;
    double scale;
};

const OddViewport oddViewports[] = {{1366, 1.1}, {1366, 1.25}, {1366, 1.75}, {1366, 2.625}, {1280, 1.33}, {375, 2.625}};

std::string nameOf(const PaintedPage& page)
{
    return std::to_string(page.width) + "x" + std::to_string(page.height) + " at scale " + std::to_string(page.scale);
}

// Each look asked for starts on whole device pixels and ends on them or at the page's own edge.
void expectLooksOnTheCapturesPixels(CheckOfAPaintedPage& check, const PaintedPage& page)
{
    const auto onWholePixels = [&](double css) {
        return std::abs(css * page.scale - std::round(css * page.scale)) < 1e-6;
    };
    for (const BrowserRect& clip : check.clips()) {
        SCOPED_TRACE("a look at " + std::to_string(clip.x) + "," + std::to_string(clip.y) + " " +
                     std::to_string(clip.width) + "x" + std::to_string(clip.height));
        const double right = clip.x + clip.width;
        const double bottom = clip.y + clip.height;
        EXPECT_TRUE(onWholePixels(clip.x)) << clip.x;
        EXPECT_TRUE(onWholePixels(clip.y)) << clip.y;
        EXPECT_TRUE(right == static_cast<double>(page.width) || onWholePixels(right)) << right;
        EXPECT_TRUE(bottom == static_cast<double>(page.height) || onWholePixels(bottom)) << bottom;
        EXPECT_LE(right, static_cast<double>(page.width));
        EXPECT_LE(bottom, static_cast<double>(page.height));
    }
}

// The pixel of the screenshot read at a point of the page (CSS px).
std::uint32_t pixelReadAt(CheckOfAPaintedPage& check, const PaintedPage& page, double x, double y)
{
    return pixelRead(check,
                     static_cast<std::uint32_t>(std::floor(x * page.scale)),
                     static_cast<std::uint32_t>(std::floor(y * page.scale)));
}

TEST(SecondLookTest, atViewportsWhoseDevicePixelsAreNotWhole_aPartDrawnLaterIsCaught_andADrawnPageTakesOneLook)
{
    const auto above = [](double edge) { return [edge](double, double v) { return v < edge; }; };
    for (const OddViewport& viewport : oddViewports) {
        // A product shot near the page's right edge, where the image's rounded width is furthest off the page's.
        const BrowserRect box{static_cast<double>(viewport.width) - 361, 41, 300, 199};
        {
            PaintedPage drawn(viewport.scale, viewport.width);
            drawn.picture(box);
            PaintedPage undrawn = drawn;
            undrawn.leave({box.x, box.y, box.width, 60});
            SCOPED_TRACE("the shot's top left white, then drawn, " + nameOf(drawn));
            CheckOfAPaintedPage check({undrawn, drawn});
            const StepsExecutionResult result = check.run();
            expectReadFrom(check, result);
            EXPECT_EQ(check.captures(), 4u) << "the capture, two looks that show it drawn alike, the page again";
            expectLooksOnTheCapturesPixels(check, drawn);
            const double x = box.x + 150;
            const double y = box.y + 30;
            ASSERT_EQ(check.reader.calls.size(), 1u);
            EXPECT_EQ(pixelReadAt(check, drawn, x, y),
                      PaintedPage::photo(static_cast<std::uint32_t>(std::floor(x * viewport.scale)),
                                         static_cast<std::uint32_t>(std::floor(y * viewport.scale))))
                << "the shot is read drawn";
        }
        {
            PaintedPage page(viewport.scale, viewport.width);
            page.picture(box, above(0.4));
            SCOPED_TRACE("the shot's own white top, " + nameOf(page));
            CheckOfAPaintedPage check({page});
            const StepsExecutionResult result = check.run();
            expectReadFrom(check, result);
            EXPECT_EQ(check.captures(), 2u) << "the capture and one look, which settles the top";
            expectLooksOnTheCapturesPixels(check, page);
        }
    }
}

TEST(SecondLookTest, aPartAtTheFootOfAPageWhoseHeightIsOffTheGrid_isLookedAtUpToTheFoot)
{
    // The page ends between two lines of the grid of whole device pixels; a picture reaches its foot.
    const auto below = [](double edge) { return [edge](double, double v) { return v >= edge; }; };

    struct Row
    {
        double scale;
        std::int64_t width;
        std::int64_t height;
    };

    const Row rows[] = {{1.5, 1280, 301}, {1.25, 1366, 1001}, {2.625, 1366, 803}, {1.33, 1280, 951}, {1.75, 375, 667}};
    for (const Row& row : rows) {
        const double w = static_cast<double>(row.width);
        const double h = static_cast<double>(row.height);
        const BrowserRect box{w - 351, h - 161, 300, 161};
        {
            PaintedPage drawn(row.scale, row.width, row.height);
            drawn.picture(box);
            PaintedPage undrawn = drawn;
            undrawn.leave({box.x, h - 50, box.width, 50});
            SCOPED_TRACE("the shot's foot left white, then drawn, " + nameOf(drawn));
            CheckOfAPaintedPage check({undrawn, drawn});
            const StepsExecutionResult result = check.run();
            expectReadFrom(check, result);
            EXPECT_EQ(check.captures(), 4u) << "the capture, two looks that show it drawn alike, the page again";
            expectLooksOnTheCapturesPixels(check, drawn);
            const double x = box.x + 150;
            const double y = h - 20;
            ASSERT_EQ(check.reader.calls.size(), 1u);
            EXPECT_EQ(pixelReadAt(check, drawn, x, y),
                      PaintedPage::photo(static_cast<std::uint32_t>(std::floor(x * row.scale)),
                                         static_cast<std::uint32_t>(std::floor(y * row.scale))))
                << "the shot's foot is read drawn";
        }
        {
            PaintedPage page(row.scale, row.width, row.height);
            page.picture(box, below(0.7));
            SCOPED_TRACE("the shot's own white foot, " + nameOf(page));
            CheckOfAPaintedPage check({page});
            const StepsExecutionResult result = check.run();
            expectReadFrom(check, result);
            EXPECT_EQ(check.captures(), 2u) << "the capture and one look, which settles the foot";
            expectLooksOnTheCapturesPixels(check, page);
        }
    }
}

TEST(SecondLookTest, aRegionDrawnExactlyRoundAPrice_hasThePricesTextInTheEvidence_atViewportsWhosePixelsAreNotWhole)
{
    const auto glyphs = [](double u, double v) { return v > 0.2 && v < 0.8 && std::fmod(u * 40, 1) < 0.6; };
    for (const OddViewport& viewport : oddViewports) {
        // Where a box's edge falls on a whole device pixel, the crop starts there exactly: a scale taken from the
        // image's rounded width puts the page's edge inside the box.
        const double onWholePixels = std::floor((static_cast<double>(viewport.width) - 121) / 100) * 100;
        for (const double left : {1.0, 101.5, onWholePixels}) {
            const BrowserRect price{left, 200, 120, 29};
            PaintedPage page(viewport.scale, viewport.width);
            page.text(price, glyphs, "€ 49.90");
            SCOPED_TRACE("a price at " + std::to_string(left) + ", " + nameOf(page));
            const BrowserRect region{price.x * viewport.scale,
                                     price.y * viewport.scale,
                                     price.width * viewport.scale,
                                     price.height * viewport.scale};
            CheckOfAPaintedPage check({page}, StepsExecutionMode::manualCheck(), {}, region);
            const StepsExecutionResult result = check.run();
            ASSERT_EQ(result.failure, std::nullopt) << result.failure->message();
            expectReadFrom(check, result);
            ASSERT_EQ(check.reader.calls.size(), 1u);
            const ReadingRequest& call = check.reader.calls[0];
            const PreparedPageEvidence evidence = PreparedPageEvidence::make(*call.screenshot, call.region);
            EXPECT_NE(evidence.treeJSON.find("€ 49.90"), std::string::npos) << evidence.treeJSON;
        }
    }
}

} // namespace
} // namespace tavlen::test
