// Figures of the history and the charts: digits of one width in the interface's own font, the usage grid's cells
// in the size of the details around them, and the hovered value readable in both appearances.
#include "BoundedWait.h"
#include "ChartNumberChart.h"
#include "ChartTextTooltip.h"
#include "ChartUiTestValues.h"
#include "CheckDetails.h"
#include "CheckRow.h"
#include "CheckUsageGrid.h"
#include "KitColors.h"
#include "MonitorHistory.h"
#include "ScriptedSources.h"
#include "WidgetTestEnvironment.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tavlen::ui {
namespace {

using test::intervalOf;
using test::numberAt;

// Compares 1 to 9 with 0, which is enough to show that all ten advances are equal. Only then does
// a changing number keep its width.
bool digitsShareOneWidth(const QFont& font)
{
    const QFontMetricsF metrics(font);
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) != metrics.horizontalAdvance(QLatin1Char('0'))) {
            return false;
        }
    }
    return true;
}

// The application font for the test's length, restored after it.
class ApplicationFont
{
public:
    explicit ApplicationFont(const QString& family)
        : m_saved(QApplication::font())
    {
        // Starts from the saved font so that size and weight stay as they were and only the family
        // changes.
        QFont font = m_saved;
        font.setFamilies({family});
        QApplication::setFont(font);
    }

    // Runs on a failed ASSERT too, since that returns from the test body, so the font does not
    // leak into later tests.
    ~ApplicationFont() { QApplication::setFont(m_saved); }

private:
    QFont m_saved;
};

// Three readings inside a window of six seconds, joined in one segment. The domain up to 1500
// leaves room for the largest value, 1234.5.
std::shared_ptr<const ChartSeries> prices()
{
    auto series = std::make_shared<ChartSeries>();
    series->snapshotID = Uuid::random();
    series->title = "Price";
    series->window = {0, 6000};
    series->hasNumberLane = true;
    series->numbers = ChartNumbers({numberAt(1, 1000, 10), numberAt(2, 3000, 1234.5), numberAt(3, 5000, 30)});
    series->numericSegments = {{0, series->numbers, false}};
    series->numericDomain = {0, 1500};
    return series;
}

// With no entries the check still has a usage, only one without steps, which is not the same as
// having none stored.
MonitorCheck checkWithUsage(std::vector<MonitorCheckUsage::Entry> entries)
{
    MonitorCheckUsage usage;
    usage.steps = std::move(entries);
    return MonitorCheck{Uuid::random(), Uuid::random(), 1'700'000'000'000, 1'700'000'004'000, std::nullopt, 0, usage};
}

// All three requests reported, so the figures carry no "(partial)", which would widen the columns
// whose fit is measured below.
StepsModelUsage modelUsage(std::string model)
{
    StepsModelUsage usage;
    usage.model = std::move(model);
    usage.requests = 3;
    usage.reportedTokenRequests = 3;
    usage.inputTokens = 123'456;
    usage.outputTokens = 7'890;
    usage.inferenceSeconds = 12.25;
    usage.modelLoadSeconds = 3.5;
    return usage;
}

class HistoryFiguresTest : public testing::Test
{
protected:
    // Declared before the model that is built with it, so it is constructed first and destroyed
    // last.
    tavlen::test::ScriptedHistorySource m_source;
    MonitorHistory m_model{Uuid::random(), m_source};
};

TEST_F(HistoryFiguresTest, timesKeepTheInterfaceFontWhoseDigitsAlreadyShareOneWidth)
{
    // A precondition: the test is about a font that needs no replacement, and with uneven digits
    // the comparison below would ask for the wrong thing.
    ASSERT_TRUE(digitsShareOneWidth(QApplication::font()));
    const CheckRow row(checkWithUsage({}), m_model);
    const auto* time = row.findChild<QLabel*>(QStringLiteral("check-start-time"));
    ASSERT_TRUE(time);
    // QFontInfo gives the family actually used, where the QFont alone would only repeat the one
    // requested.
    EXPECT_EQ(QFontInfo(time->font()).family(), QFontInfo(QApplication::font()).family());
}

TEST_F(HistoryFiguresTest, withAFontOfUnevenDigitsTimesAndValuesStillHoldStill)
{
    // A family whose digits differ in width.
    const ApplicationFont uneven(QStringLiteral("Noto Serif CJK JP"));
    // If the family is not installed, Qt substitutes another, whose digits may well be even. The
    // checks below would then pass without proving anything, so the test stops here.
    ASSERT_FALSE(digitsShareOneWidth(QApplication::font()));

    // The widgets are created after the font has changed, so they choose their fonts with the
    // uneven family in force.
    ChartNumberChart lane(prices());
    const CheckRow row(checkWithUsage({{Uuid::random(), 2, modelUsage("gpt-4o")}}), m_model);
    const ChartTextTooltip tooltip(intervalOf(1, 0, 60'000, "In stock"), {0, 60'000});
    // The function returns a bare pointer and no parent takes the widget, so the test owns it.
    const std::unique_ptr<QWidget> issue(makeChartIssueTooltip(2000));
    const CheckDetails details(checkWithUsage({{Uuid::random(), 2, modelUsage("gpt-4o")}}));

    // The labels belong to the widgets above and the pointers are valid only as long as those
    // live. The missing check's tooltip is itself the widget whose font matters.
    const std::vector<std::pair<const char*, const QWidget*>> figures{
        {"the hovered time", lane.findChild<QLabel*>(QStringLiteral("chart-hover-time"))},
        {"the hovered value", lane.findChild<QLabel*>(QStringLiteral("chart-hover-value"))},
        {"the start time of a check", row.findChild<QLabel*>(QStringLiteral("check-start-time"))},
        {"the tooltip's start", tooltip.findChild<QLabel*>(QStringLiteral("chart-text-start"))},
        {"the tooltip's end", tooltip.findChild<QLabel*>(QStringLiteral("chart-text-end"))},
        {"the missing check's time", issue.get()},
        {"a usage total", details.findChild<QLabel*>(QStringLiteral("check-usage-total-input-tokens"))},
    };
    for (const auto& [name, widget] : figures) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(widget);
        EXPECT_TRUE(digitsShareOneWidth(widget->font()));
    }
}

TEST_F(HistoryFiguresTest, theUsageGridTakesTheDetailsSizeAndFitsTheDefaultWindow)
{
    // A model identifier that needs three lines of the 160-point column.
    const std::string longModel = "accounts/fireworks/models/llama-v3p1-405b-instruct-long-context-preview-2024";
    const MonitorCheck check =
        checkWithUsage({{Uuid::random(), 2, modelUsage(longModel)}, {Uuid::random(), 3, modelUsage("gpt-4o-mini")}});
    CheckDetails details(check);
    // What a check's details get in the 960-point main window: less the 250-point sidebar and its handle, the
    // tab's 20-point margins, the list's scroll bar and the expanded area's 48 and 20 points.
    details.resize(580, 400);
    // Sizes are read only after the window is exposed, because layouts settle when the widget is
    // shown.
    details.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&details));
    auto* grid = details.findChild<CheckUsageGrid*>();
    ASSERT_TRUE(grid);

    // The size in pixels after font matching, so that cells and details compare alike however
    // their fonts were specified.
    const int callout = QFontInfo(details.font()).pixelSize();
    EXPECT_EQ(callout, 12);
    for (const QLabel* cell : grid->widget()->findChildren<QLabel*>()) {
        if (cell->text() == QStringLiteral("OpenAI")) {
            continue; // the provider under the model is a caption
        }
        SCOPED_TRACE(cell->text().toStdString());
        EXPECT_EQ(QFontInfo(cell->font()).pixelSize(), callout);
    }

    auto* model = grid->findChild<QLabel*>(QStringLiteral("check-usage-model"));
    ASSERT_TRUE(model);
    // The label's text already contains its line break, so the split shows that the identifier was
    // cut to two lines, with an ellipsis ending the second.
    const QStringList lines = model->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << model->text().toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\u2026")));
    const QFontMetrics metrics(model->font());
    // Two lines need one line spacing plus one font height; the pixel taken off allows for
    // rounding.
    EXPECT_GE(model->height(), metrics.lineSpacing() + metrics.height() - 1); // both lines whole

    EXPECT_TRUE(tavlen::test::waitUntil([&] { return grid->widget()->width() > 0; }));
    // A maximum of 0 means there is nothing to scroll to: the whole grid fits the width.
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0)
        << "the grid needs " << grid->widget()->minimumSizeHint().width() << " of " << grid->viewport()->width();
    EXPECT_TRUE(grid->headersWrapped()); // "Input tokens" and "Output tokens" take a line a word

    // Where one line fits, the headers keep it.
    details.resize(900, 400);
    // The new size reaches the grid through its layout, possibly after events have run, so the
    // test waits for it before asking about the headers.
    ASSERT_TRUE(tavlen::test::waitUntil([&] { return grid->width() > 800; }));
    EXPECT_FALSE(grid->headersWrapped());
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
}

TEST(ChartHoverValueTest, theHoveredValueIsReadableInBothAppearances)
{
    for (const auto appearance :
         {tavlen::test::WidgetTestAppearance::light, tavlen::test::WidgetTestAppearance::dark}) {
        SCOPED_TRACE(appearance == tavlen::test::WidgetTestAppearance::dark ? "dark" : "light");
        // Switched before the lane is built, so that it takes its colours from the appearance
        // under test.
        tavlen::test::switchWidgetTestAppearance(appearance);
        ChartNumberChart lane(prices());
        const auto* value = lane.findChild<QLabel*>(QStringLiteral("chart-hover-value"));
        ASSERT_TRUE(value);
        // 4.5 to 1 is the minimum contrast WCAG level AA asks of normal-sized text.
        EXPECT_GE(contrastRatio(value->palette().color(QPalette::WindowText), lane.palette().color(QPalette::Window)),
                  4.5);
    }
    // The appearance outlives this test, so it goes back to light for those that follow.
    tavlen::test::switchWidgetTestAppearance(tavlen::test::WidgetTestAppearance::light);
}

} // namespace
} // namespace tavlen::ui
