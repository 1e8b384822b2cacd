#include "ChartIssueStrip.h"
#include "ChartPanel.h"
#include "ChartUiTestValues.h"
#include "DeviceScaleRun.h"
#include "PixelContrast.h"
#include "WidgetTestEnvironment.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

using tavlen::test::WidgetTestAppearance;

// A text field, in stock over the whole window.
ChartSeries inStockSeries()
{
    ChartSeries series = test::stockWindowSeries();
    series.hasTextLane = true;
    series.textIntervals = std::vector<ChartTextInterval>{test::intervalOf(1, 0, 100'000, "In stock", true)};
    return series;
}

class ChartPanelContrastTest : public ::testing::TestWithParam<WidgetTestAppearance>
{
protected:
    void SetUp() override { tavlen::test::switchWidgetTestAppearance(GetParam()); }

    void TearDown() override { tavlen::test::switchWidgetTestAppearance(WidgetTestAppearance::light); }
};

// The badge of a field the workflow dropped is secondary text on a faint capsule of the text colour: it reads there
// (4.5:1), as the title beside it does on the card.
TEST_P(ChartPanelContrastTest, theNoLongerTrackedBadgeReadsOnItsCapsule)
{
    ChartSeries series = inStockSeries();
    series.field.isNoLongerTracked = true;
    ChartPanel panel(std::make_shared<const ChartSeries>(series));
    panel.resize(600, panel.sizeHint().height());
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QImage pixels = panel.grab().toImage();
    for (const char* name : {"chart-title", "chart-no-longer-tracked"}) {
        SCOPED_TRACE(name);
        auto* label = panel.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_TRUE(label && label->isVisible());
        // Inside the capsule's rounded ends, where its fill is what lies behind the text.
        const QRect area = QRect(label->mapTo(&panel, QPoint(0, 0)), label->size()).adjusted(4, 1, -4, -1);
        EXPECT_GE(tavlen::test::inkContrast(pixels, area), 4.5)
            << "on " << tavlen::test::backgroundIn(pixels, area).name().toStdString();
    }
}

// The chevron that opens the missing-readings track is a control's symbol: it stands out from the card by 3:1 in
// either state, as thin as its stroke is drawn.
TEST_P(ChartPanelContrastTest, theMissingReadingsChevronStandsOutFromTheCard)
{
    ChartSeries series = inStockSeries();
    series.issues = {ChartIssue{Uuid::random(), 60'000, "The page did not load."}};
    ChartPanel panel(std::make_shared<const ChartSeries>(series));
    panel.resize(600, panel.sizeHint().height());
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    if (tavlen::test::isDeviceScaleRun()) {
        ASSERT_DOUBLE_EQ(panel.devicePixelRatioF(), tavlen::test::expectedDeviceScale());
    }
    ASSERT_NE(panel.issueStrip(), nullptr);
    QAbstractButton* summary = panel.issueStrip()->summaryButton();
    for (const bool expanded : {false, true}) {
        SCOPED_TRACE(expanded ? "expanded" : "collapsed");
        ASSERT_EQ(panel.issueStrip()->isExpanded(), expanded);
        const QPixmap grabbed = panel.grab();
        const QImage pixels = grabbed.toImage();
        // The chevron leads the button, before the orange symbol.
        const QRect logical(summary->mapTo(&panel, QPoint(0, 0)), QSize(14, summary->height()));
        const qreal scale = grabbed.devicePixelRatio();
        const QRect area(QPoint(qRound(logical.x() * scale), qRound(logical.y() * scale)), logical.size() * scale);
        EXPECT_GE(tavlen::test::inkContrast(pixels, area), 3.0)
            << "on " << tavlen::test::backgroundIn(pixels, area).name().toStdString() << " at scale " << scale;
        QTest::mouseClick(summary, Qt::LeftButton);
    }
}

TEST(ChartPanelContrastDeviceScaleTest, theMissingReadingsChevronStandsOutAtDeviceScaleTwo)
{
    if (tavlen::test::isDeviceScaleRun()) {
        GTEST_SKIP() << "runs only from the parent run";
    }
    tavlen::test::runAtDeviceScaleTwo(
        QStringLiteral("Appearances/ChartPanelContrastTest.theMissingReadingsChevronStandsOutFromTheCard/*"));
}

INSTANTIATE_TEST_SUITE_P(Appearances,
                         ChartPanelContrastTest,
                         ::testing::Values(WidgetTestAppearance::light, WidgetTestAppearance::dark),
                         [](const auto& param) { return tavlen::test::appearanceName(param.param); });

} // namespace
} // namespace tavlen::ui
