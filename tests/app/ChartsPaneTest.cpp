#include "AppRig.h"
#include "BoundedWait.h"
#include "ChartPanel.h"
#include "MainWindow.h"
#include "MonitorWithReadings.h"
#include "MonitorWorkspace.h"
#include "OffscreenScreenRun.h"
#include "TavlenScenes.h"
#include "WhollyShown.h"

#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace tavlen::test {
namespace {

// The main window at 100, 125 and 150 % desktop fonts on the shortest free area of a 1366×768 screen with panels
// (1366×685): the Charts tab of a monitor with readings, scrolled to its chart, shows the chart's panel whole.
class ChartsPaneTest : public ::testing::TestWithParam<int>
{};

TEST_P(ChartsPaneTest, TheChartsTabShowsAWholeChartOnAShortLaptopScreen)
{
    if (!isOffscreenScreenRun()) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        runOnOffscreenScreen(
            {1366, 685}, GetParam(), QString::fromStdString(std::string(test->test_suite_name()) + "." + test->name()));
        return;
    }
    AppRig rig;
    const Uuid monitorID = storeMonitorWithReadings(rig.workspaceFile());
    TavlenScenes scenes(rig.app());
    rig.delegate().applicationDidFinishLaunching(true);
    rig.delegate().applicationShouldHandleReopen();
    MonitorWorkspace& workspace = rig.app().workspace();
    ASSERT_TRUE(waitUntil([&] { return workspace.loadState().isReady(); }));
    workspace.select(monitorID);
    ui::MainWindow* window = scenes.mainWindow();
    ASSERT_NE(window, nullptr);
    QTabWidget* tabs = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        tabs = window->findChild<QTabWidget*>(QStringLiteral("monitor-detail-tabs"));
        return tabs && tabs->isVisible() && tabs->count() >= 3;
    })) << "no monitor detail with its tabs";
    for (int index = 0; index < tabs->count(); ++index) {
        if (tabs->tabText(index) == QStringLiteral("Charts")) {
            tabs->setCurrentIndex(index);
        }
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect area = window->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window->frameGeometry()));
    ui::ChartPanel* panel = nullptr;
    QScrollArea* scroll = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        panel = tabs->currentWidget()->findChild<ui::ChartPanel*>();
        scroll = tabs->currentWidget()->findChild<QScrollArea*>(QStringLiteral("chart-scroll"));
        return panel && scroll && panel->isVisible() && panel->numberChart();
    })) << "no chart";
    EXPECT_TRUE(waitUntil([&] {
        scroll->ensureWidgetVisible(panel, 0, 0);
        return isWhollyShown(panel);
    })) << "the chart at "
        << panel->mapTo(window, QPoint(0, 0)).y() << "+" << panel->height() << ", its view at "
        << scroll->viewport()->mapTo(window, QPoint(0, 0)).y() << "+" << scroll->viewport()->height() << " in a window "
        << window->height() << " tall";
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         ChartsPaneTest,
                         ::testing::Values(96, 120, 144),
                         [](const ::testing::TestParamInfo<int>& row) { return "Dpi" + std::to_string(row.param); });

} // namespace
} // namespace tavlen::test
