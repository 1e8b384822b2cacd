/*
 * Checks how a chart's number lane thins readings to a bucket count, picks its dots, finds the
 * reading under the pointer and places its label. Small hand-built series pin down exact results,
 * listed as check numbers to keep them readable. Two tests compare instead: the single hover
 * insertion against a rebuild of all segments, and drawings of random series against a slower
 * reference kept here. Windows are half-open, so a reading at a window's end lies outside it.
 */
#include "ChartNumberLaneModel.h"

#include "ChartDownsampling.h"
#include "ChartSeriesBuilder.h"
#include "ChartUiTestValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_set>

namespace tavlen::ui {
namespace {

using test::chartID;
using test::numberAt;

// Reads the check number back from an id: 24 characters precede the last group of its text, and
// chartID is relied on to write the number there in decimal.
std::vector<int> checksOf(const std::vector<ChartReading>& readings)
{
    std::vector<int> numbers;
    for (const ChartReading& reading : readings) {
        numbers.push_back(std::stoi(reading.checkID.lowercaseString().substr(24)));
    }
    return numbers;
}

// Fills the series directly, without the series builder, so segments and numbers need not agree
// and readings stay in the order given.
ChartSeries seriesOf(ChartWindow window, std::vector<ChartNumericSegment> segments, std::vector<ChartReading> numbers)
{
    ChartSeries series;
    series.snapshotID = chartID(777);
    series.window = window;
    series.numericSegments = std::move(segments);
    series.numbers = std::move(numbers);
    series.hasNumberLane = true;
    return series;
}

// Checks first...last, one per millisecond from time first, value alternating 1 and 9.
std::vector<ChartReading> run(int first, int last)
{
    std::vector<ChartReading> readings;
    for (int n = first; n <= last; ++n) {
        readings.push_back(numberAt(n, n, n % 2 == 0 ? 9 : 1));
    }
    return readings;
}

TEST(ChartNumberLaneModelTest, drawingKeepsSegmentEndsAndLooseReadingsAsDots)
{
    // Window [10, 50). Segment 0 runs from before the window to after it; check 30 stands alone inside it;
    // check 60 lies after the window.
    std::vector<ChartReading> segmentPoints = run(1, 25);
    // Times 26 to 44 stay empty inside the segment, which leaves room for check 30 within its
    // span.
    const std::vector<ChartReading> more = run(45, 55);
    segmentPoints.insert(segmentPoints.end(), more.begin(), more.end());
    std::vector<ChartReading> numbers = segmentPoints;
    // Value 4 lies between 1 and 9, so check 30 is neither lowest nor highest and reaches the thin
    // drawing only because no segment holds it.
    numbers.push_back(numberAt(30, 30, 4));
    numbers.push_back(numberAt(60, 60, 4));
    // Checks 30 and 60 were appended after check 55, so time order has to be restored.
    std::sort(numbers.begin(), numbers.end(), [](const auto& a, const auto& b) {
        return a.timeMilliseconds < b.timeMilliseconds;
    });
    const ChartSeries series = seriesOf({10, 50}, {{0, segmentPoints, true}}, numbers);

    // Unthinned: 36 segment readings fit 4 × 10 buckets.
    const ChartNumberLaneDrawing full = makeNumberLaneDrawing(series, 10);
    EXPECT_EQ(full.segments[0].points, series.numericSegments[0].points);
    EXPECT_TRUE(full.segments[0].interrupted);
    EXPECT_EQ(checksOf(full.points), (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                                       21, 22, 23, 24, 25, 30, 45, 46, 47, 48, 49}));

    // One bucket: the segment keeps first, lowest, highest and last of the runs before, inside and after the
    // window; the dots are the in-window extremes, and the loose check 30, each once by ordinal. The segment's
    // own ends lie outside the window.
    const ChartNumberLaneDrawing thin = makeNumberLaneDrawing(series, 1);
    // Ties go to the earliest reading. Before the window, 1 is first and lowest, 2 highest and 9
    // last; inside, 10 is first and highest, 11 lowest and 49 last; after it, 50 is first and
    // highest, 51 lowest and 55 last.
    EXPECT_EQ(checksOf(thin.segments[0].points), (std::vector<int>{1, 2, 9, 10, 11, 49, 50, 51, 55}));
    EXPECT_EQ(checksOf(thin.points), (std::vector<int>{10, 11, 30, 49}));
}

TEST(ChartNumberLaneModelTest, exactlyFourReadingsPerBucketAreDrawnInFull)
{
    // Two buckets take 2 × 4 = 8 readings, so the first series stays whole, while a ninth reading
    // brings the second down to eight points or fewer.
    const ChartSeries fits = seriesOf({1, 9}, {{0, run(1, 8), false}}, run(1, 8));
    EXPECT_EQ(makeNumberLaneDrawing(fits, 2).segments[0].points.size(), 8u);
    const ChartSeries over = seriesOf({1, 10}, {{0, run(1, 9), false}}, run(1, 9));
    EXPECT_LT(makeNumberLaneDrawing(over, 2).segments[0].points.size(), 9u);
}

TEST(ChartNumberLaneModelTest, drawableNumbers)
{
    // A reading at 20 is already outside [10, 20), so nothing is left to draw; in the next case,
    // one at 10 is inside and is enough.
    EXPECT_FALSE(hasDrawableNumbers(seriesOf({10, 20}, {}, {numberAt(1, 5, 1), numberAt(2, 20, 1)})));
    EXPECT_TRUE(hasDrawableNumbers(seriesOf({10, 20}, {}, {numberAt(1, 5, 1), numberAt(2, 10, 1)})));
    // A segment made only of readings around the window still draws a line across it.
    EXPECT_TRUE(hasDrawableNumbers(seriesOf({10, 20}, {{0, {numberAt(1, 5, 1), numberAt(2, 25, 1)}, false}}, {})));
}

TEST(ChartNumberLaneModelTest, keyAndBucketCount)
{
    EXPECT_EQ(numberLaneDrawingKey(*Uuid::parse("0a0b0c0d-0000-4000-8000-00000000abcd"), 600),
              "0A0B0C0D-0000-4000-8000-00000000ABCD-600");

    struct Row
    {
        double width;
        int buckets;
    };

    // The rows fit the width less 70, with the fraction cut off and never below 1: 670.9 gives
    // 600, 71.9 gives 1, and a negative width still gives one bucket.
    for (const Row row : {Row{670.9, 600}, Row{72, 2}, Row{71.9, 1}, Row{71, 1}, Row{0, 1}, Row{-5, 1}}) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(numberLaneBucketCount(row.width), row.buckets);
    }
}

TEST(ChartNumberLaneModelTest, hoverSnapsToTheNearestReadingOfTheWindow)
{
    const ChartSeries series =
        seriesOf({0, 100}, {}, {numberAt(1, -10, 1), numberAt(2, 20, 2), numberAt(3, 40, 3), numberAt(4, 100, 4)});
    const QRectF plot(0, 0, 200, 160);
    const ChartTimeScale scale{series.window, plot.left(), plot.width()};

    struct Row
    {
        const char* name;
        QPointF point;
        int expected; // 0: none
    };

    // The plot spreads 100 ms over 200 points, so checks 2 and 3 sit at x 40 and 80 and meet
    // halfway at 60. At x 2, check 1 (x -20) would be nearer than check 2, and at x 199, check 4
    // (x 200) nearer than check 3; both lose because they lie outside the window.
    const Row rows[] = {
        {"before the first reading of the window", {2, 80}, 2},
        {"halfway between two: the earlier", {60, 80}, 2},
        {"nearer the later one", {62, 80}, 3},
        {"after the last reading of the window", {199, 80}, 3},
        {"below the plot, over the time axis", {60, 160}, 0},
        {"left of the plot", {-1, 80}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<ChartReading> found = numberLaneHoverCandidate(series, scale, plot, row.point);
        EXPECT_EQ(found ? std::stoi(found->checkID.lowercaseString().substr(24)) : 0, row.expected);
    }
    EXPECT_FALSE(numberLaneHoverCandidate(seriesOf({0, 100}, {}, {numberAt(1, 100, 1)}), scale, plot, {50, 50}));

    EXPECT_FALSE(isNewNumberHover(std::nullopt, std::nullopt));
    // These two differ only in value, which does not make a new hover; a reading on one side and
    // none on the other does.
    EXPECT_FALSE(isNewNumberHover(numberAt(2, 20, 2), numberAt(2, 20, 5)));
    EXPECT_TRUE(isNewNumberHover(numberAt(2, 20, 2), numberAt(3, 40, 3)));
    EXPECT_TRUE(isNewNumberHover(numberAt(2, 20, 2), std::nullopt));
}

TEST(ChartNumberLaneModelTest, valueLabelStaysInsideTheChart)
{
    // The label is centred, then held inside the chart: 100 - 40 / 2 = 80, while 299 - 20 = 279 is
    // pulled back to 300 - 40 = 260. For a label wider than the chart the left limit wins, since
    // 30 - 40 would give -10.
    EXPECT_DOUBLE_EQ(numberValueLabelLeft(100, 40, 300), 80);
    EXPECT_DOUBLE_EQ(numberValueLabelLeft(5, 40, 300), 0);
    EXPECT_DOUBLE_EQ(numberValueLabelLeft(299, 40, 300), 260);
    EXPECT_DOUBLE_EQ(numberValueLabelLeft(10, 40, 30), 0);
}

TEST(ChartNumberLaneModelTest, aHoveredReadingDroppedByThinningIsDrawnOnItsSegment)
{
    const std::vector<ChartNumericSegment> thinned{{0, {numberAt(1, 1, 1), numberAt(5, 5, 1)}, false}};
    // Check 3 falls between the segment's ends in time and is inserted there; check 9 lies past
    // the last point and leaves the segment as it was.
    EXPECT_EQ(checksOf(numberLaneSegments(thinned, numberAt(3, 3, 7))[0].points), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(checksOf(numberLaneSegments(thinned, numberAt(9, 9, 7))[0].points), (std::vector<int>{1, 5}));
}

TEST(ChartNumberLaneModelTest, theInsertionFoundByBisectionIsTheChangeOfAllSegments)
{
    // Three neighbouring segments thinned to their ends (1-5, 5-9, 9-14), then a gap and 20-24.
    const std::vector<ChartNumericSegment> thinned{{0, {numberAt(1, 1, 1), numberAt(5, 5, 1)}, false},
                                                   {1, {numberAt(5, 5, 1), numberAt(9, 9, 1)}, true},
                                                   {2, {numberAt(9, 9, 1), numberAt(14, 14, 1)}, false},
                                                   {3, {numberAt(20, 20, 1), numberAt(24, 24, 1)}, false}};
    // Covers no hover (0), ends already drawn, times inside each segment, the gap (17) and a time
    // after everything (30). Times 5 and 9 end one segment and start the next, where a bisection
    // could land on either side.
    for (const int check : {0, 1, 3, 5, 7, 9, 12, 14, 17, 20, 22, 24, 30}) {
        SCOPED_TRACE(check);
        const std::optional<ChartReading> hovered =
            check == 0 ? std::nullopt : std::optional<ChartReading>(numberAt(check, check, 3));
        const std::vector<ChartNumericSegment> all = numberLaneSegments(thinned, hovered);
        const std::optional<ChartHoverInsertion> found = numberLaneHoverInsertion(thinned, hovered);
        std::optional<std::size_t> changed;
        for (std::size_t index = 0; index < all.size(); ++index) {
            if (all[index].points.size() != thinned[index].points.size()) {
                changed = index;
            }
        }
        // Stops when only one side found a change, since the lines below read the changed index.
        ASSERT_EQ(found.has_value(), changed.has_value());
        if (found) {
            EXPECT_EQ(found->index, *changed);
            EXPECT_EQ(found->segment, all[*changed]);
        }
    }
}

// The drawing as it was made with a set of checks per pass and every reading copied out of the compact numbers.
ChartNumberLaneDrawing referenceDrawing(const ChartSeries& series, int buckets)
{
    const ChartWindow& window = series.window;
    ChartNumberLaneDrawing drawing;
    // Membership goes by check, not by reading, so a second reading of a check on a line does not
    // count as loose.
    std::unordered_set<Uuid> segmentChecks;
    // Line ends are kept apart because thinning the numbers may drop them, and they still need
    // their dots.
    std::vector<ChartReading> endpoints;
    for (const ChartNumericSegment& segment : series.numericSegments) {
        drawing.segments.push_back(
            {segment.id,
             downsampleReadings(segment.points.readings(), window.startMilliseconds, window.endMilliseconds, buckets),
             segment.interrupted});
        for (const ChartReading& reading : segment.points) {
            segmentChecks.insert(reading.checkID);
        }
        endpoints.push_back(segment.points.front());
        endpoints.push_back(segment.points.back());
    }
    std::vector<ChartReading> inside;
    for (const ChartReading& reading : series.numbers) {
        if (window.contains(reading.timeMilliseconds)) {
            inside.push_back(reading);
        }
    }
    std::vector<ChartReading> candidates =
        downsampleReadings(inside, window.startMilliseconds, window.endMilliseconds, buckets);
    // The order of the groups matters: of two readings with one check, the first in this list is
    // kept. Thinned readings come first, then line ends, then loose readings.
    candidates.insert(candidates.end(), endpoints.begin(), endpoints.end());
    for (const ChartReading& reading : series.numbers) {
        if (!segmentChecks.contains(reading.checkID)) {
            candidates.push_back(reading);
        }
    }
    std::unordered_set<Uuid> seen;
    for (ChartReading& reading : candidates) {
        // The window is tested first, so an outside reading never enters its check into the set
        // and cannot displace a later one inside.
        if (window.contains(reading.timeMilliseconds) && seen.insert(reading.checkID).second) {
            drawing.points.push_back(std::move(reading));
        }
    }
    std::stable_sort(drawing.points.begin(), drawing.points.end(), [](const ChartReading& a, const ChartReading& b) {
        return a.ordinal < b.ordinal;
    });
    return drawing;
}

// Random histories through the series builder: many equal times, failed checks and texts breaking the lines, two
// readings of one check (an id stored in two spellings), windows cutting through them, bucket counts from one to
// more than the readings.
TEST(ChartNumberLaneModelTest, drawingsOfRandomSeriesAreTheDrawingsTheyWere)
{
    // The fixed seed repeats the same draws on each run, so a round named in a failure can be
    // reproduced.
    std::mt19937 random(57);
    for (int round = 0; round < 25; ++round) {
        ChartSnapshot snapshot;
        const Uuid field = chartID(900);
        snapshot.fields = {ChartField{field, "Price", ReadingFieldType::number, false}};
        const int checks = 20 + static_cast<int>(random() % 400);
        std::int64_t time = 0;
        for (int n = 1; n <= checks; ++n) {
            time += static_cast<std::int64_t>(random() % 3);
            const unsigned kind = random() % 12;
            if (kind == 0) {
                continue; // a failed check: a gap in the ordinals
            }
            const ReadingValue value = kind == 1 ? ReadingValue::ofText("sold out")
                                                 : ReadingValue::ofNumber(static_cast<double>(random() % 50));
            snapshot.samples.push_back(ChartReading{chartID(n), field, time, n, "Price", value});
            // The second reading repeats the check, time and ordinal of the first, which puts the
            // rule of one dot per check to the test.
            if (kind == 2) {
                snapshot.samples.push_back(
                    ChartReading{chartID(n), field, time, n, "PRICE", ReadingValue::ofNumber(static_cast<double>(n))});
            }
        }
        if (round % 4 == 3) {
            // Samples out of order: a check's readings are no longer neighbours, so it takes several rows of the
            // build's table of checks.
            std::shuffle(snapshot.samples.begin(), snapshot.samples.end(), random);
        }
        // The start runs from -1 to the last time and the length from 1 to that time plus 2. With
        // a last time of 40, the window can be as wide as [-1, 41), around all readings, or a
        // single millisecond; adding 2 also keeps the divisor above zero.
        const std::int64_t start = static_cast<std::int64_t>(random() % static_cast<unsigned>(time + 2)) - 1;
        snapshot.window = {start, start + 1 + static_cast<std::int64_t>(random() % static_cast<unsigned>(time + 2))};
        const std::vector<ChartSeries> built = buildChartSeries(snapshot);
        ASSERT_EQ(built.size(), 1u);
        // 500 buckets take 2000 readings, more than 419 checks with at most two readings each can
        // make, so nothing is thinned there.
        for (const int buckets : {1, 3, 17, 500}) {
            SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(buckets) + " buckets");
            const ChartNumberLaneDrawing drawing = makeNumberLaneDrawing(built[0], buckets);
            const ChartNumberLaneDrawing reference = referenceDrawing(built[0], buckets);
            ASSERT_EQ(drawing.segments, reference.segments);
            ASSERT_EQ(drawing.points.size(), reference.points.size());
            for (std::size_t i = 0; i < drawing.points.size(); ++i) {
                ASSERT_TRUE(drawing.points[i] == reference.points[i]) << "point " << i;
            }
        }
    }
}

} // namespace
} // namespace tavlen::ui
