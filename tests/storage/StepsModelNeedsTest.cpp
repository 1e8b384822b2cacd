/*
 * Checks when a steps document counts as runnable. Each row is turned into a document,
 * StepsModelNeeds is derived from it, and areMet is called with a lookup that records every model
 * it is asked about. Comparing the recorded lookups as well as the outcome pins down the order of
 * judging, not just the answer.
 */
#include "StepsModelNeeds.h"

#include "MonitorStoreError.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

namespace tavlen {
namespace {

const Uuid a = *Uuid::parse("00000000-0000-4000-8000-00000000000a");
const Uuid b = *Uuid::parse("00000000-0000-4000-8000-00000000000b");
const Uuid gone = *Uuid::parse("00000000-0000-4000-8000-0000000000ff");

// The two values the verdict depends on; nullopt means the step was stored without one.
struct ReadStep
{
    std::optional<Uuid> model;
    std::optional<std::int64_t> timeout;
};

// An Open page step, then the Read steps.
StepsDocument documentOf(const std::vector<ReadStep>& reads)
{
    // Made once outside the loop, so that all Read steps refer to the same page step.
    const Uuid openPage = Uuid::random();
    StepsDocument document;
    document.steps.emplace_back(
        openPage, std::nullopt, std::nullopt, StepsDocument::OpenPage{"https://a.test/", 1, {}});
    for (const ReadStep& read : reads) {
        document.steps.emplace_back(
            Uuid::random(), openPage, BrowserRect{0, 0, 10, 10}, StepsDocument::Read{{}, read.model, read.timeout});
    }
    return document;
}

// The read steps are judged in their order, as running them would meet them: the first step without a model or
// with a configured model missing makes the workflow unrunnable, and a damaged step reached first fails it.
TEST(StepsModelNeedsTest, readStepsAreJudgedInTheirOrder)
{
    enum class Outcome
    {
        available,
        unavailable,
        damaged,
    };

    struct Row
    {
        const char* name;
        std::vector<ReadStep> reads;
        Outcome outcome;
        std::vector<Uuid> asked; // the models looked up, in order
    };

    // The lookups show where judging stopped: for {a, 60}, {b, 0}, {gone, 60} only a is asked, so
    // a time-out of 0 is noticed before b is looked up. Within one step a missing model outranks a
    // missing time-out, so two nullopts give unavailable.
    const std::vector<Row> rows{
        {"no read steps", {}, Outcome::available, {}},
        {"every model configured", {{a, 60}, {b, 1}, {a, 60}}, Outcome::available, {a, b, a}},
        {"a later model missing", {{a, 60}, {gone, 60}, {b, 60}}, Outcome::unavailable, {a, gone}},
        {"a step without a model", {{a, 60}, {std::nullopt, 60}, {gone, 60}}, Outcome::unavailable, {a}},
        {"a step without a model and a time-out", {{std::nullopt, std::nullopt}}, Outcome::unavailable, {}},
        {"a missing model before a damaged step", {{gone, 60}, {a, 0}}, Outcome::unavailable, {gone}},
        {"a damaged step before a missing model", {{a, 60}, {b, 0}, {gone, 60}}, Outcome::damaged, {a}},
        {"a step without a time-out", {{a, std::nullopt}}, Outcome::damaged, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const StepsModelNeeds needs = StepsModelNeeds::of(documentOf(row.reads));
        std::vector<Uuid> asked;
        const auto isConfigured = [&](const Uuid& model) {
            // Recorded before answering, so a model that turns out to be missing is listed too.
            asked.push_back(model);
            return model != gone;
        };
        switch (row.outcome) {
        case Outcome::available:
        case Outcome::unavailable:
            EXPECT_EQ(needs.areMet(isConfigured), row.outcome == Outcome::available);
            break;
        case Outcome::damaged:
            try {
                needs.areMet(isConfigured);
                ADD_FAILURE() << "the damaged step was not reported";
            } catch (const MonitorStoreError& error) {
                EXPECT_EQ(error, MonitorStoreError::invalidStoredData());
            }
            break;
        }
        // Also meaningful for damaged rows, since asked keeps the lookups made before the throw.
        EXPECT_EQ(asked, row.asked);
    }
}

} // namespace
} // namespace tavlen
