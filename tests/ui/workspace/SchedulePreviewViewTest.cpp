/*
 * Moves a virtual clock under a schedule preview and checks that the first time in its label
 * follows.
 */
#include "SchedulePreviewView.h"

#include "VirtualTime.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

TEST(SchedulePreviewViewTest, theTimesAreCountedFromTheDateOfTheGivenTimeSourceAtEachRefresh)
{
    tavlen::test::VirtualTime time;
    // Friday 2026-03-06 12:00 in New York, the zone the widget tests run in.
    time.setDate(Date::fromMilliseconds(1'772'816'400'000));
    SchedulePreviewView preview(nullptr, time);
    // Every 15 minutes on all seven days, so from 12:00 the first time is 12:15 on either date.
    const ScheduleRule quarterHours = ScheduleRule::every(IntervalSchedule{15, {1, 2, 3, 4, 5, 6, 7}, std::nullopt});
    preview.setSchedule(quarterHours, false, std::nullopt);
    const auto* times = preview.findChild<QLabel*>(QStringLiteral("schedule-preview-times"));
    ASSERT_NE(times, nullptr);
    EXPECT_TRUE(times->text().startsWith(QStringLiteral("\tMar 6, 2026, 12:15\u202FPM")))
        << times->text().toStdString();

    // Exactly 24 hours later is again 12:00 in New York, whose clocks change on March 8. The label
    // found above is read again, so a refresh has to keep that object.
    time.setDate(Date::fromMilliseconds(1'772'816'400'000 + 24 * 3'600'000));
    preview.refresh();
    EXPECT_TRUE(times->text().startsWith(QStringLiteral("\tMar 7, 2026, 12:15\u202FPM")))
        << times->text().toStdString();
}

} // namespace
} // namespace tavlen::ui
