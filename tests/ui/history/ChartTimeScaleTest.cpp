/*
 * Checks the arithmetic that ties a chart's time window to its plot: mapping between instants and
 * x, choosing ticks, placing their labels and drawing grid lines. The first three tests run tables
 * of hand-computed rows, with a trace naming the row that fails. The last renders each line twice,
 * once in a single call and once through drawChartGridLine, and compares the images pixel by
 * pixel. Expected ticks are wall-clock times in New York, so they match only while the process
 * runs in that zone.
 */
#include "ChartTimeScale.h"

#include "ChartAxisPainter.h"

#include <QDateTime>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPalette>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace tavlen::ui {
namespace {

// Milliseconds of a wall-clock time in New York, the zone widget tests pin.
std::int64_t newYork(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    // The zone is explicit here, so the offset follows the date: on March 8, 2024 New York is five
    // hours behind UTC, on March 12 four.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone("America/New_York"))
        .toMSecsSinceEpoch();
}

TEST(ChartTimeScaleTest, positionsAndTimesMapTheWindowOntoThePlot)
{
    // The window's 1000 ms cover 500 points, so x = 64 + (time - 1000) / 2. For 1500 that gives 64
    // + 250 = 314, and for 0 it gives 64 - 500 = -436, because neither direction clamps.
    const ChartTimeScale scale{{1000, 2000}, 64, 500};

    struct Row
    {
        const char* name;
        std::int64_t time;
        double x;
    };

    const Row rows[] = {{"start on the left edge", 1000, 64},
                        {"end on the right edge", 2000, 564},
                        {"middle", 1500, 314},
                        {"before the window, unclamped", 0, -436},
                        {"after the window, unclamped", 3000, 1064}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(*scale.position(row.time), row.x);
        EXPECT_EQ(*scale.time(row.x), row.time);
    }
    // 64.3 lies 0.6 ms after the start and 63.9 lies 0.2 ms before it, at 999.8. Both go down, so
    // rounding must not pull the second one back to 1000.
    EXPECT_EQ(*scale.time(64.3), 1000); // rounded down
    EXPECT_EQ(*scale.time(63.9), 999);

    // A window without length or a plot without width would mean dividing by zero, so the answer
    // is an empty result that callers must test before dereferencing.
    EXPECT_FALSE((ChartTimeScale{{1000, 1000}, 0, 500}.position(1000)));
    EXPECT_FALSE((ChartTimeScale{{1000, 2000}, 0, 0}.time(10)));
}

TEST(ChartTimeScaleTest, ticksAreAboutFiveRoundInstantsOfTheUsersZone)
{
    struct Row
    {
        const char* name;
        ChartWindow window;
        std::vector<ChartTimeTick> ticks;
    };

    // An odd start, off every round hour, minute and five seconds, so the first tick has to be
    // searched for after the window's start.
    const std::int64_t morning = newYork(2024, 3, 5, 9, 17, 23);
    // Ticks step by the calendar, not by a fixed number of milliseconds. March 10, 2024 has only
    // 23 hours in New York, so the midnights of March 10 and 12 are 47 hours apart, and a 48-hour
    // step would land on 1:00 AM. In the twelve-second row a step of five seconds gives :05 and
    // :10.
    const std::vector<Row> rows{
        {"six hours: every hour would be six, so every two",
         {morning, morning + 6 * 3'600'000},
         {{newYork(2024, 3, 5, 10), "10:00\u202fAM"},
          {newYork(2024, 3, 5, 12), "12:00\u202fPM"},
          {newYork(2024, 3, 5, 14), "2:00\u202fPM"}}},
        {"a day: every six hours at local midnight and noon",
         {morning, morning + 86'400'000},
         {{newYork(2024, 3, 5, 12), "12:00\u202fPM"},
          {newYork(2024, 3, 5, 18), "6:00\u202fPM"},
          {newYork(2024, 3, 6, 0), "12:00\u202fAM"},
          {newYork(2024, 3, 6, 6), "6:00\u202fAM"}}},
        {"a week across the change to daylight saving time: every other local midnight",
         {newYork(2024, 3, 8, 13), newYork(2024, 3, 15, 13)},
         {{newYork(2024, 3, 10), "Mar 10"}, {newYork(2024, 3, 12), "Mar 12"}, {newYork(2024, 3, 14), "Mar 14"}}},
        {"a year: quarters with their year",
         {newYork(2023, 5, 20), newYork(2024, 5, 19)},
         {{newYork(2023, 7, 1), "Jul 2023"},
          {newYork(2023, 10, 1), "Oct 2023"},
          {newYork(2024, 1, 1), "Jan 2024"},
          {newYork(2024, 4, 1), "Apr 2024"}}},
        {"twelve seconds: seconds",
         {newYork(2024, 1, 1, 8, 0, 1), newYork(2024, 1, 1, 8, 0, 13)},
         {{newYork(2024, 1, 1, 8, 0, 5), "8:00:05\u202fAM"}, {newYork(2024, 1, 1, 8, 0, 10), "8:00:10\u202fAM"}}},
        {"an empty window", {morning, morning}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Compares the whole lists, so a missing, extra or misordered tick fails as well as a
        // wrong instant or label.
        EXPECT_EQ(chartTimeTicks(row.window), row.ticks);
    }
}

TEST(ChartTimeScaleTest, aTimeLabelStaysInsideThePlot)
{
    // A plot from x 64 to 564, labels 40 points wide.
    const QRectF plot(64, 0, 500, 100);

    struct Row
    {
        const char* name;
        double tickX;
        double left;
    };

    // The left edge is tickX - 20, held between 64 and 564 - 40 = 524. A tick at 550 would start
    // its label at 530 and gets 524; one at 70 would start it at 50 and gets 64.
    const Row rows[] = {{"centred under a tick inside", 300, 280},
                        {"a tick at the window's end: the label ends there", 564, 524},
                        {"a tick near the end", 550, 524},
                        {"a tick at the window's start: the label starts there", 64, 64},
                        {"a tick near the start", 70, 64}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(chartTimeLabelLeft(row.tickX, 40, plot), row.left);
    }
    // Here the right limit, 564 - 600 = -36, falls below the left one, so the two bounds cross and
    // the left edge has to win.
    EXPECT_DOUBLE_EQ(chartTimeLabelLeft(300, 600, plot), 64); // wider than the plot: from its left edge
}

TEST(ChartTimeScaleTest, aGridLineDrawnBandByBandIsTheDashedLineOfOneCall)
{
    const QPalette palette;
    // Both renderings share image, pen and antialiasing, so the way the line is drawn is the only
    // difference between them.
    const auto drawn = [&](double ratio, const QLineF& line, bool byBands) {
        // The image is sized in device pixels while the lines stay in logical points: at a ratio
        // of 1.5 it is 360 pixels wide for the same 240 points.
        QImage image(QSize(240, 240) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        setChartGridPen(painter, palette);
        if (byBands) {
            drawChartGridLine(painter, line.p1(), line.p2());
        } else {
            painter.drawLine(line);
        }
        return image;
    };
    for (const double ratio : {1.0, 1.5, 2.0}) {
        // Vertical and horizontal lines, with fractional positions and ends among them, so that
        // edges fall inside pixels and are blended.
        for (const QLineF& line : {QLineF(20.25, 10, 20.25, 217.3),
                                   QLineF(31, 4.5, 31, 200),
                                   QLineF(3.7, 50.5, 231, 50.5),
                                   QLineF(10, 120.25, 122, 120.25)}) {
            SCOPED_TRACE(testing::Message()
                         << ratio << " " << line.x1() << "," << line.y1() << " to " << line.x2() << "," << line.y2());
            const QImage whole = drawn(ratio, line, false);
            const QImage bands = drawn(ratio, line, true);
            int inked = 0;
            int differing = 0;
            int largest = 0;
            for (int y = 0; y < whole.height(); ++y) {
                for (int x = 0; x < whole.width(); ++x) {
                    const QRgb a = whole.pixel(x, y);
                    const QRgb b = bands.pixel(x, y);
                    inked += a != qRgb(255, 255, 255) ? 1 : 0;
                    // Qt's clipped spans may round a blended channel one step apart; a pixel drawn twice or
                    // missed by the bands is many steps off.
                    const int difference = std::max({std::abs(qRed(a) - qRed(b)),
                                                     std::abs(qGreen(a) - qGreen(b)),
                                                     std::abs(qBlue(a) - qBlue(b)),
                                                     std::abs(qAlpha(a) - qAlpha(b))});
                    differing += difference > 1 ? 1 : 0;
                    largest = std::max(largest, difference);
                }
            }
            // Without this, two blank images would count as equal.
            EXPECT_GT(inked, 0);
            EXPECT_EQ(differing, 0) << "largest difference " << largest;
        }
    }
}

} // namespace
} // namespace tavlen::ui
