/*
 * Checks how typedTimeOfDay reads a time of day from text that may still be half typed. One test
 * walks a table that pairs each typed string with the QTime it must give, or with std::nullopt
 * where no time may come out.
 */
#include "TypedTimeOfDay.h"

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

TEST(TypedTimeOfDayTest, readsAWholeTimeAsFarAsItIsTyped)
{
    struct Row
    {
        const char* name;
        const char* typed;
        std::optional<QTime> expected;
    };

    // Unfinished minutes are read as they stand: "14:3" is 14:03, not 14:30. With am or pm, twelve
    // wraps, so 12:15 am is 0:15, while 13:00 pm and 0:30 am give nothing.
    const Row rows[] = {
        {"hours and minutes on the 24-hour clock", "14:30", QTime(14, 30)},
        {"a dot between them", "14.30", QTime(14, 30)},
        {"digits only, four", "1430", QTime(14, 30)},
        {"digits only, three", "930", QTime(9, 30)},
        {"an hour alone", "9", QTime(9, 0)},
        {"an hour and its separator so far", "14:", QTime(14, 0)},
        {"one digit of the minutes so far", "14:3", QTime(14, 3)},
        {"midnight", "0:00", QTime(0, 0)},
        {"the last minute of the day", "23:59", QTime(23, 59)},
        {"pm as the locale writes it", "2:30 PM", QTime(14, 30)},
        {"pm in small letters, no space", "2:30pm", QTime(14, 30)},
        {"the first letter of pm so far", "2:30 P", QTime(14, 30)},
        {"am", "11:45 AM", QTime(11, 45)},
        {"twelve am is midnight", "12:15 am", QTime(0, 15)},
        {"twelve pm is noon", "12:15 pm", QTime(12, 15)},
        {"digits and a letter", "230p", QTime(14, 30)},
        {"spaces around", "  7:05  ", QTime(7, 5)},
        {"an hour past the day", "24:00", std::nullopt},
        {"minutes past the hour", "9:60", std::nullopt},
        {"thirteen pm", "13:00 pm", std::nullopt},
        {"zero am", "0:30 am", std::nullopt},
        {"five digits", "12345", std::nullopt},
        {"three digits of minutes", "9:300", std::nullopt},
        {"letters that are neither am nor pm", "9:30 x", std::nullopt},
        {"no hour", ":30", std::nullopt},
        {"nothing but a space", " ", std::nullopt},
        {"two separators", "9:30:00", std::nullopt},
        {"digits of another script", "\u0661\u0664:\u0663\u0660", std::nullopt},
    };
    // A fixed locale keeps the am and pm rows independent of the machine's own settings.
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The last row's digits take several bytes each, so the text has to be decoded as UTF-8 to
        // reach the function intact.
        EXPECT_EQ(typedTimeOfDay(QString::fromUtf8(row.typed), locale), row.expected);
    }
}

} // namespace
} // namespace tavlen::ui
