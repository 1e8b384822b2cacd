#include "ChartPanel.h"
#include "ChartUiTestValues.h"
#include "PixelContrast.h"
#include "WidgetTestEnvironment.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

using tavlen::test::WidgetTestAppearance;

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
    ChartSeries series;
    series.snapshotID = Uuid::random();
    series.field.id = Uuid::random();
    series.field.name = "Stock";
    series.field.isNoLongerTracked = true;
    series.title = "Stock";
    series.window = {0, 100'000};
    series.hasTextLane = true;
    series.textIntervals = std::vector<ChartTextInterval>{test::intervalOf(1, 0, 100'000, "In stock", true)};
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

INSTANTIATE_TEST_SUITE_P(Appearances,
                         ChartPanelContrastTest,
                         ::testing::Values(WidgetTestAppearance::light, WidgetTestAppearance::dark),
                         [](const auto& param) { return tavlen::test::appearanceName(param.param); });

} // namespace
} // namespace tavlen::ui
