/*
 * Fills a read-ahead buffer with nine fixed checks, newest first, and asks it for one page per
 * table row. A page is answered when the asked monitor is the kept one, the cursor is the read's
 * own or that of a kept check, the write count is unchanged, and the kept checks cover the limit
 * or the read reached the end. Whether the request goes on from the kept read is tested apart,
 * because that can hold while the page itself has to be read anew.
 */
#include "MonitorCheckReadAhead.h"

#include <gtest/gtest.h>

#include <string>

namespace tavlen {
namespace {

const Uuid monitor = *Uuid::parse("3f2504e0-4f89-41d3-9a0c-0305e82c3301");

// The id is derived from the start, so two calls with one start give equal checks, and the
// expected pages can be rebuilt instead of copied out of the buffer.
MonitorCheck checkAt(std::int64_t start)
{
    // The start fills the last group of the UUID, padded to 12 digits: 90 becomes 000000000090. A
    // start of more than 12 digits would make the unsigned subtraction wrap.
    const std::string digits = std::to_string(start);
    const Uuid id = *Uuid::parse("00000000-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits);
    return MonitorCheck{id, monitor, start, start + 1, std::nullopt, 0, std::nullopt};
}

MonitorCheckCursor cursorAt(std::int64_t start)
{
    const MonitorCheck check = checkAt(start);
    return MonitorCheckCursor{check.startedAtMilliseconds, check.id};
}

TEST(MonitorCheckReadAheadTest, answersOnlyPagesItHoldsWholeWhileNothingWasWrittenAndKnowsWhatGoesOnFromIt)
{
    struct Row
    {
        const char* name;
        bool reachedEnd;
        Uuid monitorID;
        MonitorCheckCursor cursor;
        int limit;
        std::uint64_t writeCount;
        // No value means the buffer cannot answer and the caller has to read; an empty list is an
        // answer, saying that no check follows.
        std::optional<std::vector<std::int64_t>> expected; // starts of the page's checks
        bool goesOn;                                       // the request goes on from the kept read
    };

    // Kept: the checks started at 90, 80, … 10, read after the one started at 100 when the count was 7.
    using Starts = std::vector<std::int64_t>;
    // After the cursor at 40 three checks are kept: 30, 20 and 10. A limit of 3 is met from them,
    // while a limit of 4 is met just when the read reached the end.
    const std::vector<Row> rows{
        {"from the read's own cursor", false, monitor, cursorAt(100), 3, 7, Starts{90, 80, 70}, true},
        {"from a kept check", false, monitor, cursorAt(60), 4, 7, Starts{50, 40, 30, 20}, true},
        {"up to the last kept check", false, monitor, cursorAt(40), 3, 7, Starts{30, 20, 10}, true},
        {"past the last kept check, more may exist", false, monitor, cursorAt(40), 4, 7, std::nullopt, true},
        {"past the last kept check, none exist", true, monitor, cursorAt(40), 4, 7, Starts{30, 20, 10}, true},
        {"after the last check, none exist", true, monitor, cursorAt(10), 4, 7, Starts{}, true},
        {"after the last check, more may exist", false, monitor, cursorAt(10), 4, 7, std::nullopt, true},
        {"a cursor between kept checks", false, monitor, cursorAt(65), 1, 7, std::nullopt, false},
        {"a cursor before the read's", false, monitor, cursorAt(110), 1, 7, std::nullopt, false},
        {"a kept start with another id", false, monitor, {60, Uuid::random()}, 1, 7, std::nullopt, false},
        {"another monitor", false, Uuid::random(), cursorAt(100), 1, 7, std::nullopt, false},
        {"written since", false, monitor, cursorAt(100), 1, 8, std::nullopt, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<MonitorCheck> kept;
        for (std::int64_t start = 90; start >= 10; start -= 10) {
            kept.push_back(checkAt(start));
        }
        MonitorCheckReadAhead readAhead;
        // Before anything is kept, the same request gets neither a page nor a continuation, so the
        // results below come from the kept read.
        EXPECT_EQ(readAhead.page(row.monitorID, row.cursor, row.limit, row.writeCount), std::nullopt);
        EXPECT_FALSE(readAhead.isFollowedBy(row.monitorID, row.cursor));
        // The vector is moved into the buffer, which is why each row builds its own.
        readAhead.keep(monitor, cursorAt(100), std::move(kept), row.reachedEnd, 7);
        std::optional<std::vector<MonitorCheck>> expected;
        if (row.expected) {
            expected.emplace();
            for (const std::int64_t start : *row.expected) {
                expected->push_back(checkAt(start));
            }
        }
        EXPECT_EQ(readAhead.page(row.monitorID, row.cursor, row.limit, row.writeCount), expected);
        EXPECT_EQ(readAhead.isFollowedBy(row.monitorID, row.cursor), row.goesOn);
    }
}

} // namespace
} // namespace tavlen
