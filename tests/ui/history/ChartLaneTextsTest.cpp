// Where a lane says it writes its texts is where they are painted, on the offscreen platform.
#include "BoundedWait.h"
#include "ChartNumberChart.h"
#include "ChartTextChart.h"
#include "ChartUiTestValues.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace tavlen::ui {
namespace {

using test::intervalOf;

// The pixels of the area that stand far from the colour at the reference point: the ink of a text written there.
std::vector<QPoint> inkIn(const QImage& image, const QRect& area, QPoint reference)
{
    const QColor background = image.pixelColor(reference);
    std::vector<QPoint> ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green()) +
                    std::abs(pixel.blue() - background.blue()) >
                150) {
                ink.push_back({x, y});
            }
        }
    }
    return ink;
}

// Each text a lane says it writes: its ink, read where nothing else is painted (the plot, inside the bar's rounded
// edges), lies in the line given for it, less antialiasing and the glyphs' overhang.
TEST(ChartLaneTextsTest, eachTextIsPaintedInTheLineTheLaneGivesForIt)
{
    struct Row
    {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        // The line, the area its ink is read in and a point of the background there, from the lane once shown.
        std::function<QRectF(QWidget&)> line;
        std::function<QRect(QWidget&)> area;
    };

    const auto textLane = [](std::vector<ChartTextInterval> intervals) {
        ChartSeries series = test::stockWindowSeries();
        series.hasTextLane = true;
        series.textIntervals = std::move(intervals);
        return std::make_unique<ChartTextChart>(std::make_shared<const ChartSeries>(std::move(series)));
    };
    const auto plotOf = [](QWidget& lane) {
        if (auto* texts = qobject_cast<ChartTextChart*>(&lane)) {
            return texts->plotRect().toAlignedRect();
        }
        return qobject_cast<ChartNumberChart*>(&lane)->plotRect().toAlignedRect();
    };
    const Row rows[] = {
        {"a bar's label",
         [&] { return textLane({intervalOf(1, 0, 100'000, "In stock")}); },
         [](QWidget& lane) { return qobject_cast<ChartTextChart*>(&lane)->labels().at(0).line; },
         [](QWidget& lane) {
             return qobject_cast<ChartTextChart*>(&lane)->labels().at(0).bar.toAlignedRect().adjusted(3, 2, -3, -2);
         }},
        {"a label cut to its bar",
         [&] {
             return textLane({intervalOf(1, 0, 10'000, "Sold out until the next roast"),
                              intervalOf(2, 10'000, 100'000, "In stock")});
         },
         [](QWidget& lane) { return qobject_cast<ChartTextChart*>(&lane)->labels().at(0).line; },
         [](QWidget& lane) {
             return qobject_cast<ChartTextChart*>(&lane)->labels().at(0).bar.toAlignedRect().adjusted(3, 2, -3, -2);
         }},
        {"the text lane's sentence of no texts",
         [&] { return textLane({}); },
         [](QWidget& lane) { return *qobject_cast<ChartTextChart*>(&lane)->noTextsLine(); },
         plotOf},
        {"the number lane's sentence of no numbers",
         [] {
             ChartSeries series = test::stockWindowSeries();
             series.hasNumberLane = true;
             return std::make_unique<ChartNumberChart>(std::make_shared<const ChartSeries>(std::move(series)));
         },
         [](QWidget& lane) { return *qobject_cast<ChartNumberChart*>(&lane)->noNumbersLine(); },
         plotOf},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<QWidget> lane = row.make();
        lane->resize(700, lane->sizeHint().height());
        lane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(lane.get()));
        if (auto* texts = qobject_cast<ChartTextChart*>(lane.get())) {
            ASSERT_TRUE(tavlen::test::waitUntil([&] { return texts->hasCurrentBars(); }));
        }
        const QImage image = lane->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), lane->size()) << "one image pixel a point";
        const QRectF line = row.line(*lane);
        const QRect area = row.area(*lane);
        // Left of the line inside the area nothing is written.
        const std::vector<QPoint> ink = inkIn(image, area, QPoint(area.left(), static_cast<int>(line.center().y())));
        ASSERT_FALSE(ink.empty()) << "nothing written in " << area.x() << "," << area.y();
        QRect inked;
        for (const QPoint& pixel : ink) {
            inked |= QRect(pixel, QSize(1, 1));
        }
        // Its ink starts and ends where the line does, give or take antialiasing and the glyphs' bearings.
        EXPECT_TRUE(line.toAlignedRect().adjusted(-2, -2, 2, 2).contains(inked))
            << "ink at " << inked.x() << "," << inked.y() << " " << inked.width() << "x" << inked.height()
            << ", the line at " << line.x() << "," << line.y() << " " << line.width() << "x" << line.height();
        EXPECT_LE(std::abs(inked.left() - line.left()), 2)
            << "ink from " << inked.left() << ", the line from " << line.left();
        EXPECT_LE(std::abs(inked.right() + 1 - line.right()), 2)
            << "ink to " << inked.right() + 1 << ", the line to " << line.right();
    }
}

} // namespace
} // namespace tavlen::ui
