#include "AppRig.h"
#include "BoundedWait.h"
#include "ChartPanel.h"
#include "CheckRow.h"
#include "HistoryCheckList.h"
#include "MainWindow.h"
#include "MonitorWithReadings.h"
#include "MonitorWorkspace.h"
#include "OffscreenScreenRun.h"
#include "TavlenScenes.h"
#include "WhollyShown.h"

#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace tavlen::test {
namespace {

// Scrolls each scroll area that holds the widget until the whole widget is in its view (ensureWidgetVisible brings
// a field's text cursor into view, not the field).
void scrollIntoView(QWidget* widget)
{
    for (QWidget* holder = widget->parentWidget(); holder; holder = holder->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(holder); area && area->widget()->isAncestorOf(widget)) {
            const QPoint topLeft = widget->mapTo(area->widget(), QPoint(0, 0));
            const QPoint end = topLeft + QPoint(widget->width(), widget->height());
            area->ensureVisible(end.x(), end.y(), 0, 0);
            area->ensureVisible(topLeft.x(), topLeft.y(), 0, 0);
        }
    }
}

// The widget and those shown inside it that are not wholly seen, each with where it lies in the window.
std::string cutOff(const QWidget* shown)
{
    QList<const QWidget*> widgets{shown};
    for (const QWidget* inner : shown->findChildren<QWidget*>()) {
        if (inner->isVisible()) {
            widgets.push_back(inner);
        }
    }
    std::ostringstream cut;
    for (const QWidget* widget : widgets) {
        if (!isWhollyShown(widget)) {
            const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
            cut << " " << widget->metaObject()->className() << " '" << widget->objectName().toStdString() << "' at "
                << at.x() << "," << at.y() << " " << widget->width() << "x" << widget->height();
        }
    }
    return cut.str();
}

// The pane's shown scroll areas that scroll sideways, each with how far.
std::string scrollingSideways(const QWidget* pane)
{
    std::ostringstream scrolling;
    for (const QAbstractScrollArea* area : pane->findChildren<QAbstractScrollArea*>()) {
        if (area->isVisible() && area->horizontalScrollBar()->isVisible()) {
            scrolling << " " << area->metaObject()->className() << " '" << area->objectName().toStdString() << "' by "
                      << area->horizontalScrollBar()->maximum() << " of " << area->viewport()->width();
        }
    }
    return scrolling.str();
}

// The main window at 100, 125 and 150 % desktop fonts on the shortest free area of a 1366×768 screen with panels
// (1366×685), showing a monitor with readings, as Tavlen places it and narrower by as much as a desktop's window
// frame may take: the Charts tab shows its filter and, scrolled to it, its chart's panel whole, and the History tab
// its newest check, each without scrolling sideways.
class ChartsPaneTest : public ::testing::TestWithParam<int>
{};

TEST_P(ChartsPaneTest, TheChartsAndHistoryTabsShowTheirReadingsWholeWithoutScrollingSidewaysOnAShortLaptopScreen)
{
    if (!isOffscreenScreenRun()) {
        runCurrentTestOnOffscreenScreen({1366, 685}, GetParam());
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect area = window->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window->frameGeometry()));
    const int placedWidth = window->width();

    const struct
    {
        QString tab;
        // What the tab shows of the readings, once they have loaded.
        std::function<QList<QWidget*>(QWidget* pane)> shown;
    } rows[]{
        {QStringLiteral("Charts"),
         [](QWidget* pane) -> QList<QWidget*> {
             auto* panel = pane->findChild<ui::ChartPanel*>();
             if (!panel || !panel->isVisible() || !panel->numberChart()) {
                 return {};
             }
             return {pane->findChild<QLineEdit*>(QStringLiteral("chart-filter")), panel};
         }},
        {QStringLiteral("History"),
         [](QWidget* pane) -> QList<QWidget*> {
             auto* list = pane->findChild<ui::HistoryCheckList*>();
             if (!list || !list->isVisible() || list->rows().empty()) {
                 return {};
             }
             return {list->rows().front()};
         }},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.tab.toStdString());
        for (int index = 0; index < tabs->count(); ++index) {
            if (tabs->tabText(index) == row.tab) {
                tabs->setCurrentIndex(index);
            }
        }
        ASSERT_EQ(tabs->tabText(tabs->currentIndex()), row.tab);
        QWidget* pane = tabs->currentWidget();
        ASSERT_TRUE(waitUntil([&] { return !row.shown(pane).isEmpty(); })) << "no readings";
        for (int width = placedWidth; width >= placedWidth - 24; width -= 4) {
            window->resize(width, window->height());
            std::string cut;
            std::string sideways;
            const bool whole = waitUntil([&] {
                cut.clear();
                for (QWidget* shown : row.shown(pane)) {
                    scrollIntoView(shown);
                    cut += cutOff(shown);
                }
                sideways = scrollingSideways(pane);
                return cut.empty() && sideways.empty();
            });
            if (!whole) {
                ADD_FAILURE() << "in a window " << window->width() << "x" << window->height() << ", cut off:" << cut
                              << "; scrolling sideways:" << sideways;
                break;
            }
        }
        window->resize(placedWidth, window->height());
    }
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         ChartsPaneTest,
                         ::testing::Values(96, 120, 144),
                         [](const ::testing::TestParamInfo<int>& row) { return "Dpi" + std::to_string(row.param); });

} // namespace
} // namespace tavlen::test
