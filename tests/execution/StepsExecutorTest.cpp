/*
 * Drives the executor in virtual time over a scripted browser and a scripted reader, and checks
 * what a workflow leaves behind: readings, usage entries, step states and the capture. One world
 * object holds the clock, the collaborators and a three-step draft, and a test adjusts it before
 * the run or from hooks that fire during it. The failure table and the cancellation test build a
 * new world for each case, while the other tests use the one their fixture inherits. Steps run in
 * order and the first failure ends the check, so the states of the later steps show how far it
 * got.
 */
#include "StepsExecutor.h"

#include "BridgeFailure.h"
#include "CancelledError.h"
#include "OpenAIFailure.h"
#include "ProviderFailure.h"
#include "ReadingFailure.h"
#include "ScriptedStepsBrowser.h"
#include "ScriptedStepsReader.h"
#include "StepsCaptureService.h"
#include "StepsDraft.h"
#include "StepsScreenshot.h"
#include "VirtualTimeWait.h"

#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;
using Kind = StepsExecutionState::Kind;

// A new identity on each call keeps fields distinct even when their names are alike.
ReadingField field(std::string name, ReadingFieldType type)
{
    return {Uuid::random(), std::move(name), type, ""};
}

// Open page, Read (price and title), Read (stock): a workflow with a configured model for each Read step, run
// by the real capture service over a scripted browser and a scripted reader, in virtual time.
class ExecutorWorld
{
public:
    ExecutorWorld()
    {
        // 320 by 200 at scale 1 is the geometry a snapshot has to match; the rows that replace the
        // snapshot depend on these numbers.
        auto page = std::make_shared<StepsOpenPageSettings>("https://a.test/", 320, 200, false, 1);
        page->setScreenshotDelayText("0");
        openPage = Step::create(Uuid::random(), StepContent::openPage(page), std::nullopt, std::nullopt);
        // Both Read steps take the Open page step's id as their source, so that step has to exist
        // before readStep is called.
        firstRead = readStep({field("Price", ReadingFieldType::number), field("Title", ReadingFieldType::text)});
        secondRead = readStep({field("Stock", ReadingFieldType::number)});
        draft = StepsDraft::create({openPage, firstRead, secondRead});
        // The map uses the ids of these two steps. A test that swaps in another step has to add an
        // entry for it.
        models = {{firstRead->id(), model}, {secondRead->id(), model}};
    }

    std::shared_ptr<Step> readStep(std::vector<ReadingField> fields)
    {
        auto settings = std::make_shared<StepsReadSettings>(Uuid::random());
        settings->setFields(std::move(fields));
        // The 50 by 20 region at (10, 10) lies well inside the 320 by 200 page, so reading
        // succeeds unless a test changes it.
        return Step::create(Uuid::random(), StepContent::read(settings), openPage->id(), BrowserRect{10, 10, 50, 20});
    }

    // Gives the live settings of the step in the draft, so a change made here is seen by the next
    // run and also by one in progress.
    StepsOpenPageSettings& page() { return *openPage->content().openPageSettings(); }

    QCoro::Task<StepsExecutionResult> start(StepsExecutionMode mode = StepsExecutionMode::manualCheck())
    {
        // The callbacks read the members each time they are called, so a test can change the
        // answers in the middle of a check. The token comes from the shared stop source, which
        // cannot be reset: after a stop is requested, later starts in the same world are stopped
        // from the outset.
        return executor.execute(
            draft, mode, models, [this] { return current; }, [this] { return acceptsUsage; }, stop.get_token());
    }

    StepsExecutionResult run(StepsExecutionMode mode = StepsExecutionMode::manualCheck())
    {
        // Starts the check and lets the virtual clock carry it through delays and time-outs, so a
        // 60 second limit costs no real waiting.
        return finishInVirtualTime(start(mode), time);
    }

    std::vector<Kind> states() const
    {
        // One entry per step in draft order, which lets a test compare the whole workflow in a
        // single expectation.
        std::vector<Kind> kinds;
        for (const auto& step : draft->steps()) {
            kinds.push_back(step->execution().kind());
        }
        return kinds;
    }

    // The clock comes first because the browser, the capture service, the reader and the executor
    // all take it when they are constructed. Sharing one clock keeps their timers in step.
    VirtualTime time;
    ScriptedStepsBrowser browser{time};
    StepsCaptureService capture{browser, time};
    ScriptedStepsReader reader{time};
    StepsExecutor executor{capture, &reader, time};
    ModelSelection model{ModelSelection::Provider::openAI, "gpt-4o", std::nullopt};
    std::shared_ptr<Step> openPage;
    std::shared_ptr<Step> firstRead;
    std::shared_ptr<Step> secondRead;
    std::shared_ptr<StepsDraft> draft;
    StepsExecutor::Models models;
    std::stop_source stop;
    // Answers whether the running execution is still the one that counts. Setting it to false
    // during a check makes that check end as cancelled.
    bool current = true;
    // Answers whether usage may still be recorded. It is separate from the flag above: a check can
    // succeed while its usage reports are dropped.
    bool acceptsUsage = true;
};

// Inheriting the world lets test bodies name its members directly; the table-driven tests create
// further worlds beside it.
class StepsExecutorTest : public testing::Test, protected ExecutorWorld
{};

TEST_F(StepsExecutorTest, manualCheck_runsEveryStepAndGivesReadingsInStepAndFieldOrder)
{
    std::vector<StepsExecutionProgress> progress;
    // Each signal copies the current progress, because the executor holds only the latest value.
    // The connection lasts as long as the executor, so the second run below adds to the same
    // vector.
    QObject::connect(&executor, &StepsExecutor::progressChanged, [&] { progress.push_back(*executor.progress()); });
    const StepsExecutionResult result = run();

    EXPECT_EQ(result.failure, std::nullopt);
    ASSERT_EQ(result.readings.size(), 3u);
    EXPECT_EQ(result.readings[0].fieldName, "Price");
    EXPECT_EQ(result.readings[1].fieldName, "Title");
    EXPECT_EQ(result.readings[2].fieldName, "Stock");
    ASSERT_EQ(result.usage.steps.size(), 2u);
    // Numbers count Read steps from 1 and leave out the Open page step, so the workflow's second
    // step appears here as number 1.
    EXPECT_EQ(result.usage.steps[0].stepNumber, 1);
    EXPECT_EQ(result.usage.steps[1].stepNumber, 2);
    EXPECT_EQ(result.usage.steps[0].stepID, firstRead->id());
    EXPECT_EQ(result.usage.steps[0].usage.requests, 1);
    EXPECT_EQ(states(), (std::vector<Kind>{Kind::succeeded, Kind::succeeded, Kind::succeeded}));
    for (const auto& step : draft->steps()) {
        EXPECT_TRUE(step->executionDuration().has_value());
    }
    ASSERT_NE(page().screenshot(), nullptr);
    EXPECT_FALSE(page().screenshot()->image().pixels.empty()) << "the steps editor shows it whole";
    EXPECT_EQ(page().phase(), std::nullopt);
    EXPECT_EQ(executor.activeStepID(), std::nullopt);
    // The active step is cleared at the end, but the model last used stays readable.
    EXPECT_EQ(executor.activeModel(), model);
    // The values read as step, total and finished steps: {1, 3, 0} is step 1 of 3 with nothing
    // done, {3, 3, 3} the last step with all three done.
    EXPECT_EQ(progress.back(), (StepsExecutionProgress{3, 3, 3}));
    EXPECT_EQ(progress.front(), (StepsExecutionProgress{1, 3, 0}));
    ASSERT_EQ(reader.calls.size(), 2u);
    // 60 seconds is what a Read step gets when no test has set its time-out text.
    EXPECT_EQ(reader.calls[0].timeoutSeconds, 60);
    // The reader is handed the very object the page settings show, not a second capture.
    EXPECT_EQ(reader.calls[0].screenshot, page().screenshot());

    // A second check runs every step again, with a new capture.
    const auto firstScreenshot = page().screenshot();
    EXPECT_EQ(run().failure, std::nullopt);
    EXPECT_NE(page().screenshot(), firstScreenshot);
    // Two reads from the first check and two from the second.
    EXPECT_EQ(reader.calls.size(), 4u);
}

TEST_F(StepsExecutorTest, stepTest_reusesEarlierSuccessesAndLeavesLaterStepsUnexecuted)
{
    ASSERT_EQ(run().failure, std::nullopt);
    const auto screenshot = page().screenshot();
    // Forgets the calls of the full run, so any call found later must come from the step test.
    browser.calls.clear();

    // Testing the first Read step needs a capture, and the one from the full run still counts as a
    // success, so only the Read step itself runs.
    const StepsExecutionResult result = run(StepsExecutionMode::testStep(firstRead->id()));
    EXPECT_EQ(result.failure, std::nullopt);
    EXPECT_TRUE(browser.calls.empty()) << "the Open page step is not run again";
    EXPECT_EQ(page().screenshot(), screenshot);
    // Only the tested step's fields count, Price and Title; Stock belongs to the step after it.
    EXPECT_EQ(result.readings.size(), 2u);
    EXPECT_EQ(executor.progress(), (StepsExecutionProgress{2, 3, 2}));
    // The second Read step had succeeded in the full run. A step test takes that result back,
    // along with its duration, because the step comes after the target.
    EXPECT_EQ(states(), (std::vector<Kind>{Kind::succeeded, Kind::succeeded, Kind::unexecuted}));
    EXPECT_EQ(secondRead->executionDuration(), std::nullopt);
}

TEST_F(StepsExecutorTest, noTargetStep_touchesNothing)
{
    ASSERT_EQ(run().failure, std::nullopt);
    // A random id matches no step. The check is refused before any state is reset, so the
    // successes of the earlier run remain.
    const StepsExecutionResult result = run(StepsExecutionMode::testStep(Uuid::random()));
    EXPECT_EQ(result.failure, MonitorCheckFailure("execution_failed", "The workflow has no target step."));
    EXPECT_TRUE(result.readings.empty());
    EXPECT_TRUE(result.usage.steps.empty());
    EXPECT_EQ(states(), (std::vector<Kind>{Kind::succeeded, Kind::succeeded, Kind::succeeded}));

    // An empty draft has no last step to aim for, so even a manual check ends with the same
    // failure.
    draft = StepsDraft::create({});
    EXPECT_EQ(run().failure, MonitorCheckFailure("execution_failed", "The workflow has no target step."));
}

// Every way a check fails: the stored code and message, the state of each step afterwards and the usage
// entries the result keeps.
TEST_F(StepsExecutorTest, failures_areStoredWithTheirCodeAndStopTheWorkflow)
{
    // One way to fail, with everything the check should leave behind.
    struct Row
    {
        const char* name;
        // Runs on a new world before the check starts. Hooks it installs may hold a reference to
        // that world, which outlives the run.
        std::function<void(ExecutorWorld&)> arrange;
        std::string code;
        std::string message;
        // Expected kinds in draft order: Open page, first Read, second Read.
        std::vector<Kind> states;
        // An entry appears once a Read step has a model and a valid time-out, before its fields,
        // source and region are checked. Failures up to that point give 0, later ones in the first
        // Read step give 1, and a failure in the second gives 2.
        std::size_t usageEntries;
    };

    // Wrapped as an exception pointer so that the reader can throw it later, during the read.
    const auto providerError = [](std::string code) {
        return std::make_exception_ptr(ProviderFailure(code, "The provider refused."));
    };
    const std::string cancelled = "Execution cancelled.";
    // Rows follow the path of a check: page settings, connection, capture, Read settings, then the
    // reader. In the long-code row, 79 one-byte letters are followed by a letter that takes two
    // bytes in UTF-8. A cut after 80 bytes would split that letter, so the stored code stops at
    // 79.
    const std::vector<Row> rows{
        {"URL that is not a page",
         [](auto& t) { t.page().setUrl("mailto:someone@a.test"); },
         "execution_failed",
         "Enter a complete URL starting with https:// or http://.",
         {Kind::failed, Kind::unexecuted, Kind::unexecuted},
         0},
        {"delay of 61 seconds",
         [](auto& t) { t.page().setScreenshotDelayText("61"); },
         "execution_failed",
         "Enter a screenshot delay from 0 to 60 seconds.",
         {Kind::failed, Kind::unexecuted, Kind::unexecuted},
         0},
        {"empty delay",
         [](auto& t) { t.page().setScreenshotDelayText(""); },
         "execution_failed",
         "Enter a screenshot delay from 0 to 60 seconds.",
         {Kind::failed, Kind::unexecuted, Kind::unexecuted},
         0},
        {"viewport without a height",
         [](auto& t) { t.page().setViewportHeightText("tall"); },
         "execution_failed",
         "Enter positive viewport dimensions and device scale factor.",
         {Kind::failed, Kind::unexecuted, Kind::unexecuted},
         0},
        {"Chrome not connected in a manual check",
         [](auto& t) {
             t.browser.connected = false;
             // The browser's own state text forms the start of the message, and the executor adds
             // the sentence about the toolbar button. A scheduled check would wait here instead.
             t.browser.state = "Waiting for Chrome...";
         },
         "execution_failed",
         "Waiting for Chrome... Click the Chrome button in the toolbar to connect.",
         {Kind::failed, Kind::unexecuted, Kind::unexecuted},
         0},
        {"geometry not kept: a bridge code is not stored",
         [](auto& t) {
             // The page asks for 320 by 200, so a snapshot that reports 640 by 400 is rejected
             // before any Read step starts.
             t.browser.snapshot = fakeSnapshot({640, 400, 1, false}, "https://a.test/");
         },
         "execution_failed",
         "Chrome did not maintain the requested capture viewport or pixel scale. Start a new session.",
         {Kind::failed, Kind::unexecuted, Kind::unexecuted},
         0},
        {"capture timing out in the browser",
         [](auto& t) {
             t.browser.captureError =
                 std::make_exception_ptr(BridgeFailure("Chrome did not respond in time.", std::string_view("timeout")));
         },
         "execution_failed",
         "Chrome did not respond in time.",
         {Kind::failed, Kind::unexecuted, Kind::unexecuted},
         0},
        {"undecodable image",
         [](auto& t) {
             // Geometry and address match the request, so the image data alone causes the failure.
             BrowserSnapshot snapshot = fakeSnapshot({320, 200, 1, false}, "https://a.test/");
             snapshot.imageBase64 = "AAAA";
             t.browser.snapshot = snapshot;
         },
         "execution_failed",
         "Chrome returned an image that could not be opened. Test the Open page step again.",
         {Kind::failed, Kind::unexecuted, Kind::unexecuted},
         0},
        {"Read step without a model",
         [](auto& t) { t.models.erase(t.firstRead->id()); },
         "execution_failed",
         "Select a configured AI model and a positive timeout in this Read step.",
         {Kind::succeeded, Kind::failed, Kind::unexecuted},
         0},
        {"time-out of 1.5",
         [](auto& t) { t.firstRead->content().readSettings()->setTimeoutText("1.5"); },
         "execution_failed",
         "Select a configured AI model and a positive timeout in this Read step.",
         {Kind::succeeded, Kind::failed, Kind::unexecuted},
         0},
        {"time-out of 0",
         [](auto& t) { t.firstRead->content().readSettings()->setTimeoutText("0"); },
         "execution_failed",
         "Select a configured AI model and a positive timeout in this Read step.",
         {Kind::succeeded, Kind::failed, Kind::unexecuted},
         0},
        {"Read step without fields keeps its usage entry",
         [](auto& t) { t.firstRead->content().readSettings()->setFields({}); },
         "execution_failed",
         "Add at least one field with a unique identity.",
         {Kind::succeeded, Kind::failed, Kind::unexecuted},
         1},
        {"field without a name",
         [](auto& t) { t.firstRead->content().readSettings()->setFields({field(" ", ReadingFieldType::text)}); },
         "execution_failed",
         "Enter a name for every field.",
         {Kind::succeeded, Kind::failed, Kind::unexecuted},
         1},
        {"Read step whose source step is gone",
         [](auto& t) {
             // Keeps the content and a valid region but names a random source, so the missing
             // source is the only thing wrong.
             t.firstRead =
                 Step::create(Uuid::random(), t.firstRead->content(), Uuid::random(), BrowserRect{1, 1, 5, 5});
             // The replacement has its own id and is not in the existing draft, so the draft must
             // be built again around it.
             t.draft = StepsDraft::create({t.openPage, t.firstRead, t.secondRead});
             // Without a model under the new id, the check would stop earlier with the model
             // message and no usage entry.
             t.models[t.firstRead->id()] = t.model;
         },
         "execution_failed",
         "Execute the Open page step and select a screenshot region first.",
         {Kind::succeeded, Kind::failed, Kind::unexecuted},
         1},
        {"Read step without a region",
         [](auto& t) { t.firstRead->setRegion(std::nullopt); },
         "execution_failed",
         "Execute the Open page step and select a screenshot region first.",
         {Kind::succeeded, Kind::failed, Kind::unexecuted},
         1},
        {"provider authentication failure keeps its code",
         [&](auto& t) { t.reader.error = providerError("provider_authentication"); },
         "provider_authentication",
         "The provider refused.",
         {Kind::succeeded, Kind::failed, Kind::unexecuted},
         1},
        {"an OpenAI failure keeps its code",
         [](auto& t) {
             t.reader.error = std::make_exception_ptr(OpenAIFailure("openai_refused", "OpenAI refused.", false));
         },
         "openai_refused",
         "OpenAI refused.",
         {Kind::succeeded, Kind::failed, Kind::unexecuted},
         1},
        {"a long code is cut at a character boundary",
         [&](auto& t) { t.reader.error = providerError(std::string(79, 'c') + "\u00e9zz"); },
         std::string(79, 'c'),
         "The provider refused.",
         {Kind::succeeded, Kind::failed, Kind::unexecuted},
         1},
        {"an empty code becomes unknown",
         [&](auto& t) { t.reader.error = providerError(""); },
         "unknown",
         "The provider refused.",
         {Kind::succeeded, Kind::failed, Kind::unexecuted},
         1},
        {"reader failure of its own",
         [](auto& t) { t.reader.error = std::make_exception_ptr(ReadingFailure::regionOutsideScreenshot()); },
         "execution_failed",
         ReadingFailure::regionOutsideScreenshot().message(),
         {Kind::succeeded, Kind::failed, Kind::unexecuted},
         1},
        {"readings that do not match the fields",
         [](auto& t) { t.reader.readings = std::vector<Reading>{}; },
         "execution_failed",
         "The model returned incomplete or invalid readings. Choose Test step to try again.",
         {Kind::succeeded, Kind::failed, Kind::unexecuted},
         1},
        {"the model not answering within the step's time-out",
         [](auto& t) {
             // The reader never answers, so the clock reaches the step's 5 seconds and the
             // time-out ends the read.
             t.firstRead->content().readSettings()->setTimeoutText("5");
             t.reader.hold = true;
         },
         "execution_timeout",
         "The model did not answer in time.",
         {Kind::succeeded, Kind::failed, Kind::unexecuted},
         1},
        {"cancelled while reading",
         [](auto& t) {
             // The held read cannot finish by itself, so the stop requested from inside it is what
             // ends the check.
             t.reader.hold = true;
             t.reader.duringRead = [&t] { t.stop.request_stop(); };
         },
         "cancelled",
         cancelled,
         {Kind::succeeded, Kind::failed, Kind::unexecuted},
         1},
        {"the browser cancelling a capture nobody stopped",
         [](auto& t) { t.browser.captureError = std::make_exception_ptr(CancelledError()); },
         "cancelled",
         cancelled,
         {Kind::failed, Kind::unexecuted, Kind::unexecuted},
         0},
        {"a read cancelled without a stop",
         [](auto& t) { t.reader.error = std::make_exception_ptr(CancelledError()); },
         "cancelled",
         cancelled,
         {Kind::succeeded, Kind::failed, Kind::unexecuted},
         1},
        {"second Read step failing keeps both usage entries",
         [&](auto& t) {
             t.reader.duringRead = [&t] {
                 // The reader records a call before it runs this hook, so a size of 2 means the
                 // second Read step. Setting the error then lets the first read succeed and the
                 // second fail.
                 if (t.reader.calls.size() == 2) {
                     t.reader.error = std::make_exception_ptr(ProviderFailure("rate_limited", "Slow down."));
                 }
             };
         },
         "rate_limited",
         "Slow down.",
         {Kind::succeeded, Kind::succeeded, Kind::failed},
         2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new world for each row, because step states, scripted errors and a requested stop
        // would carry over to the next one.
        ExecutorWorld world;
        row.arrange(world);
        const StepsExecutionResult result = world.run();
        EXPECT_EQ(result.failure, MonitorCheckFailure(row.code, row.message));
        // Readings are all or nothing: in the last row the first Read step succeeded, and its
        // readings are still left out.
        EXPECT_TRUE(result.readings.empty());
        // Usage, unlike readings, survives a failure.
        EXPECT_EQ(result.usage.steps.size(), row.usageEntries);
        EXPECT_EQ(world.states(), row.states);
        for (const auto& step : world.draft->steps()) {
            // The failed step shows the same sentence as the stored failure, and it has a duration
            // although it did not succeed.
            if (step->execution().kind() == Kind::failed) {
                EXPECT_EQ(step->execution().message(), result.failure->message());
                EXPECT_TRUE(step->executionDuration().has_value());
            }
        }
        // Whatever the failure, nothing may look busy afterwards: no capture phase, no capture in
        // progress and no active step.
        EXPECT_EQ(world.page().phase(), std::nullopt);
        EXPECT_FALSE(world.capture.capturing());
        EXPECT_EQ(world.executor.activeStepID(), std::nullopt);
    }
}

// Cancelling in each phase of the capture closes the tab, ends the check as cancelled and marks the Open page
// step failed with the cancellation's sentence.
TEST_F(StepsExecutorTest, cancellationInEachCapturePhase_endsAsCancelled)
{
    for (const StepsCapturePhase phase : allStepsCapturePhases) {
        SCOPED_TRACE(std::string(displayText(phase)));
        ExecutorWorld world;
        // Gives the check a delay to sit out, so that the waiting phase can be caught as well.
        world.page().setScreenshotDelayText("2");
        // Loading and capturing would otherwise be over at once. Holding the matching browser call
        // keeps the check in that phase until the stop arrives.
        world.browser.holdStart = phase == StepsCapturePhase::loading;
        world.browser.holdCapture = phase == StepsCapturePhase::capturing;
        // The handler runs directly inside the signal, so the stop is requested while the capture
        // code is still changing phase. That code has to cope with being stopped from within its
        // own notification.
        QObject::connect(&world.page(), &StepsOpenPageSettings::phaseChanged, [&world, phase] {
            if (world.page().phase() == phase) {
                world.stop.request_stop();
            }
        });
        const StepsExecutionResult result = world.run();
        EXPECT_EQ(result.failure, MonitorCheckFailure("cancelled", "Execution cancelled."));
        EXPECT_EQ(world.states(), (std::vector<Kind>{Kind::failed, Kind::unexecuted, Kind::unexecuted}));
        EXPECT_EQ(world.openPage->execution().message(), "Execution cancelled.");
        EXPECT_EQ(world.page().phase(), std::nullopt);
        EXPECT_EQ(world.page().screenshot(), nullptr);
        // The last browser call must close the connection in every phase, even when the stop came
        // while the page was still loading.
        EXPECT_EQ(world.browser.calls.back(), "finish connection-1");
    }
}

TEST_F(StepsExecutorTest, noLongerCurrentDuringARead_dropsTheReadingsButKeepsTheUsage)
{
    // The usage is reported before the read ends, so it has been recorded by the time the readings
    // are dropped.
    reader.reports = {ModelRequestReport::requestSent(),
                      ModelRequestReport::usage(ModelUsage{10, 0, 0, 5, std::nullopt, std::nullopt, std::nullopt})};
    // Changes the answer in the middle of the read, so the executor notices only if it asks again
    // once the reader returns.
    reader.duringRead = [this] { current = false; };
    const StepsExecutionResult result = run();
    EXPECT_EQ(result.failure, MonitorCheckFailure("cancelled", "Execution cancelled."));
    EXPECT_TRUE(result.readings.empty());
    // One entry, because the second Read step never starts.
    ASSERT_EQ(result.usage.steps.size(), 1u);
    EXPECT_EQ(result.usage.steps[0].usage.requests, 1);
    EXPECT_EQ(result.usage.steps[0].usage.inputTokens, 10);
    EXPECT_EQ(firstRead->execution().kind(), Kind::running) << "the step belongs to whoever replaced the execution";
}

TEST_F(StepsExecutorTest, usageReports_areDroppedOnceNoLongerAccepted)
{
    acceptsUsage = false;
    const StepsExecutionResult result = run();
    EXPECT_EQ(result.failure, std::nullopt);
    ASSERT_EQ(result.usage.steps.size(), 2u);
    // The entries are still created for both Read steps, but the request each reader call reports
    // is not counted. With usage accepted, the same run gives 1.
    EXPECT_EQ(result.usage.steps[0].usage.requests, 0);
}

TEST_F(StepsExecutorTest, scheduledCheck_pollsForChromeEvery100msUntilItIsReady)
{
    browser.connected = false;
    browser.state = "Waiting for Chrome...";
    auto task = start(StepsExecutionMode::scheduledCheck());
    EXPECT_EQ(openPage->execution().kind(), Kind::running);
    // A hundred polls go by without a capture or a failure: a scheduled check outlasts what makes
    // a manual one fail at once.
    time.advance(10s);
    EXPECT_TRUE(browser.calls.empty());
    // Each poll arms the next one only after it has run, so timers do not pile up however long
    // Chrome is away.
    EXPECT_EQ(time.armedTimers(), 1u) << "one poll waiting";
    browser.connected = true;
    // The last poll ran at 10 s and the next is due at 10.1 s. After 99 ms nothing has happened;
    // the one remaining millisecond starts the capture.
    time.advance(99ms);
    EXPECT_TRUE(browser.calls.empty());
    time.advance(1ms);
    EXPECT_FALSE(browser.calls.empty()) << "the next poll starts the capture";
    EXPECT_EQ(finishInVirtualTime(std::move(task), time).failure, std::nullopt);

    // Shown nowhere, a scheduled check's capture holds only the pixels its Read steps read.
    const auto screenshot = std::dynamic_pointer_cast<const StepsScreenshot>(page().screenshot());
    ASSERT_NE(screenshot, nullptr);
    EXPECT_TRUE(screenshot->image().pixels.empty());
    // Width and height stay set although the full pixel buffer is empty, so a region can still be
    // mapped to whole pixels.
    const RgbaImage& size = screenshot->image();
    EXPECT_NE(screenshot->regionPixels(*wholePixelCrop(*firstRead->region(), size.width, size.height)), nullptr);
    // Both Read steps were served from the pixels that were kept.
    EXPECT_EQ(reader.calls.size(), 2u);
}

TEST_F(StepsExecutorTest, scheduledCheck_cancelledWhileWaitingForChrome)
{
    // Chrome is connected but busy here, which also keeps a scheduled check polling.
    browser.idle = false;
    auto task = start(StepsExecutionMode::scheduledCheck());
    time.advance(5s);
    // The stop arrives between two polls, so it has to end the wait itself.
    stop.request_stop();
    const StepsExecutionResult result = finishInVirtualTime(std::move(task), time);
    EXPECT_EQ(result.failure, MonitorCheckFailure("cancelled", "Execution cancelled."));
    // The Open page step counts as failed even though no call ever reached the browser.
    EXPECT_EQ(openPage->execution(), StepsExecutionState::failed("Execution cancelled."));
    EXPECT_TRUE(browser.calls.empty());
}

TEST_F(StepsExecutorTest, withoutReader_ReadStepsFail)
{
    // A second executor on the same capture service and clock, with a null reader. The Open page
    // step still runs, and the lack of a reader shows only when the first Read step is reached.
    StepsExecutor withoutReader(capture, nullptr, time);
    auto task = withoutReader.execute(
        draft, StepsExecutionMode::manualCheck(), models, [] { return true; }, [] { return true; });
    const StepsExecutionResult result = finishInVirtualTime(std::move(task), time);
    EXPECT_EQ(result.failure, MonitorCheckFailure("execution_failed", "Reading execution is unavailable."));
    // The entry is made before the reader is needed, and the workflow stops before the second Read
    // step could add another.
    EXPECT_EQ(result.usage.steps.size(), 1u);
}

} // namespace
} // namespace tavlen::test
