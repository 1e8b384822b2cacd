#include "Base64.h"
#include "BoundedWait.h"
#include "BrowserClientHarness.h"
#include "ScriptedStepsReader.h"
#include "StepsCaptureService.h"
#include "StepsDraft.h"
#include "StepsExecutor.h"
#include "StepsScreenshot.h"

#include <gtest/gtest.h>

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

// A page of 400x300 CSS px at device scale 2, white, with pictures and lines of text painted on it as Chrome draws
// them and the page tree that shows them. Boxes in CSS px.
class PaintedPage
{
public:
    static constexpr BrowserCaptureSettings viewport{400, 300, 2, false};
    static constexpr double scale = 2;

    using Plain = std::function<bool(double u, double v)>; // where in the box (0..1 each way) it is one colour

    PaintedPage()
        : m_image{800, 600, PixelBuffer(std::size_t{800} * 600 * 4, 0xFF)}
    {}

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
    PaintedPage& text(const BrowserRect& box, const Plain& glyph)
    {
        paintWhere(box, glyph, ink);
        BrowserPageTree::Node node = element(box, "");
        node.kind = "text";
        node.role.reset();
        node.text = "Text";
        node.fragments = {{0, 4, box}};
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
        snapshot.geometry = {viewport.width, viewport.height, 0, 0, 0, 0, 1, 1};
        snapshot.contentRect = {0, 0, viewport.width, viewport.height};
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

    static std::uint32_t photo(std::uint32_t x, std::uint32_t y)
    {
        const std::uint32_t r = 40 + (x * 7 + y * 3) % 180;
        const std::uint32_t g = 30 + (x * 3 + y * 11) % 170;
        const std::uint32_t b = 50 + (x * x / 5 + y * 5) % 150;
        return (r << 24) | (g << 16) | (b << 8) | 0xFF;
    }

private:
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
// one again once they run out).
class CheckOfAPaintedPage
{
public:
    CheckOfAPaintedPage(std::vector<PaintedPage> states, StepsExecutionMode mode = StepsExecutionMode::manualCheck())
        : m_states(std::move(states))
        , m_mode(mode)
    {
        world.start();
        chrome = world.connect("profile-a");
        chrome->setResponder([this](const BrowserMessage& message) { return answer(message); });
        world.select(*chrome, "profile-a");

        const BrowserCaptureSettings& viewport = PaintedPage::viewport;
        auto page = std::make_shared<StepsOpenPageSettings>(
            "https://shop.test/page", viewport.width, viewport.height, false, viewport.deviceScaleFactor);
        page->setScreenshotDelayText("0");
        openPage = Step::create(Uuid::random(), StepContent::openPage(page), std::nullopt, std::nullopt);
        auto settings = std::make_shared<StepsReadSettings>(Uuid::random());
        settings->setFields({{Uuid::random(), "Price", ReadingFieldType::number, ""}});
        read = Step::create(Uuid::random(), StepContent::read(settings), openPage->id(), BrowserRect{0, 0, 800, 600});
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

    BrowserClientHarness world;
    FakeExtension extension;
    std::unique_ptr<FakeChrome> chrome;
    StepsCaptureService capture{world.client(), world.time};
    ScriptedStepsReader reader{systemTime()};
    StepsExecutor executor{capture, &reader};
    std::shared_ptr<Step> openPage;
    std::shared_ptr<Step> read;

private:
    // On the driver's reader thread. A capture of a part names it as "clip" in the request.
    std::optional<BrowserResponse> answer(const BrowserMessage& message)
    {
        std::optional<BrowserResponse> response = extension.answer(message);
        if (response && response->snapshot) {
            const auto* request = std::get_if<BrowserMessage::Request>(&message.payload);
            const nlohmann::json sent = request ? request->request.encode() : nlohmann::json::object();
            const std::lock_guard guard(m_mutex);
            const PaintedPage& state = m_states[std::min(m_answered, m_states.size() - 1)];
            ++m_answered;
            const std::string id = response->snapshot->snapshotID;
            if (sent.contains("clip")) {
                const nlohmann::json& clip = sent["clip"];
                response->snapshot = state.part({clip["x"].get<double>(),
                                                 clip["y"].get<double>(),
                                                 clip["width"].get<double>(),
                                                 clip["height"].get<double>()},
                                                id);
            } else {
                response->snapshot = state.snapshot(id);
            }
        }
        return response;
    }

    std::mutex m_mutex;
    std::vector<PaintedPage> m_states;
    StepsExecutionMode m_mode;
    std::size_t m_answered = 0;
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
        EXPECT_EQ(check.captures(), 3u) << "the capture, the look, and the page captured again";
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

TEST(SecondLookTest, aPartThatDiffersOnEveryLook_failsTheCheckWithNoReading)
{
    // The picture's top is left white further down on each look.
    std::vector<PaintedPage> states;
    for (int look = 0; look < 8; ++look) {
        PaintedPage state;
        state.picture({100, 40, 200, 200});
        state.leave({100, 40, 200, 60.0 + 10 * look});
        states.push_back(state);
    }
    CheckOfAPaintedPage check(states);
    const StepsExecutionResult result = check.run();
    EXPECT_EQ(result.failure, MonitorCheckFailure("execution_failed", notDrawn));
    EXPECT_TRUE(result.readings.empty());
    EXPECT_TRUE(check.reader.calls.empty()) << "no capture that keeps changing reaches the model";
    EXPECT_EQ(check.openPage->content().openPageSettings()->screenshot(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return check.world.client().isIdle(); })) << "the temporary tab was closed";
}

} // namespace
} // namespace tavlen::test
