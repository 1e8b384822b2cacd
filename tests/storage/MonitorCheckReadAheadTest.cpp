#include "MonitorCheckReadAhead.h"

#include <gtest/gtest.h>

#include <string>

namespace tavlen {
namespace {

const Uuid monitor = *Uuid::parse("3f2504e0-4f89-41d3-9a0c-0305e82c3301");

MonitorCheck checkAt(std::int64_t start)
{
    const std::string digits = std::to_string(start);
    const Uuid id = *Uuid::parse("00000000-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits);
    return MonitorCheck{id, monitor, start, start + 1, std::nullopt, 0, std::nullopt};
}

MonitorCheckCursor cursorAt(std::int64_t start)
{
    const MonitorCheck check = checkAt(start);
    return MonitorCheckCursor{check.startedAtMilliseconds, check.id};
}

TEST(MonitorCheckReadAheadTest, answersOnlyPagesItHoldsWholeWhileNothingWasWritten)
{
    struct Row
    {
        const char* name;
        bool reachedEnd;
        Uuid monitorID;
        MonitorCheckCursor cursor;
        int limit;
        std::uint64_t writeCount;
        std::optional<std::vector<std::int64_t>> expected; // starts of the page's checks
    };

    // Kept: the checks started at 90, 80, … 10, read after the one started at 100 when the count was 7.
    const std::vector<Row> rows{
        {"from the read's own cursor", false, monitor, cursorAt(100), 3, 7, std::vector<std::int64_t>{90, 80, 70}},
        {"from a kept check", false, monitor, cursorAt(60), 4, 7, std::vector<std::int64_t>{50, 40, 30, 20}},
        {"up to the last kept check", false, monitor, cursorAt(40), 3, 7, std::vector<std::int64_t>{30, 20, 10}},
        {"past the last kept check, more may exist", false, monitor, cursorAt(40), 4, 7, std::nullopt},
        {"past the last kept check, none exist",
         true,
         monitor,
         cursorAt(40),
         4,
         7,
         std::vector<std::int64_t>{30, 20, 10}},
        {"after the last check, none exist", true, monitor, cursorAt(10), 4, 7, std::vector<std::int64_t>{}},
        {"after the last check, more may exist", false, monitor, cursorAt(10), 4, 7, std::nullopt},
        {"a cursor between kept checks", false, monitor, cursorAt(65), 1, 7, std::nullopt},
        {"a cursor before the read's", false, monitor, cursorAt(110), 1, 7, std::nullopt},
        {"a kept start with another id", false, monitor, MonitorCheckCursor{60, Uuid::random()}, 1, 7, std::nullopt},
        {"another monitor", false, Uuid::random(), cursorAt(100), 1, 7, std::nullopt},
        {"written since", false, monitor, cursorAt(100), 1, 8, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<MonitorCheck> kept;
        for (std::int64_t start = 90; start >= 10; start -= 10) {
            kept.push_back(checkAt(start));
        }
        MonitorCheckReadAhead readAhead;
        EXPECT_EQ(readAhead.page(row.monitorID, row.cursor, row.limit, row.writeCount), std::nullopt);
        readAhead.keep(monitor, cursorAt(100), std::move(kept), row.reachedEnd, 7);
        std::optional<std::vector<MonitorCheck>> expected;
        if (row.expected) {
            expected.emplace();
            for (const std::int64_t start : *row.expected) {
                expected->push_back(checkAt(start));
            }
        }
        EXPECT_EQ(readAhead.page(row.monitorID, row.cursor, row.limit, row.writeCount), expected);
    }
}

} // namespace
} // namespace tavlen
