/*
 * Shows the schedule form for three prepared drafts: an interval with limits, fixed times, and a
 * custom interval with its errors shown. A scene's draft function fills in only the fields it
 * cares about and leaves the others at their defaults. scheduleEditor then puts the form on a page
 * whose clock is set to the fixed scene time, which keeps the example check times the same from
 * run to run.
 */
#include "Scene.h"
#include "ScheduleEditorFields.h"
#include "VirtualTime.h"

#include <QVBoxLayout>

namespace tavlen::screenshots {
namespace {

// The page of the pictures, with the clock their example check times are counted from.
struct SchedulePage final : QWidget
{
    SchedulePage() { time.setDate(Date::fromMilliseconds(sceneNowMilliseconds)); }

    test::VirtualTime time;
};

// Within the Schedule pane's margins, which the form leaves to the pane.
std::unique_ptr<QWidget> scheduleEditor(ScheduleDraft draft, bool showsErrors)
{
    auto page = std::make_unique<SchedulePage>();
    auto* layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(20, 12, 20, 20);
    auto* fields = new ui::ScheduleEditorFields(std::move(draft), page.get(), page->time);
    fields->setShowsErrors(showsErrors);
    layout->addWidget(fields);
    return page;
}

// Turns on both limits of the interval mode, chosen weekdays and a time window. The window keeps
// its default bounds.
ScheduleDraft everyWithLimits()
{
    ScheduleDraft draft;
    draft.scheduleEnabled = true;
    draft.intervalPreset = IntervalPreset::thirtyMinutes;
    draft.everyWeekdays = {2, 3, 4, 5};
    draft.windowEnabled = true;
    return draft;
}

ScheduleDraft atTimes()
{
    ScheduleDraft draft;
    draft.scheduleMode = ScheduleMode::at;
    draft.atWeekdays = {2, 3, 4, 5, 6};
    draft.atTimes = {{Uuid::random(), 540}, {Uuid::random(), 1020}};
    return draft;
}

// The custom interval is kept as text, so the draft can hold input that the form has to report.
// Its scene passes true for showsErrors.
ScheduleDraft invalidCustom()
{
    ScheduleDraft draft;
    draft.intervalPreset = IntervalPreset::custom;
    draft.customInterval = "1.5";
    return draft;
}

const SceneRegistrar every{QStringLiteral("workspace-schedule-every"),
                           [] { return scheduleEditor(everyWithLimits(), false); },
                           QSize(560, 640)};
const SceneRegistrar at{
    QStringLiteral("workspace-schedule-at"), [] { return scheduleEditor(atTimes(), false); }, QSize(560, 600)};
const SceneRegistrar invalid{QStringLiteral("workspace-schedule-invalid"),
                             [] { return scheduleEditor(invalidCustom(), true); },
                             QSize(560, 520)};

} // namespace
} // namespace tavlen::screenshots
