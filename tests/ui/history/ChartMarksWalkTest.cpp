// Walking every mark of a lane as a screen reader does: each mark found directly, the same marks in the same order
// as counting through the lane's segments and bars.
#include "BoundedWait.h"
#include "ChartNumberChart.h"
#include "ChartNumberMarkIndex.h"
#include "ChartTextChart.h"
#include "ChartUiTestValues.h"
#include "Formatting.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tavlen::ui {
namespace {

using test::intervalOf;
using test::numberAt;

// Segments of the given sizes, each starting a second after the last one's first reading, then dots at every
// reading of the segments of one.
std::pair<std::vector<ChartNumericSegment>, std::vector<ChartReading>> drawingOf(const std::vector<int>& sizes)
{
    // Checks are numbered on across the segments, so times rise by a second from reading to
    // reading and no two readings share a time, even where check % 17 repeats a value.
    std::vector<ChartNumericSegment> segments;
    std::vector<ChartReading> dots;
    int check = 1;
    for (const int size : sizes) {
        std::vector<ChartReading> readings;
        for (int k = 0; k < size; ++k) {
            readings.push_back(numberAt(check, check * 1000LL, check % 17));
            ++check;
        }
        // A reading alone becomes a dot, yet its segment stays in the list below, so the index has
        // to cope with segments of one among the lines.
        if (size == 1) {
            dots.push_back(readings.front());
        }
        segments.push_back({static_cast<std::int64_t>(segments.size()), ChartNumbers(readings), size % 3 == 0});
    }
    return {segments, dots};
}

TEST(ChartNumberMarkIndexTest, findsTheMarksCountingThroughTheSegmentsFinds)
{
    struct Case
    {
        const char* name;
        std::vector<int> sizes;
    };

    std::vector<int> many;
    for (int i = 0; i < 400; ++i) {
        // The sizes repeat as 1, 3, 5, 2, 4, so segments of one keep recurring between lines: 1200
        // readings in all, 80 of them dots.
        many.push_back(1 + (i * 7) % 5);
    }
    const Case cases[] = {
        {"nothing drawn", {}},
        {"one line", {5}},
        {"readings alone are dots only", {1, 1, 1}},
        {"lines between readings alone", {1, 3, 1, 1, 2, 4, 1}},
        {"many short segments", many},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [segments, dots] = drawingOf(c.sizes);
        const ChartNumberMarkIndex index(segments, dots.size());
        ASSERT_EQ(index.count(), numberLaneMarkCount(segments, dots));
        // Runs two indexes past the last mark, so both ways must also agree on what they give when
        // there is no such mark.
        for (std::size_t i = 0; i <= index.count() + 1; ++i) {
            ASSERT_EQ(index.mark(segments, dots, i), numberLaneMark(segments, dots, i)) << i;
        }
    }
}

TEST(ChartTextBlockOfTest, findsTheBlockOfAnIntervalOrNone)
{
    const std::vector<ChartTextInterval> intervals{
        intervalOf(1, 0, 10, "a"), intervalOf(2, 10, 20, "b"), intervalOf(3, 20, 30, "c"), intervalOf(4, 30, 40, "d")};
    const std::vector<ChartTextBlock> every =
        makeChartTextBlocks(intervals, {{0, 40}, 0, 400}, 50); // a block for each, at its own index
    // Here a block's place no longer equals its interval's index: interval 3 has its block at
    // place 1, so taking the index as the place would fail.
    const std::vector<ChartTextBlock> some{every[1], every[3]};

    struct Case
    {
        const char* name;
        const std::vector<ChartTextBlock>* blocks;
        std::size_t interval;
        // Compared by address, so the result must point into the vector passed in; an equal block
        // elsewhere would not do. The vectors must stay unchanged once the cases are built.
        const ChartTextBlock* expected;
    };

    const Case cases[] = {
        {"every interval has its block: the first", &every, 0, &every[0]},
        {"every interval has its block: the last", &every, 3, &every[3]},
        {"some have none: one that has", &some, 3, &some[1]},
        {"some have none: one before them all", &some, 0, nullptr},
        {"some have none: one between", &some, 2, nullptr},
        {"no blocks", nullptr, 1, nullptr},
        {"past the intervals", &every, 4, nullptr},
    };
    // A named const vector, so that the choice in the loop yields a reference to one of two
    // vectors. With a temporary in its place the blocks would be copied and no address would
    // match.
    const std::vector<ChartTextBlock> none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chartTextBlockOf(c.blocks ? *c.blocks : none, intervals, c.interval), c.expected);
    }
}

// What a screen reader reads walking every mark below the lane's own children: each mark's name, and each mark
// found at the index it was asked for.
std::vector<QString> walkOf(QAccessibleInterface* chart, int marks)
{
    std::vector<QString> names;
    // The marks are the chart's last children, after any other children the lane has, so the first
    // mark's index is counted back from the end.
    const int first = chart->childCount() - marks;
    for (int index = first; index < chart->childCount(); ++index) {
        QAccessibleInterface* mark = chart->child(index);
        // Leaves the walk early, since a missing mark can't be asked for its name; the shorter
        // list then also fails the caller's comparison.
        if (!mark) {
            ADD_FAILURE() << "no mark at " << index;
            return names;
        }
        EXPECT_EQ(chart->indexOfChild(mark), index);
        names.push_back(mark->text(QAccessible::Name));
    }
    return names;
}

// Has to spell the name just as the lane does for accessibility tools, as the walk compares whole
// strings.
QString numberMarkName(const ChartNumberMark& mark)
{
    return QStringLiteral("Time: ") + formatMoment(mark.timeMilliseconds) + QStringLiteral(", Value: ") +
           formatNumber(mark.value);
}

// Reads the drawn segments, which include a hovered reading put back on its line, unlike the
// segments of the drawing itself. Marks are taken by counting, so the expected names don't come
// from the accessibility side under test.
std::vector<QString> numberMarkNames(const ChartNumberChart& lane)
{
    std::vector<QString> names;
    const std::size_t count = numberLaneMarkCount(lane.drawnSegments(), lane.drawing().points);
    for (std::size_t i = 0; i < count; ++i) {
        names.push_back(numberMarkName(*numberLaneMark(lane.drawnSegments(), lane.drawing().points, i)));
    }
    return names;
}

// Readings one a minute, cut into segments of 1 to 5 readings that meet at their ends, dashed in turn; the first
// run is one long segment, thinned at the lane's width.
std::shared_ptr<const ChartSeries> segmentsOfAllSizes(int longRun, int shortSegments)
{
    // The long run needs at least one reading, because the first short segment starts from its
    // last. Values stay between 100 and 149, inside the domain of 90 to 160.
    auto series = std::make_shared<ChartSeries>();
    series->snapshotID = Uuid::random();
    series->title = "Price";
    series->hasNumberLane = true;
    std::vector<ChartReading> readings;
    const auto next = [&] {
        const int i = static_cast<int>(readings.size()) + 1;
        readings.push_back(numberAt(i, i * 60'000LL, 100 + (i * 7919) % 50));
        return readings.back();
    };
    std::vector<ChartReading> run;
    for (int i = 0; i < longRun; ++i) {
        run.push_back(next());
    }
    series->numericSegments.push_back({0, ChartNumbers(run), false});
    for (int s = 1; s <= shortSegments; ++s) {
        // Starts with a copy of the previous segment's last reading, so the two meet there. That
        // reading isn't added to the series again; only those from next() are.
        run = {run.back()};
        // Segment 1 adds one reading and has two; segment 4 adds four and has five; segment 5 adds
        // none and is a reading alone.
        for (int k = 0; k < s % 5; ++k) {
            run.push_back(next());
        }
        series->numericSegments.push_back({s, ChartNumbers(run), s % 2 == 0});
    }
    series->numbers = ChartNumbers(readings);
    // Ends a minute after the last reading, so that reading lies inside the window.
    series->window = {0, (static_cast<std::int64_t>(readings.size()) + 1) * 60'000};
    series->numericDomain = {90, 160};
    return series;
}

TEST(ChartMarksWalkTest, aNumberLanesWalkReadsEveryLineReadingThenEveryDotInOrder)
{
    ChartNumberChart lane(segmentsOfAllSizes(10'000, 300));
    lane.resize(700, lane.sizeHint().height());
    lane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lane));
    // The names below are taken from what the lane has drawn, so its marks must be up to date
    // first.
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return lane.hasCurrentMarks(); }));
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(&lane);
    ASSERT_NE(chart, nullptr);

    const std::vector<QString> drawn = numberMarkNames(lane);
    EXPECT_EQ(walkOf(chart, static_cast<int>(drawn.size())), drawn);

    // A hovered reading that the thinning dropped is put back on its line: the walk reads it there.
    const QRectF plot = lane.plotRect();
    // The size before any hover, against which a reading put back shows as one more.
    const std::size_t thinned = lane.drawing().segments.front().points.size();
    // Tries a point every 7 across the left half of the plot, since a hover on a reading the
    // thinning kept adds nothing. The long run holds 10,000 of the 10,600 readings, so the whole
    // left half lies within it.
    for (int x = static_cast<int>(plot.left()) + 3; x < plot.center().x(); x += 7) {
        QTest::mouseMove(&lane, QPoint(x, static_cast<int>(plot.center().y())));
        if (lane.drawnSegments().front().points.size() > thinned) {
            break;
        }
    }
    ASSERT_EQ(lane.drawnSegments().front().points.size(), thinned + 1) << "no hover fell on a dropped reading";
    const std::vector<QString> withHover = numberMarkNames(lane);
    ASSERT_EQ(withHover.size(), drawn.size() + 1);
    EXPECT_EQ(walkOf(chart, static_cast<int>(withHover.size())), withHover);
}

TEST(ChartMarksWalkTest, aTextLanesWalkReadsEveryBarInTimeOrderWhereItIsDrawn)
{
    auto series = std::make_shared<ChartSeries>();
    series->snapshotID = Uuid::random();
    series->title = "Stock";
    series->hasTextLane = true;
    // Far more bars than the lane has pixels across: at 700 points each is less than 0.35 wide,
    // and each must still be a mark of its own.
    constexpr int bars = 2000;
    for (int i = 0; i < bars; ++i) {
        series->textIntervals.push_back(
            intervalOf(i + 1, i * 1000LL, (i + 1) * 1000LL, i % 7 == 0 ? "" : "state " + std::to_string(i)));
    }
    series->window = {0, bars * 1000LL};
    ChartTextChart lane(series);
    lane.resize(700, lane.sizeHint().height());
    lane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lane));
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(&lane);
    ASSERT_NE(chart, nullptr);

    std::vector<QString> expected;
    for (const ChartTextInterval& interval : series->textIntervals) {
        expected.push_back(interval.text.empty() ? QStringLiteral("Empty text")
                                                 : QString::fromStdString(interval.text));
    }
    EXPECT_EQ(walkOf(chart, bars), expected);
    const int first = chart->childCount() - bars;
    // The first bar, one near the middle and the last, so that an offset growing along the lane
    // would show.
    for (const int bar : {0, 999, bars - 1}) {
        SCOPED_TRACE(bar);
        const QRectF block = lane.blocks()[static_cast<std::size_t>(bar)].rect;
        const QPoint centre = lane.mapFromGlobal(chart->child(first + bar)->rect().center());
        // An accessible rectangle is given in whole screen pixels while the block's is fractional,
        // so the centres may differ by up to a point.
        EXPECT_NEAR(centre.x(), block.center().x(), 1);
    }
}

} // namespace
} // namespace tavlen::ui
