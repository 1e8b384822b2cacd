/*
 * Drives the state behind the "Add step" hint through scripted events in virtual time and checks
 * its phase after each one. A row is a list of events; the loop turns each into a call on the
 * state, an advance of the clock or a change of what the on-screen callback answers. The phases go
 * from idle to pending when the pointer rests while the hint is needed, and to shown 150 ms later.
 * After every row the reported changes and the armed timers are checked too.
 */
#include "StepsAddStepHintState.h"

#include "VirtualTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlen::ui::test {
namespace {

using namespace std::chrono_literals;
using Phase = StepsAddStepHintState::Phase;

// One thing that happens to the hint, and the phase right after it.
struct Event
{
    enum class Kind
    {
        needed,
        notNeeded,
        enter,
        exit, // also a scroll, Escape, the application going to the background, the button hidden
        wait,
        offScreen,
        onScreen,
    };

    Kind kind;
    std::chrono::milliseconds wait{0};
    Phase after;
};

Event needed(Phase after)
{
    return {Event::Kind::needed, 0ms, after};
}

Event notNeeded(Phase after)
{
    return {Event::Kind::notNeeded, 0ms, after};
}

Event enter(Phase after)
{
    return {Event::Kind::enter, 0ms, after};
}

Event exit(Phase after)
{
    return {Event::Kind::exit, 0ms, after};
}

Event wait(std::chrono::milliseconds by, Phase after)
{
    return {Event::Kind::wait, by, after};
}

// The phase given here is not compared: the loop moves on to the next event before its check.
Event offScreen()
{
    return {Event::Kind::offScreen, 0ms, Phase::idle};
}

TEST(StepsAddStepHintStateTest, showsAfterTheRestingDelayAndGoesOnEveryDismissal)
{
    struct Row
    {
        const char* name;
        std::vector<Event> events;
    };

    // Time adds up over a row's waits. In the row with a second enter, 100 ms and 50 ms make up
    // the 150 ms since the first one; had the second enter restarted the delay, the phase would
    // still be pending. Where needed returns or first comes while the pointer rests, the hint goes
    // to pending without a new enter, because the state remembers the hover; a full 150 ms then
    // runs again.
    const Row rows[] = {
        {"a resting pointer gets the hint after 150 ms",
         {needed(Phase::idle),
          enter(Phase::pending),
          wait(149ms, Phase::pending),
          wait(1ms, Phase::shown),
          wait(10s, Phase::shown)}},
        {"passing over in less than 150 ms shows nothing",
         {needed(Phase::idle),
          enter(Phase::pending),
          wait(100ms, Phase::pending),
          exit(Phase::idle),
          wait(1s, Phase::idle)}},
        {"leaving takes the hint away",
         {needed(Phase::idle), enter(Phase::pending), wait(150ms, Phase::shown), exit(Phase::idle)}},
        {"not needed: never pending", {notNeeded(Phase::idle), enter(Phase::idle), wait(1s, Phase::idle)}},
        {"no longer needed while shown, then needed again while resting",
         {needed(Phase::idle),
          enter(Phase::pending),
          wait(150ms, Phase::shown),
          notNeeded(Phase::idle),
          needed(Phase::pending),
          wait(149ms, Phase::pending),
          wait(1ms, Phase::shown)}},
        {"no longer needed while pending cancels the showing",
         {needed(Phase::idle),
          enter(Phase::pending),
          wait(100ms, Phase::pending),
          notNeeded(Phase::idle),
          wait(1s, Phase::idle)}},
        {"a second enter while pending keeps the first deadline",
         {needed(Phase::idle),
          enter(Phase::pending),
          wait(100ms, Phase::pending),
          enter(Phase::pending),
          wait(50ms, Phase::shown),
          enter(Phase::shown)}},
        {"after a dismissal the hint waits for the pointer to enter again",
         {needed(Phase::idle),
          enter(Phase::pending),
          wait(150ms, Phase::shown),
          exit(Phase::idle),
          wait(1s, Phase::idle),
          enter(Phase::pending),
          wait(150ms, Phase::shown)}},
        {"a button off screen when the delay passes gets no hint",
         {needed(Phase::idle), enter(Phase::pending), offScreen(), wait(150ms, Phase::idle), wait(1s, Phase::idle)}},
        {"needed while the pointer rests already",
         {enter(Phase::idle), needed(Phase::pending), wait(150ms, Phase::shown)}},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The clock, the flag and the list are declared before the hint, which uses them by
        // reference, so they outlive it. Each row gets fresh ones.
        tavlen::test::VirtualTime time;
        bool onScreen = true;
        std::vector<Phase> reported;
        // The report callback must read the phase of an object that does not exist yet when the
        // callback is made. It goes through this pointer, which is set right after construction,
        // so the constructor itself must not report.
        StepsAddStepHintState* state = nullptr;
        StepsAddStepHintState hint(
            time, [&] { return onScreen; }, [&] { reported.push_back(state->phase()); });
        state = &hint;
        for (std::size_t index = 0; index < row.events.size(); ++index) {
            SCOPED_TRACE(index);
            const Event& event = row.events[index];
            switch (event.kind) {
            case Event::Kind::needed:
            case Event::Kind::notNeeded:
                hint.setNeeded(event.kind == Event::Kind::needed);
                break;
            case Event::Kind::enter:
            case Event::Kind::exit:
                hint.setHovered(event.kind == Event::Kind::enter);
                break;
            case Event::Kind::wait:
                time.advance(event.wait);
                break;
            case Event::Kind::offScreen:
            case Event::Kind::onScreen:
                onScreen = event.kind == Event::Kind::onScreen;
                // Nothing tells the hint about this change; it can only find out by asking the
                // callback when the delay has passed. There is no new phase to check yet.
                continue;
            }
            EXPECT_EQ(hint.phase(), event.after);
        }
        // Every change was reported, and nothing else.
        for (std::size_t index = 1; index < reported.size(); ++index) {
            // Two equal phases in a row would mean a report without a change.
            EXPECT_NE(reported[index], reported[index - 1]);
        }
        if (!reported.empty()) {
            EXPECT_EQ(reported.back(), hint.phase());
        }
        // Leaving pending by any way, whether shown, dismissed or no longer needed, must leave no
        // timer behind.
        EXPECT_EQ(time.armedTimers(), hint.phase() == Phase::pending ? 1U : 0U) << "a timer only while pending";
    }
}

} // namespace
} // namespace tavlen::ui::test
