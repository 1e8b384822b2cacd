/*
 * Checks how a page capture with parts that look undrawn is handled before a model reads it. A
 * test row supplies a list of images; the fake extension hands them out in order, through the real
 * client, to captures and second looks alike, while the executor runs an Open page step and a Read
 * step. The number of images handed out shows which path was taken, and the reader's calls and the
 * step's screenshot show what came of it. Images are handed out on another thread, so the list and
 * its counter are used under a mutex.
 */
#include "BoundedWait.h"
#include "BrowserClientHarness.h"
#include "DrawnPage.h"
#include "ScriptedStepsReader.h"
#include "StepsCaptureService.h"
#include "StepsDraft.h"
#include "StepsExecutor.h"
#include "StepsScreenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

// A check over the real browser client and TavlenBrowserHost, whose extension (played by the test) answers each
// capture, and each second look at a part, with the whole of the next of the given images of the drawn page (the
// last one again once they run out).
class CheckOfTheDrawnPage
{
public:
    explicit CheckOfTheDrawnPage(std::vector<RgbaImage> captures)
        : m_captures(std::move(captures))
    {
        world.start();
        chrome = world.connect("profile-a");
        // The responder keeps a pointer to this object, which must therefore stay where it is; the
        // mutex member already rules out copying and moving.
        chrome->setResponder([this](const BrowserMessage& message) { return answer(message); });
        world.select(*chrome, "profile-a");

        // The step asks for the viewport the drawn page was made for, so that the images handed
        // out fit the capture requested.
        const BrowserCaptureSettings& viewport = DrawnPage::viewport;
        auto page = std::make_shared<StepsOpenPageSettings>(
            "https://shop.test/kettles", viewport.width, viewport.height, false, viewport.deviceScaleFactor);
        page->setScreenshotDelayText("0");
        openPage = Step::create(Uuid::random(), StepContent::openPage(page), std::nullopt, std::nullopt);
        auto settings = std::make_shared<StepsReadSettings>(Uuid::random());
        settings->setFields({{Uuid::random(), "Price", ReadingFieldType::number, ""}});
        const BrowserRect priceRegion{40, 58, 250, 44};
        read = Step::create(Uuid::random(), StepContent::read(settings), openPage->id(), priceRegion);
    }

    // The body runs before the members are destroyed, so objects waiting for deferred deletion go
    // while the world and the client still exist.
    ~CheckOfTheDrawnPage() { flushDeferredDeletes(); }

    StepsExecutionResult run()
    {
        // The model is looked up by step id, so the entry must name the Read step that goes into
        // the draft.
        const StepsExecutor::Models models{{read->id(), {ModelSelection::Provider::openAI, "gpt-4o", std::nullopt}}};
        return waitBounded(executor.execute(
                               StepsDraft::create({openPage, read}),
                               StepsExecutionMode::manualCheck(),
                               models,
                               [] { return true; },
                               [] { return true; }),
                           60s);
    }

    // Counts captures and second looks together. The lock is needed because answer() raises the
    // count on the reader thread.
    std::size_t captures()
    {
        const std::lock_guard guard(m_mutex);
        return m_answered;
    }

    // Gives null when the step has no screenshot or holds one of another type; the rows that
    // expect a failure rely on this.
    std::shared_ptr<const StepsScreenshot> screenshot() const
    {
        return std::dynamic_pointer_cast<const StepsScreenshot>(openPage->content().openPageSettings()->screenshot());
    }

    // Members are built in this order and destroyed in reverse: capture needs the world's client,
    // and executor refers to capture and reader, so those must come before it.
    BrowserClientHarness world;
    FakeExtension extension;
    std::unique_ptr<FakeChrome> chrome;
    StepsCaptureService capture{world.client(), world.time};
    ScriptedStepsReader reader{systemTime()};
    StepsExecutor executor{capture, &reader};
    std::shared_ptr<Step> openPage;
    std::shared_ptr<Step> read;

private:
    // On the driver's reader thread.
    std::optional<BrowserResponse> answer(const BrowserMessage& message)
    {
        // The fake extension answers first, and only a reply that carries a snapshot has its
        // picture swapped. The snapshot id is kept, so that the reply still belongs to its
        // request.
        std::optional<BrowserResponse> response = extension.answer(message);
        if (response && response->snapshot) {
            const std::lock_guard guard(m_mutex);
            // Stays on the last image once the list runs out: two images serve four requests as 0,
            // 1, 1, 1. The list must not be empty, or size() - 1 would wrap around.
            const RgbaImage& image = m_captures[std::min(m_answered, m_captures.size() - 1)];
            ++m_answered;
            response->snapshot = DrawnPage::snapshot(image, response->snapshot->snapshotID);
        }
        return response;
    }

    std::mutex m_mutex;
    std::vector<RgbaImage> m_captures;
    std::size_t m_answered = 0;
};

// Starts from a fresh copy of the whole page and paints the given parts over it. The colour is
// RGBA with alpha last, so the default is opaque white and 0xEEEEEEFF an opaque grey.
RgbaImage drawn(const std::vector<BrowserRect>& leftWhite = {}, std::uint32_t colour = 0xFFFFFFFF)
{
    RgbaImage image = DrawnPage::image();
    for (const BrowserRect& rect : leftWhite) {
        DrawnPage::leaveUndrawn(image, rect, colour);
    }
    return image;
}

// Tiles of 256 device px that Chrome left white: over the plain block's background; across the card's text; across
// the top of the picture.
const BrowserRect overThePlainBlock{22, 100, 128, 90};
const BrowserRect overTheText{90, 0, 128, 128};
const BrowserRect overThePicture{192, 0, 128, 55};

TEST(UndrawnCaptureTest, aCaptureWithPartOfThePageUndrawn_isLookedAtAgain_andTakenAgainWholeWhereLooksShowItDrawn)
{
    struct Row
    {
        const char* name;
        std::vector<RgbaImage> captures;
        // Whole captures and looks added up, since both take an image from the list.
        std::size_t expectedCaptures;
        std::optional<std::string> failure;
        // False where the white tile is accepted as the page's own, so that white is what the
        // model gets to read.
        bool textDrawn = true; // the card's blue under the text's tile is read
    };

    const std::string notDrawn = "Chrome had not finished drawing the page. Try the check again.";
    // The counts follow from the images. A look equal to the capture settles the part: 1 + 1 = 2.
    // Two looks that agree with each other but not with the capture bring a new capture: 1 + 2 + 1
    // = 4. With the text and then the picture white, that fourth image has a new white part, and a
    // fifth that equals it settles it. White, grey, white ends at 3, as the second look matches
    // the capture. The last row goes through three rounds of a capture and two looks, 9 in all,
    // and then gives up.
    const std::vector<Row> rows{
        {"drawn whole", {drawn()}, 1, std::nullopt},
        {"a tile left white over the plain block, the same on the look: it is the page's",
         {drawn({overThePlainBlock})},
         2,
         std::nullopt},
        {"a tile left white over the plain block, then drawn whole",
         {drawn({overThePlainBlock}), drawn()},
         4,
         std::nullopt},
        // Two looks that show the part drawn alike have the page captured whole again: the capture, the looks, the
        // capture.
        {"the text left white, then drawn whole", {drawn({overTheText}), drawn()}, 4, std::nullopt},
        {"the picture left white, then drawn whole", {drawn({overThePicture}), drawn()}, 4, std::nullopt},
        {"the text white on the capture and the look alike: it is the page's",
         {drawn({overTheText}), drawn({overTheText})},
         2,
         std::nullopt,
         false},
        {"the text, then the picture left white on the looks and after: the page captured again is used",
         {drawn({overTheText}), drawn({overThePicture})},
         5,
         std::nullopt},
        // A look as the capture was settles the part, whatever the look before it showed.
        {"the text left white and grey by turns on every capture and look",
         {drawn({overTheText}),
          drawn({overTheText}, 0xEEEEEEFF),
          drawn({overTheText}),
          drawn({overTheText}, 0xEEEEEEFF)},
         3,
         std::nullopt,
         false},
        {"the text left white on every capture and drawn on every look",
         {drawn({overTheText}),
          drawn(),
          drawn(),
          drawn({overTheText}),
          drawn(),
          drawn(),
          drawn({overTheText}),
          drawn(),
          drawn()},
         9,
         notDrawn},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new world for each row, so that the image list and the count start from the beginning.
        CheckOfTheDrawnPage check(row.captures);
        const StepsExecutionResult result = check.run();
        EXPECT_EQ(check.captures(), row.expectedCaptures);
        // The result can arrive before the client has finished closing the tab, so this waits
        // instead of checking once.
        EXPECT_TRUE(waitUntil([&] { return check.world.client().isIdle(); })) << "the temporary tab was closed";
        if (row.failure) {
            EXPECT_EQ(result.failure, MonitorCheckFailure("execution_failed", *row.failure));
            EXPECT_TRUE(result.readings.empty());
            EXPECT_TRUE(check.reader.calls.empty()) << "no undrawn capture reaches the model";
            EXPECT_EQ(check.screenshot(), nullptr) << "nor the step's screenshot";
            continue;
        }
        EXPECT_EQ(result.failure, std::nullopt);
        EXPECT_EQ(result.readings.size(), 1u);
        // These two are assertions because the lines below index the first call and dereference
        // the screenshot. A failure here ends the whole test, including the rows still to come.
        ASSERT_EQ(check.reader.calls.size(), 1u);
        ASSERT_NE(check.screenshot(), nullptr);
        EXPECT_EQ(check.reader.calls[0].screenshot, check.screenshot());
        // The card's blue, under the text's tile, shows in what was read.
        const RgbaImage& image = check.screenshot()->image();
        // Row 60, column 290, at four bytes a pixel. With two device pixels to a unit, the text's
        // tile covers columns 180 to 435 and rows 0 to 255, so the point lies inside it. The plain
        // block's tile starts at row 200 and the picture's at column 384, so neither can whiten
        // this point.
        const std::uint8_t* pixel = &image.pixels[(std::size_t{60} * image.width + 290) * 4];
        EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2]}),
                  row.textDrawn ? (std::vector<int>{0x1F, 0x3A, 0x93}) : (std::vector<int>{0xFF, 0xFF, 0xFF}));
    }
}

} // namespace
} // namespace tavlen::test
