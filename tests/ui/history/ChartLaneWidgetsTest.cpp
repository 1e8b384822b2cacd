// The text lane, its tooltip and the panel around the lanes, on the offscreen platform.
#include "BoundedWait.h"
#include "ChartIssueStrip.h"
#include "ChartNumberChart.h"
#include "ChartPanel.h"
#include "ChartTextChart.h"
#include "ChartTextTooltip.h"
#include "ChartUiTestValues.h"
#include "Formatting.h"
#include "InkBaseline.h"

#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace tavlen::ui {
namespace {

using test::intervalOf;
using test::numberAt;

// Stock over [0, 100 s): "In stock" for 40 s, then an empty text for 30 s, then "Sold out", not yet ended.
ChartSeries stockSeries()
{
    ChartSeries series;
    series.snapshotID = Uuid::random();
    series.field.id = Uuid::random();
    series.field.name = "Stock";
    series.title = "Stock";
    series.window = {0, 100'000};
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
