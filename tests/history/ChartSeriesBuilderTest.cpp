/*
 * Checks how a snapshot of readings and check events becomes one series per field: number segments
 * with their domain and ticks, text intervals, issues and titles. Most tests build a one-field
 * snapshot, run the builder and compare the resulting series with a table of rows. The window is
 * half-open throughout, so a reading at its start is inside and one at its end is outside.
 * Readings beyond the window still matter where a line or a text run reaches into it. The last
 * test covers stopping a build through its stop token.
 */
#include "ChartSeriesBuilder.h"

#include "CancelledError.h"
#include "ChartTestValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavlen {
namespace {

using test::chartID;
using test::numberAt;
using test::textAt;

const Uuid price = chartID(900);
const Uuid status = chartID(901);

// The type is that of the field alone; samples may hold the other kind of value, which several
// tests rely on. Without check events the series has no issues to report.
ChartSnapshot snapshotOf(std::vector<ChartReading> samples,
                         ChartWindow window = {0, 100},
                         ReadingFieldType type = ReadingFieldType::number,
                         std::vector<ChartCheckEvent> checks = {})
{
    return ChartSnapshot{window, {ChartField{price, "Price", type, false}}, std::move(samples), std::move(checks)};
}

// Uses EXPECT because a fatal gtest assertion cannot be used in a function that returns a value.
// The empty fallback then keeps front() from being called on an empty list.
ChartSeries onlySeries(const ChartSnapshot& snapshot)
{
    std::vector<ChartSeries> series = buildChartSeries(snapshot);
    EXPECT_EQ(series.size(), 1u);
    return series.empty() ? ChartSeries{} : series.front();
}

// Gives one inner list per segment, so a reading that ends one segment and starts the next shows
// up in both.
std::vector<std::vector<std::int64_t>> ordinalsOf(const std::vector<ChartNumericSegment>& segments)
{
    std::vector<std::vector<std::int64_t>> ordinals;
    for (const auto& segment : segments) {
        ordinals.emplace_back();
        for (const auto& point : segment.points) {
            ordinals.back().push_back(point.ordinal);
        }
    }
    return ordinals;
}

TEST(ChartSeriesBuilderTest, theNumberDomainPadsTheReadingsInTheWindow)
{
    struct Row
    {
        const char* name;
        std::vector<double> values;
        ReadingFieldType type;
        ChartNumericDomain domain;
    };

    const double most = std::numeric_limits<double>::max();
    // The padding is 5% of the span between lowest and highest: 10 and 30 give 1 on each side. For
    // a single value it is 5% of its magnitude but at least 1, so 40 gives 2 and 0.5 gives 1. With
    // no readings, the range 0 to 1 is padded in the same way. The largest finite values stay as
    // they are, since padding them would overflow to infinity.
    const std::vector<Row> rows{
        {"no readings", {}, ReadingFieldType::number, {-0.05, 1.05}},
        {"one reading of 40", {40}, ReadingFieldType::number, {38, 42}},
        {"one reading of 0.5", {0.5}, ReadingFieldType::number, {-0.5, 1.5}},
        {"one reading of 0", {0}, ReadingFieldType::number, {-1, 1}},
        {"one reading of -100", {-100}, ReadingFieldType::number, {-105, -95}},
        {"readings of 10 and 30", {10, 30}, ReadingFieldType::number, {9, 31}},
        {"the largest finite values", {-most, most}, ReadingFieldType::number, {-most, most}},
        {"numbers of a text field", {5}, ReadingFieldType::text, {4, 6}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ChartReading> samples;
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            const int check = static_cast<int>(i) + 1;
            samples.push_back(numberAt(price, check, 10 * check, row.values[i]));
        }
        const ChartSeries series = onlySeries(snapshotOf(samples, {0, 100}, row.type));
        EXPECT_DOUBLE_EQ(series.numericDomain.lower, row.domain.lower);
        EXPECT_DOUBLE_EQ(series.numericDomain.upper, row.domain.upper);
        // Each bound is divided before subtracting, because the full span of the largest finite
        // values would be infinite. The ticks below are weighted for the same reason: a domain of
        // 9 to 31 gives 9, 14.5, 20, 25.5 and 31.
        const double span = row.domain.upper / 4 - row.domain.lower / 4;
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_NEAR(series.numericTicks[i],
                        row.domain.lower / 4 * static_cast<double>(4 - i) +
                            row.domain.upper / 4 * static_cast<double>(i),
                        std::abs(span) * 1e-12);
        }
        EXPECT_TRUE(series.hasNumberLane);
        // A number read by a text field opens the number lane without closing the text lane that
        // the field's type calls for.
        EXPECT_EQ(series.hasTextLane, row.type == ReadingFieldType::text);
        EXPECT_TRUE(series.textIntervals.empty());
    }
}

TEST(ChartSeriesBuilderTest, segmentsJoinNeighbouringNumbersAndBreakWhereChecksAreMissing)
{
    // Ordinals 1, 2, 4, 5; a text between 6 and 7; the last reading before and the first after the window.
    const ChartSnapshot snapshot = snapshotOf({numberAt(price, 1, 10, 1),
                                               numberAt(price, 2, 20, 2),
                                               numberAt(price, 4, 40, 4),
                                               numberAt(price, 5, 50, 5),
                                               numberAt(price, 6, 60, 6),
                                               textAt(price, 7, 70, "n/a"),
                                               numberAt(price, 8, 80, 8)});
    const ChartSeries series = onlySeries(snapshot);
    // The missing ordinal 3 makes the step from 2 to 4 a segment of its own, marked as
    // interrupted, which shares its end readings with its neighbours. The text at 7 breaks the
    // line altogether, so no segment joins 6 and 8.
    EXPECT_EQ(ordinalsOf(series.numericSegments), (std::vector<std::vector<std::int64_t>>{{1, 2}, {2, 4}, {4, 5, 6}}));
    ASSERT_EQ(series.numericSegments.size(), 3u);
    EXPECT_FALSE(series.numericSegments[0].interrupted);
    EXPECT_TRUE(series.numericSegments[1].interrupted);
    EXPECT_FALSE(series.numericSegments[2].interrupted);
    EXPECT_EQ(series.numericSegments[2].id, 2);
    // Reading 8 has no neighbour to join and so no segment, yet it still counts among the numbers.
    EXPECT_EQ(series.numbers.size(), 6u);
    EXPECT_TRUE(series.hasTextLane); // a text reading of a number field
    EXPECT_TRUE(series.hasNumberLane);
}

TEST(ChartSeriesBuilderTest, numbersBeyondTheWindowCountOnlyWhereALineReachesThem)
{
    struct Row
    {
        const char* name;
        std::vector<ChartReading> samples;
        std::vector<std::vector<std::int64_t>> segments;
        ChartNumericDomain domain;
    };

    // A reading outside the window widens the domain only if a segment uses it. Joined to 20, the
    // outer 100 gives a span of 80 and a padding of 4, hence 16 to 104. With a text in between it
    // is unreached, and the lone 20 gives 19 to 21. Two outer neighbours with nothing between them
    // still form a line across the window, so both count.
    const std::vector<Row> rows{
        {"a neighbour before joined to one inside",
         {numberAt(price, 1, -10, 100), numberAt(price, 2, 10, 20)},
         {{1, 2}},
         {16, 104}},
        {"a neighbour before followed by a text",
         {numberAt(price, 1, -10, 100), textAt(price, 2, 10, "x"), numberAt(price, 3, 20, 20)},
         {},
         {19, 21}},
        {"neighbours on both sides and none inside",
         {numberAt(price, 1, -10, 10), numberAt(price, 2, 100, 30)},
         {{1, 2}},
         {9, 31}},
        {"a reading at the window start is inside",
         {numberAt(price, 1, 0, 10), numberAt(price, 2, 50, 30)},
         {{1, 2}},
         {9, 31}},
        {"a reading at the window end is outside and unreached without a neighbour inside",
         {numberAt(price, 1, 100, 10), numberAt(price, 2, 120, 30)},
         {},
         {-0.05, 1.05}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ChartSeries series = onlySeries(snapshotOf(row.samples));
        EXPECT_EQ(ordinalsOf(series.numericSegments), row.segments);
        EXPECT_DOUBLE_EQ(series.numericDomain.lower, row.domain.lower);
        EXPECT_DOUBLE_EQ(series.numericDomain.upper, row.domain.upper);
    }
}

// A run lasts until the next reading with another text or a number. Its stretch is then cut to the
// window, and a run with nothing left inside is dropped.
TEST(ChartSeriesBuilderTest, textRunsBecomeIntervalsClippedToTheWindow)
{
    struct Row
    {
        const char* name;
        std::vector<ChartReading> samples;
        std::vector<ChartTextInterval> intervals;
    };

    const Uuid c1 = chartID(1);
    const Uuid c2 = chartID(2);
    const Uuid c3 = chartID(3);
    // After the texts come start, end, whether the run is still open, the last time inside the
    // window that confirmed it, and whether it began before the window. The last value repeats the
    // confirming time when the run reaches the window's end and is empty when it ended earlier. A
    // later reading outside the window can close a run, as B at 150 does, but cannot move the
    // confirming time: A at 150 leaves it at 10.
    const std::vector<Row> rows{
        {"A, A, then B",
         {textAt(price, 1, 10, "A"), textAt(price, 2, 20, "A"), textAt(price, 3, 30, "B")},
         {{c1, "A", "Field", 10, 30, false, 20, false, std::nullopt},
          {c3, "B", "Field", 30, 100, true, 30, false, 30}}},
        {"A before the window and again inside",
         {textAt(price, 1, -50, "A"), textAt(price, 2, 10, "A")},
         {{c1, "A", "Field", 0, 100, true, 10, true, 10}}},
        {"A ended by B after the window",
         {textAt(price, 1, 10, "A"), textAt(price, 2, 150, "B")},
         {{c1, "A", "Field", 10, 100, false, 10, false, 10}}},
        {"A confirmed only after the window",
         {textAt(price, 1, 10, "A"), textAt(price, 2, 150, "A")},
         {{c1, "A", "Field", 10, 100, true, 10, false, 10}}},
        {"A ended by a number",
         {textAt(price, 1, 10, "A"), numberAt(price, 2, 20, 1)},
         {{c1, "A", "Field", 10, 20, false, 10, false, std::nullopt}}},
        {"a text at the window end opens no run", {textAt(price, 1, 100, "A")}, {}},
        {"a run ended at the window start leaves nothing",
         {textAt(price, 1, -20, "A"), textAt(price, 2, 0, "B")},
         {{c2, "B", "Field", 0, 100, true, 0, false, 0}}},
        {"equal-looking texts of other bytes are other texts",
         {textAt(price, 1, 10, "caf\u00E9"), textAt(price, 2, 20, "cafe\u0301")},
         {{c1, "caf\u00E9", "Field", 10, 20, false, 10, false, std::nullopt},
          {c2, "cafe\u0301", "Field", 20, 100, true, 20, false, 20}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The field is a text field in each row, so its text lane is expected even where no
        // interval results.
        const ChartSeries series = onlySeries(snapshotOf(row.samples, {0, 100}, ReadingFieldType::text));
        EXPECT_EQ(series.textIntervals, row.intervals);
        EXPECT_TRUE(series.hasTextLane);
    }
}

TEST(ChartSeriesBuilderTest, equalTimesFollowTheCheckIdsAndNonFiniteNumbersAreLeftOut)
{
    // Given out of order: the builder sorts by time, then check id.
    ChartReading nan = numberAt(price, 5, 25, std::numeric_limits<double>::quiet_NaN());
    // Both odd values lie inside the window, so only their being non-finite can keep them out. Let
    // in, they would spoil the domain and the ticks.
    ChartReading infinite = numberAt(price, 6, 26, std::numeric_limits<double>::infinity());
    const ChartSnapshot snapshot =
        snapshotOf({numberAt(price, 3, 20, 3), numberAt(price, 2, 20, 2), numberAt(price, 1, 10, 1, 1), nan, infinite});
    const ChartSeries series = onlySeries(snapshot);
    ASSERT_EQ(series.numbers.size(), 3u);
    EXPECT_EQ(series.numbers[0].checkID, chartID(1));
    EXPECT_EQ(series.numbers[1].checkID, chartID(2));
    EXPECT_EQ(series.numbers[2].checkID, chartID(3));
    // The remaining values run from 1 to 3, so the padding is 5% of 2, which is 0.1.
    EXPECT_DOUBLE_EQ(series.numericDomain.lower, 0.9);
    EXPECT_DOUBLE_EQ(series.numericDomain.upper, 3.1);
    EXPECT_TRUE(std::isfinite(series.numericTicks[2]));
}

TEST(ChartSeriesBuilderTest, checksWithoutAReadingOfTheFieldBecomeIssues)
{
    // The cancelled code is matched by exact case, so "Cancelled" below counts as an ordinary
    // failure.
    const MonitorCheckFailure cancelled("cancelled", "Execution cancelled.");
    const MonitorCheckFailure otherCase("Cancelled", "Stopped.");
    const MonitorCheckFailure failed("provider_http_500", "The model provider failed.");
    // The ids at the end of each event name the fields that check read. Check 1 read only the
    // price and check 2 only the status, so each is an issue for the other field, while the three
    // failed checks are issues for both.
    const ChartSnapshot snapshot{{0, 100},
                                 {ChartField{price, "Price", ReadingFieldType::number, false},
                                  ChartField{status, "Status", ReadingFieldType::text, false}},
                                 {numberAt(price, 1, 10, 1), textAt(status, 2, 20, "in stock")},
                                 {{chartID(1), 10, std::nullopt, {price}},
                                  {chartID(2), 20, std::nullopt, {status}},
                                  {chartID(3), 30, cancelled, {}},
                                  {chartID(4), 40, otherCase, {}},
                                  {chartID(5), 50, failed, {}}}};
    const std::vector<ChartSeries> series = buildChartSeries(snapshot);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].issues,
              (std::vector<ChartIssue>{{chartID(2), 20, "No reading for this field in this check."},
                                       {chartID(3), 30, "Cancelled check: Execution cancelled."},
                                       {chartID(4), 40, "Failed check: Stopped."},
                                       {chartID(5), 50, "Failed check: The model provider failed."}}));
    // Checks 1, 3, 4 and 5 lack a status reading.
    ASSERT_EQ(series[1].issues.size(), 4u);
    EXPECT_EQ(series[1].issues.front().id, chartID(1));
    // The id is distinct for each series, even within one build.
    EXPECT_NE(series[0].snapshotID, series[1].snapshotID);
    EXPECT_EQ(series[1].window, (ChartWindow{0, 100}));
}

TEST(ChartSeriesBuilderTest, fieldsWithoutReadingsGiveEmptyLanesAndOneIssuePerCheck)
{
    // The only check succeeded but read nothing, so each field gets an issue for it. With no
    // readings, the field's type alone decides which lane is shown.
    const ChartSnapshot snapshot{{0, 100},
                                 {ChartField{price, "Price", ReadingFieldType::number, false},
                                  ChartField{status, "Status", ReadingFieldType::text, true}},
                                 {},
                                 {{chartID(1), 10, std::nullopt, {}}}};
    const std::vector<ChartSeries> series = buildChartSeries(snapshot);
    ASSERT_EQ(series.size(), 2u);
    for (const ChartSeries& one : series) {
        EXPECT_TRUE(one.numericSegments.empty());
        EXPECT_TRUE(one.numbers.empty());
        EXPECT_TRUE(one.textIntervals.empty());
        EXPECT_EQ(one.issues.size(), 1u);
    }
    EXPECT_TRUE(series[0].hasNumberLane);
    EXPECT_FALSE(series[0].hasTextLane);
    EXPECT_FALSE(series[1].hasNumberLane);
    EXPECT_TRUE(series[1].hasTextLane);
    EXPECT_TRUE(series[1].field.isNoLongerTracked);
    // A snapshot without fields is valid and gives no series.
    EXPECT_TRUE(buildChartSeries(ChartSnapshot{{0, 100}, {}, {}, {}}).empty());
}

TEST(ChartSeriesBuilderTest, namesEqualIgnoringCaseAreToldApartByTheEndOfTheirIds)
{
    const Uuid first = *Uuid::parse("11111111-2222-4333-8444-aaaa55556666");
    const Uuid second = *Uuid::parse("11111111-2222-4333-8444-bbbb55556666"); // same last 8, other last 12
    const Uuid third = *Uuid::parse("11111111-2222-4333-8444-000000000001");
    const ChartSnapshot snapshot{{0, 100},
                                 {ChartField{first, "Price", ReadingFieldType::number, false},
                                  ChartField{second, "price", ReadingFieldType::number, false},
                                  ChartField{third, "Stock", ReadingFieldType::text, false}},
                                 {},
                                 {}};
    const std::vector<ChartSeries> series = buildChartSeries(snapshot);
    ASSERT_EQ(series.size(), 3u);
    // The last 8 characters of both ids are equal, so the suffix grows to the last 12. Names keep
    // their own case, the id part is in capitals, and "Stock", which clashes with no other name,
    // gets no suffix.
    EXPECT_EQ(series[0].title, "Price \u00B7 AAAA55556666");
    EXPECT_EQ(series[1].title, "price \u00B7 BBBB55556666");
    EXPECT_EQ(series[2].title, "Stock");

    const Uuid other = *Uuid::parse("99991111-2222-4333-8444-bbbb55556666"); // differs in its first 4 characters
    const ChartSnapshot alike{{0, 100},
                              {ChartField{second, "\u00C9tat", ReadingFieldType::text, false},
                               ChartField{other, "\u00E9TAT", ReadingFieldType::text, false}},
                              {},
                              {}};
    // Here even the last 12 characters agree, so the whole id is shown. The names also show that
    // case is ignored for accented letters.
    const std::vector<ChartSeries> whole = buildChartSeries(alike);
    EXPECT_EQ(whole[0].title, "\u00C9tat \u00B7 11111111-2222-4333-8444-BBBB55556666");
    EXPECT_EQ(whole[1].title, "\u00E9TAT \u00B7 99991111-2222-4333-8444-BBBB55556666");
}

TEST(ChartSeriesBuilderTest, namesEqualByCanonicalEquivalenceAreOneGroup)
{
    const Uuid precomposed = *Uuid::parse("11111111-2222-4333-8444-aaaa55556666");
    const Uuid decomposed = *Uuid::parse("11111111-2222-4333-8444-bbbb55556666");
    const Uuid unaccented = *Uuid::parse("11111111-2222-4333-8444-cccc55556666");
    // Names are grouped by canonical equivalence, unlike text readings, whose differing bytes make
    // them different values. A missing accent is a real difference, so "Cafe" stays outside the
    // group and keeps its plain title.
    const ChartSnapshot snapshot{{0, 100},
                                 {ChartField{precomposed, "Caf\u00E9", ReadingFieldType::number, false},
                                  ChartField{decomposed, "CAFE\u0301", ReadingFieldType::number, false},
                                  ChartField{unaccented, "Cafe", ReadingFieldType::number, false}},
                                 {},
                                 {}};
    const std::vector<ChartSeries> series = buildChartSeries(snapshot);
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(series[0].title, "Caf\u00E9 \u00B7 AAAA55556666");
    EXPECT_EQ(series[1].title, "CAFE\u0301 \u00B7 BBBB55556666");
    EXPECT_EQ(series[2].title, "Cafe");
}

TEST(ChartSeriesBuilderTest, aStoppedBuildThrowsCancelled)
{
    struct Row
    {
        const char* name;
        int checks;
        int fields;
    };

    const Row rows[] = {
        {"one field", 3000, 1},
        {"a large snapshot, whose fields are made side by side", 12'000, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChartSnapshot snapshot = snapshotOf({}, {0, 50'000});
        // The window is wide enough for each reading, as times reach 12,000 at most.
        for (int f = 1; f < row.fields; ++f) {
            snapshot.fields.push_back(ChartField{chartID(100 + f), "Other", ReadingFieldType::number, false});
        }
        // Each check gives every field a reading, so the larger row holds 48,000 samples.
        for (int i = 1; i <= row.checks; ++i) {
            for (const ChartField& field : snapshot.fields) {
                snapshot.samples.push_back(numberAt(field.id, i, i, i));
            }
        }
        std::stop_source stop;
        // The stop is requested before the build starts, so the outcome does not depend on timing.
        stop.request_stop();
        EXPECT_THROW(buildChartSeries(snapshot, stop.get_token()), CancelledError);
        // Unstopped, the same snapshot builds.
        EXPECT_EQ(buildChartSeries(snapshot).size(), static_cast<std::size_t>(row.fields));
    }
}

} // namespace
} // namespace tavlen
