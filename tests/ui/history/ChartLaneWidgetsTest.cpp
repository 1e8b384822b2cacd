// The text lane, its tooltip and the panel around the lanes, on the offscreen platform.
#include "BoundedWait.h"
#include "ChartIssueStrip.h"
#include "ChartNumberChart.h"
#include "ChartPanel.h"
#include "ChartTextChart.h"
#include "ChartTextHoverView.h"
#include "ChartTextTooltip.h"
#include "ChartUiTestValues.h"
#include "Formatting.h"
#include "InkBaseline.h"
#include "KitColors.h"
#include "PixelDifference.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace tavlen::ui {
namespace {

using test::intervalOf;
using test::numberAt;

// Stock over [0, 100 s): "In stock" for 40 s, then an empty text for 30 s, then "Sold out", not yet ended.
ChartSeries stockSeries()
{
    ChartSeries series = test::stockWindowSeries();
    series.hasTextLane = true;
    series.textIntervals = std::vector<ChartTextInterval>{intervalOf(1, 0, 40'000, "In stock"),
                                                          intervalOf(2, 40'000, 70'000, ""),
                                                          intervalOf(3, 70'000, 100'000, "Sold out", true)};
    return series;
}

TEST(ChartTextChartTest, accessibilityToolsReadEachBarsTextAndTimes)
{
    const ChartSeries series = stockSeries();
    ChartTextChart lane(std::make_shared<const ChartSeries>(series));
    lane.resize(700, lane.sizeHint().height());
    lane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lane));

    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(&lane);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->text(QAccessible::Name),
              QStringLiteral("Stock, text states over time. Hover for interval times and text."));
    const int labels = chart->childCount() - 3;
    ASSERT_GE(labels, 0);

    struct Row
    {
        const char* name;
        int bar;
        QString label;
        QString value;
    };

    const Row rows[] = {
        {"an observed interval: its start, end and duration",
         0,
         QStringLiteral("In stock"),
         QStringLiteral("From ") + formatMoment(0) + QStringLiteral(" to ") + formatMoment(40'000) +
             QStringLiteral(". Duration: ") + QString::fromStdString(*series.textIntervals[0].durationText()) +
             QStringLiteral(".")},
        {"an empty text", 1, QStringLiteral("Empty text"), {}},
        {"an open-ended interval",
         2,
         QStringLiteral("Sold out"),
         QStringLiteral("From ") + formatMoment(70'000) + QStringLiteral(". End not yet observed.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QAccessibleInterface* bar = chart->child(labels + row.bar);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->text(QAccessible::Name), row.label);
        if (!row.value.isEmpty()) {
            EXPECT_EQ(bar->text(QAccessible::Value), row.value);
        }
        EXPECT_EQ(chart->indexOfChild(bar), labels + row.bar);
        const QPoint centre = lane.mapFromGlobal(bar->rect().center());
        EXPECT_TRUE(lane.blocks()[static_cast<std::size_t>(row.bar)].rect.contains(centre));
    }
    EXPECT_EQ(chart->child(chart->childCount()), nullptr);
}

// The bars are laid out for the lane's last size: at once for a lane on screen, so the pointer finds the bar under
// it before the next paint, and when asked for by one sized again before it was ever painted.
TEST(ChartTextChartTest, barsFollowTheLanesSize)
{
    const auto series = std::make_shared<const ChartSeries>(stockSeries());
    const auto lastBarsRight = [](ChartTextChart& lane) { return lane.blocks().back().rect.right(); };

    // Shown, it is sized at once; painted only once events are processed.
    ChartTextChart unpainted(series);
    unpainted.resize(700, unpainted.sizeHint().height());
    unpainted.show();
    unpainted.resize(400, unpainted.sizeHint().height());
    ASSERT_EQ(unpainted.blocks().size(), series->textIntervals.size());
    EXPECT_DOUBLE_EQ(lastBarsRight(unpainted), unpainted.plotRect().right());
    unpainted.hide();

    ChartTextChart lane(series);
    lane.resize(700, lane.sizeHint().height());
    lane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lane));
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return lane.hasCurrentBars(); }));
    lane.resize(400, lane.sizeHint().height());
    const QRectF soldOut = lane.blocks()[2].rect;
    EXPECT_DOUBLE_EQ(soldOut.right(), lane.plotRect().right());
    QTest::mouseMove(lane.hoverView(), soldOut.center().toPoint());
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return lane.hoverID().has_value(); }));
    EXPECT_EQ(*lane.hoverID(), series->textIntervals[2].id);
    // Off the lane again, so no lane shown later opens under the pointer.
    QTest::mouseMove(lane.hoverView(), QPoint(lane.width() + 100, lane.height() + 100));
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return !lane.hoverID().has_value(); }));
}

// Bars narrower than a pixel stacked in one, touching bars 7 points wide with gaps between them, and a last one
// fading out: the lane's bars, drawn into an image off the main thread, look as when drawn straight onto the lane.
TEST(ChartTextChartTest, barsDrawnOffTheMainThreadLookAsDrawnInPlace)
{
    ChartSeries series = stockSeries();
    series.textIntervals.clear();
    const auto add = [&](std::int64_t start, std::int64_t end, bool open) {
        const int n = static_cast<int>(series.textIntervals.size()) + 1;
        series.textIntervals.push_back(intervalOf(n, start, end, n % 2 == 0 ? "In stock" : "Sold out", open));
    };
    for (std::int64_t start = 0; start < 50'000; start += 10) {
        add(start, start + 10, false);
    }
    for (std::int64_t start = 50'000; start < 100'000; start += 1'100) {
        add(start, start + 1'100, start + 1'100 >= 100'000);
    }
    const auto shared = std::make_shared<const ChartSeries>(series);
    ChartTextChart lane(shared);
    lane.resize(700, lane.sizeHint().height());
    lane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lane));
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return lane.hasCurrentBars(); }));
    const QImage drawn = lane.grab().toImage().convertToFormat(QImage::Format_ARGB32);

    // A lane never shown draws no bars of its own: they are drawn onto it here.
    ChartTextChart unshown(shared);
    unshown.resize(lane.size());
    QImage inPlace = unshown.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(unshown.blocks().size(), series.textIntervals.size());
    const QImage withoutBars = inPlace.convertToFormat(QImage::Format_ARGB32);
    {
        QPainter painter(&inPlace);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(unshown.plotRect());
        paintChartTextBars(painter,
                           unshown.plotRect(),
                           unshown.blocks(),
                           std::nullopt,
                           accentColor(lane.palette()),
                           lane.palette().color(QPalette::Window));
    }
    const QImage expected = inPlace.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(drawn.size(), expected.size());
    EXPECT_NE(expected, withoutBars);
    // The image is blended onto the lane once more than bars drawn in place, so a channel may round a step or two
    // apart; where tens of faint bars stack in one pixel those steps add up to a few.
    const int middle = static_cast<int>(unshown.plotRect().center().x());
    using tavlen::test::largestChannelDifference;
    EXPECT_LE(largestChannelDifference(drawn, expected, QRect(0, 0, middle, drawn.height())), 6);
    EXPECT_LE(largestChannelDifference(drawn, expected, QRect(middle, 0, drawn.width() - middle, drawn.height())), 2);
}

TEST(ChartTextTooltipTest, aRunWithoutBreaksWrapsInsideTheTooltip)
{
    // A token of 120 characters with no break opportunity.
    const std::string run = "https://example.com/" + std::string(100, 'x');
    const ChartTextTooltip tooltip(intervalOf(1, 0, 1000, run), {0, 1000});
    auto* text = tooltip.findChild<QTextEdit*>(QStringLiteral("chart-text-content"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(), QString::fromStdString(run));
    EXPECT_LE(text->width(), 296);
    EXPECT_LE(text->document()->idealWidth(), text->width()); // no line runs past the edge
    EXPECT_GE(text->height(), text->document()->size().height());
    EXPECT_GE(text->document()->size().height(), 2 * QFontMetrics(text->font()).lineSpacing() - 1);
    EXPECT_LT(tooltip.sizeHint().height(), 240);

    // So long that the tooltip scrolls: the lines stay clear of the scroll bar.
    const ChartTextTooltip tall(intervalOf(2, 0, 1000, std::string(1500, 'y')), {0, 1000});
    EXPECT_EQ(tall.sizeHint(), QSize(320, 240));
    auto* scroll = tall.findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    auto* tallText = tall.findChild<QTextEdit*>(QStringLiteral("chart-text-content"));
    EXPECT_LE(tallText->width() + scroll->verticalScrollBar()->sizeHint().width(), 296);
    EXPECT_LE(tallText->document()->idealWidth(), tallText->width());
}

// A field with numbers, texts and one check without a reading, as a load gives it.
ChartSeries priceAndStock()
{
    ChartSeries series = stockSeries();
    series.title = "Price";
    series.hasNumberLane = true;
    series.numbers = ChartNumbers({numberAt(1, 10'000, 10), numberAt(2, 50'000, 20), numberAt(3, 90'000, 15)});
    series.numericSegments = {{0, series.numbers, false}};
    series.numericDomain = {0, 30};
    series.numericTicks = {0, 10, 20, 30};
    series.issues = {ChartIssue{Uuid::random(), 60'000, "Execution cancelled."}};
    return series;
}

class ChartPanelTest : public testing::Test
{
protected:
    ChartPanel& show(const ChartSeries& series)
    {
        m_panel = std::make_unique<ChartPanel>(std::make_shared<const ChartSeries>(series));
        m_panel->resize(800, m_panel->sizeHint().height());
        m_panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_panel.get()));
        return *m_panel;
    }

    std::unique_ptr<ChartPanel> m_panel;
};

TEST_F(ChartPanelTest, aNewSnapshotBuildsTheLanesAfreshAndKeepsTheStrip)
{
    const ChartSeries first = priceAndStock();
    ChartPanel& panel = show(first);
    ChartIssueStrip* strip = panel.issueStrip();
    ASSERT_TRUE(strip && panel.numberChart() && panel.textChart());
    QTest::mouseClick(strip->summaryButton(), Qt::LeftButton);
    ASSERT_TRUE(strip->isExpanded());
    QPointer<ChartNumberChart> numbers = panel.numberChart();
    QPointer<ChartTextChart> texts = panel.textChart();
    const QRectF plot = numbers->plotRect();
    QTest::mouseMove(numbers, plot.center().toPoint());
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return numbers->hover().has_value(); }));

    // The same data again changes nothing.
    panel.setSeries(std::make_shared<const ChartSeries>(first));
    EXPECT_EQ(panel.numberChart(), numbers.data());
    EXPECT_TRUE(numbers->hover().has_value());

    // A new load: new lanes without a hovered reading; the strip stays, still expanded.
    ChartSeries second = first;
    second.snapshotID = Uuid::random();
    second.numbers = ChartNumbers({numberAt(1, 10'000, 10), numberAt(2, 50'000, 25)});
    second.numericSegments = {{0, second.numbers, false}};
    panel.setSeries(std::make_shared<const ChartSeries>(second));
    EXPECT_TRUE(numbers.isNull());
    EXPECT_TRUE(texts.isNull());
    ASSERT_TRUE(panel.numberChart() && panel.textChart());
    EXPECT_FALSE(panel.numberChart()->hover().has_value());
    EXPECT_EQ(panel.numberChart()->series(), second);
    EXPECT_EQ(panel.issueStrip(), strip);
    EXPECT_TRUE(strip->isExpanded());

    // A load without the missing check drops the strip; one without numbers keeps only the text lane.
    ChartSeries third = second;
    third.snapshotID = Uuid::random();
    third.issues.clear();
    third.hasNumberLane = false;
    panel.setSeries(std::make_shared<const ChartSeries>(third));
    EXPECT_FALSE(panel.issueStrip());
    EXPECT_FALSE(panel.numberChart());
    EXPECT_TRUE(panel.textChart());
}

TEST_F(ChartPanelTest, theNoLongerTrackedBadgeSitsOnTheTitlesBaseline)
{
    ChartSeries series = priceAndStock();
    series.field.isNoLongerTracked = true;
    ChartPanel& panel = show(series);
    auto* title = panel.findChild<QLabel*>(QStringLiteral("chart-title"));
    auto* badge = panel.findChild<QLabel*>(QStringLiteral("chart-no-longer-tracked"));
    ASSERT_TRUE(title && badge && badge->isVisible());
    const QImage image = panel.grab().toImage();
    const std::optional<int> titleBaseline = tavlen::test::firstGlyphInkBottom(image, title, &panel);
    const std::optional<int> badgeBaseline = tavlen::test::firstGlyphInkBottom(image, badge, &panel);
    ASSERT_TRUE(titleBaseline && badgeBaseline);
    EXPECT_EQ(*badgeBaseline, *titleBaseline);
}

} // namespace
} // namespace tavlen::ui
