/*
 * Runs a draft's steps one after another up to a target step and gathers readings, usage and the
 * first failure into one result. execute() puts what the steps share into a Run and sends each
 * step to runOpenPage or runRead; the screenshot travels between them through the settings of the
 * Read step's source step. A step ends by succeeding, by throwing, or by finding that its
 * execution is no longer current. Both step coroutines test the stop request and the currency
 * after their long wait, before they write to the draft. Active step, model and progress are
 * signalled along the way for observers.
 */
#include "StepsExecutor.h"

#include "CancelledError.h"
#include "ExecutionFailure.h"
#include "ExecutionText.h"
#include "MainThread.h"
#include "ModelRequestEvent.h"
#include "ModelRequestReport.h"
#include "MonitorStoreError.h"
#include "NumericInputParsers.h"
#include "PageURL.h"
#include "ReadingValidation.h"
#include "Sleep.h"
#include "Step.h"
#include "StepsDocument.h"
#include "StepsDraft.h"
#include "StepsExecutionFailure.h"
#include "StepsReader.h"
#include "StepsScreenshot.h"
#include "StepsScreenshotCapturing.h"

#include <chrono>
#include <exception>

namespace tavlen {
namespace {

// At 100 ms, Chrome is looked for about ten times a second.
constexpr std::chrono::milliseconds chromePollInterval{100};

ModelRequestEvent requestEventOf(const ModelRequestReport& report)
{
    switch (report.kind()) {
    case ModelRequestReport::Kind::requestSent:
        return ModelRequestEvent::sent();
    case ModelRequestReport::Kind::usage:
        return ModelRequestEvent::usage(*report.usage());
    case ModelRequestReport::Kind::model:
        return ModelRequestEvent::model(*report.model());
    // Leaves the switch for the shared return below, so that the function returns a value on every
    // path.
    case ModelRequestReport::Kind::requestNotBilled:
        break;
    }
    return ModelRequestEvent::unbilled();
}

} // namespace

// What one execution shares between its steps.
struct StepsExecutor::Run
{
    std::shared_ptr<StepsDraft> draft;
    // A copy of the list made at the start: positions stay valid for the whole execution even if
    // the draft's own list changes during a suspension.
    StepsDraft::StepList steps;
    // Keyed by step ID; a Read step without an entry fails.
    Models models;
    std::function<bool()> isCurrent;
    std::function<bool()> acceptsUsage;
    std::stop_token stop;
    // Set for scheduled checks only. Besides the waiting, it limits captures to the regions that
    // Read steps use.
    bool waitsForChrome = false;
    // Shared with the usage callbacks handed to the reader, which may in principle outlive the execution.
    std::shared_ptr<MonitorCheckUsage> usage = std::make_shared<MonitorCheckUsage>();

    // Without a callback the execution counts as current throughout.
    bool current() const { return !isCurrent || isCurrent(); }
};

StepsExecutor::StepsExecutor(StepsScreenshotCapturing& captureService,
                             StepsReader* readingService,
                             const TimeSource& time,
                             QObject* parent)
    : QObject(parent)
    , m_captureService(captureService)
    , m_readingService(readingService)
    , m_time(time)
{}

// Stores the value before emitting, so a slot that reads it back sees the new one; an equal value
// emits nothing. The two setters below work the same way.
void StepsExecutor::setActiveStepID(std::optional<Uuid> stepID)
{
    Q_ASSERT(isMainThread());
    if (m_activeStepID != stepID) {
        m_activeStepID = stepID;
        Q_EMIT activeStepIDChanged();
    }
}

void StepsExecutor::setActiveModel(std::optional<ModelSelection> model)
{
    Q_ASSERT(isMainThread());
    if (m_activeModel != model) {
        m_activeModel = std::move(model);
        Q_EMIT activeModelChanged();
    }
}

void StepsExecutor::setProgress(std::optional<StepsExecutionProgress> progress)
{
    Q_ASSERT(isMainThread());
    if (m_progress != progress) {
        m_progress = progress;
        Q_EMIT progressChanged();
    }
}

void StepsExecutor::markCompleted(std::int64_t steps)
{
    // Changes only the completed count and leaves the current step number as it is. Does nothing
    // before the first setProgress.
    if (m_progress) {
        m_progress->completedSteps = steps;
        Q_EMIT progressChanged();
    }
}

// An error inside a step does not leave as an exception: it is caught per step and returned as the
// result's failure, together with the usage up to then.
QCoro::Task<StepsExecutionResult> StepsExecutor::execute(std::shared_ptr<StepsDraft> draft,
                                                         StepsExecutionMode mode,
                                                         Models models,
                                                         std::function<bool()> isCurrent,
                                                         std::function<bool()> acceptsUsage,
                                                         std::stop_token stop)
{
    Q_ASSERT(isMainThread());
    Run run{draft, draft->steps(), std::move(models), std::move(isCurrent), std::move(acceptsUsage), stop};
    run.waitsForChrome = mode.kind() == StepsExecutionMode::Kind::scheduledCheck;

    std::optional<std::size_t> target;
    if (!run.steps.empty()) {
        // value_or evaluates its argument even when the mode names a step, so the list must not be
        // empty here.
        const Uuid targetID = mode.stepID().value_or(run.steps.back()->id());
        for (std::size_t position = 0; position < run.steps.size(); ++position) {
            if (run.steps[position]->id() == targetID) {
                target = position;
                break;
            }
        }
    }
    // Covers both an empty draft and a step ID that is not in it. Nothing has been changed or
    // signalled at this point.
    if (!target) {
        co_return StepsExecutionResult{
            MonitorCheckFailure(execution_code::executionFailed, execution_text::noTargetStep), {}, {}};
    }
    // A check clears earlier results so that the test for succeeded steps below skips none of
    // them.
    if (mode.kind() != StepsExecutionMode::Kind::testStep) {
        draft->resetExecution(0);
    }
    const auto totalSteps = static_cast<std::int64_t>(run.steps.size());

    std::optional<MonitorCheckFailure> failure;
    for (std::size_t position = 0; position <= *target; ++position) {
        // Asked before each step, so a stop that arrives between two steps keeps the next one from
        // starting.
        if (stop.stop_requested() || !run.current()) {
            failure = cancelledFailure();
            break;
        }
        const std::shared_ptr<Step> step = run.steps[position];
        // Earlier steps that succeeded are reused, but the target itself runs again. With A
        // succeeded, B failed and C as target, A is skipped while B and C run.
        if (position != *target && step->execution().kind() == StepsExecutionState::Kind::succeeded) {
            continue;
        }
        const auto number = static_cast<std::int64_t>(position);
        draft->resetExecution(position);
        step->setExecution(StepsExecutionState::running());
        setActiveStepID(step->id());
        setActiveModel(std::nullopt);
        // For the second of three steps, position is 1, which gives current step 2, total 3 and
        // completed 1. Skipped steps count as completed.
        setProgress(StepsExecutionProgress{number + 1, totalSteps, number});
        const auto started = m_time.now(TimeSource::Clock::bootTime);

        std::exception_ptr error;
        StepOutcome outcome = StepOutcome::succeeded;
        try {
            if (step->content().kind() == StepKind::openPage) {
                outcome = co_await runOpenPage(run, *step);
            } else {
                outcome = co_await runRead(run, *step, number);
            }
        } catch (...) {
            // Kept for later, because the code below has to tell a real failure from a
            // cancellation.
            error = std::current_exception();
        }
        // The step's state is left alone here, as it may already belong to a newer execution.
        if (!error && outcome == StepOutcome::noLongerCurrent) {
            failure = cancelledFailure();
            break;
        }
        if (!error) {
            step->setExecutionDuration(m_time.now(TimeSource::Clock::bootTime) - started);
            markCompleted(number + 1);
            continue;
        }
        // Whatever was thrown counts as a cancellation once a stop was requested or currency was
        // lost, so an error caused by breaking off the work is not reported as a failure of the
        // step.
        const bool cancelled = stop.stop_requested() || !run.current();
        failure = cancelled ? cancelledFailure() : checkFailureOf(error);
        // A step of an execution that is no longer current belongs to whoever replaced it.
        if (run.current()) {
            // runOpenPage clears the phase only on success; without this a failed capture would go
            // on showing one.
            if (StepsOpenPageSettings* settings = step->content().openPageSettings(); settings && settings->phase()) {
                settings->setPhase(std::nullopt);
            }
            step->setExecution(StepsExecutionState::failed(failure->message()));
            step->setExecutionDuration(m_time.now(TimeSource::Clock::bootTime) - started);
        }
        break;
    }
    // Only the active step is cleared; progress and active model keep their last values.
    setActiveStepID(std::nullopt);

    StepsExecutionResult result;
    result.failure = failure;
    if (!failure) {
        // Goes over the steps again rather than collecting during the loop, so that readings of
        // skipped steps are included too, in workflow order.
        for (std::size_t position = 0; position <= *target; ++position) {
            const StepsExecutionState& state = run.steps[position]->execution();
            if (state.kind() == StepsExecutionState::Kind::succeeded) {
                result.readings.insert(result.readings.end(), state.readings().begin(), state.readings().end());
            }
        }
    }
    // A copy: a usage callback that arrives later changes the shared object but no longer this
    // result.
    result.usage = *run.usage;
    co_return result;
}

QCoro::Task<void> StepsExecutor::waitForChrome(const std::stop_token& stop)
{
    // No deadline and no message: a scheduled check waits as long as it takes, until it is cancelled.
    while (m_captureService.unavailableReason()) {
        // The loop does not look at the stop request itself and relies on the sleep to throw when
        // one is made.
        co_await sleepUntil(m_time.now(TimeSource::Clock::bootTime) + chromePollInterval, stop, m_time);
    }
}

QCoro::Task<StepsExecutor::StepOutcome> StepsExecutor::runOpenPage(Run& run, Step& step)
{
    StepsOpenPageSettings& settings = *step.content().openPageSettings();
    // Waits before anything else, so the time Chrome takes to appear is not part of the capture.
    if (run.waitsForChrome) {
        co_await waitForChrome(run.stop);
    }
    const std::optional<std::string> url = pageURL(settings.url());
    if (!url) {
        throw StepsExecutionFailure(execution_text::enterStepURL);
    }
    const std::optional<std::int64_t> delay = parseWholeNumber(settings.screenshotDelayText());
    // A delay of 0 and the maximum itself are both accepted.
    if (!delay || *delay > StepsDocument::OpenPage::maximumDelay) {
        throw StepsExecutionFailure(execution_text::stepDelayOutOfRange);
    }
    const BrowserCaptureSettings viewport = settings.viewport();
    viewport.validate();

    // A scheduled check's capture is shown nowhere: it needs only the pixels its Read steps read.
    std::optional<std::vector<BrowserRect>> onlyRegions;
    if (run.waitsForChrome) {
        // Makes the list present but empty, which differs from no list at all, the value passed
        // for step tests and manual checks. Two Read steps with regions on this page give two
        // entries; one without a region adds none.
        onlyRegions.emplace();
        for (const std::shared_ptr<Step>& read : run.steps) {
            if (read->sourceID() == step.id() && read->region()) {
                onlyRegions->push_back(*read->region());
            }
        }
    }
    std::shared_ptr<const StepsScreenshot> screenshot = co_await m_captureService.capture(
        *url, *delay, viewport, settings, run.isCurrent, std::move(onlyRegions), run.stop);
    // The capture can return normally although a stop was requested. Throwing takes the path in
    // execute() that reports a cancellation.
    if (run.stop.stop_requested()) {
        throw CancelledError();
    }
    // Must come before the writes below, which would otherwise overwrite a draft that has changed
    // since.
    if (!run.current()) {
        co_return StepOutcome::noLongerCurrent;
    }
    settings.setScreenshot(std::move(screenshot));
    // The selection goes together with the screenshot being replaced.
    settings.setSelection(std::nullopt);
    settings.setPhase(std::nullopt);
    step.setExecution(StepsExecutionState::succeeded({}));
    co_return StepOutcome::succeeded;
}

QCoro::Task<StepsExecutor::StepOutcome> StepsExecutor::runRead(Run& run, Step& step, std::int64_t position)
{
    const StepsReadSettings& settings = *step.content().readSettings();
    const auto model = run.models.find(step.id());
    const std::optional<std::int64_t> timeout = parseWholeNumber(settings.timeoutText());
    // Here 0 is refused, unlike for the screenshot delay. A step failing at this point has no
    // usage entry yet.
    if (model == run.models.end() || !timeout || *timeout <= 0) {
        throw MonitorStoreError::validation(std::string(execution_text::modelAndTimeout));
    }
    const ModelSelection selection = model->second;
    setActiveModel(selection);
    // The entry stays in the usage even when a check below fails the step.
    const std::size_t usageIndex = run.usage->appendEntry(step.id(), position, selection);

    const std::vector<ReadingField> fields = settings.fields();
    // Runs before the request, so invalid fields cost no model call.
    validateReadingFields(fields);

    std::shared_ptr<const StepsScreenshot> screenshot;
    if (step.sourceID()) {
        // The screenshot stays null if the source step is gone, is not an Open page step or holds
        // no screenshot of this type; all of these end in the same failure below.
        if (const std::shared_ptr<Step> source = run.draft->step(*step.sourceID())) {
            if (const StepsOpenPageSettings* page = source->content().openPageSettings()) {
                screenshot = std::dynamic_pointer_cast<const StepsScreenshot>(page->screenshot());
            }
        }
    }
    if (!screenshot || !step.region()) {
        throw StepsExecutionFailure(execution_text::sourceAndRegion);
    }
    // The reader may be null. This is noticed only when a Read step runs, so workflows can still
    // open pages without one.
    if (!m_readingService) {
        throw StepsExecutionFailure(execution_text::readingUnavailable);
    }

    // Holds the shared usage and this step's entry index instead of the Run, whose lifetime ends
    // with execute().
    StepsReader::UsageCallback onUsage =
        [usage = run.usage, usageIndex, acceptsUsage = run.acceptsUsage](const ModelRequestReport& report) {
            if (!acceptsUsage || acceptsUsage()) {
                usage->recordRequest(requestEventOf(report), usageIndex);
            }
        };
    auto reading =
        m_readingService->read(ReadingRequest{selection, *timeout, fields, std::move(screenshot), *step.region()},
                               std::move(onUsage),
                               run.stop);
    const std::vector<Reading> readings = co_await std::move(reading);
    if (run.stop.stop_requested()) {
        throw CancelledError();
    }
    if (!run.current()) {
        co_return StepOutcome::noLongerCurrent;
    }
    // Validation can still throw here and fail the step, while usage already recorded for the
    // request stays. execute() later picks the readings up from this state.
    step.setExecution(StepsExecutionState::succeeded(validateReadings(readings, fields)));
    co_return StepOutcome::succeeded;
}

} // namespace tavlen
