#include "AppRig.h"
#include "BoundedWait.h"
#include "GeometryText.h"
#include "MainWindow.h"
#include "MonitorEditorSession.h"
#include "MonitorWorkspace.h"
#include "OffscreenScreenRun.h"
#include "ShellCommands.h"
#include "TavlenScenes.h"
#include "WhollyShown.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

namespace tavlen::test {
namespace {

// The widgets from the window down to the control, each with where it lies in the window and what it asks for.
std::string chainOf(const QWidget* control)
{
    std::vector<const QWidget*> chain;
    for (const QWidget* widget = control; widget; widget = widget->parentWidget()) {
        chain.insert(chain.begin(), widget);
    }
    std::ostringstream text;
    for (const QWidget* widget : chain) {
        text << "\n  " << widget->metaObject()->className() << " '" << widget->objectName().toStdString() << "' at "
             << describe(QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size())) << " least "
             << describe(widget->minimumSizeHint()) << " hint " << describe(widget->sizeHint()) << " min "
             << describe(widget->minimumSize());
    }
    return text.str();
}

// The pane's shown scroll areas, the pane itself when it is one.
QList<QScrollArea*> scrollAreasOf(QWidget* pane)
{
    QList<QScrollArea*> areas = pane->findChildren<QScrollArea*>();
    if (auto* area = qobject_cast<QScrollArea*>(pane)) {
        areas.push_back(area);
    }
    areas.removeIf([](const QScrollArea* area) { return !area->isVisible(); });
    return areas;
}

// Every scroll bar in the pane at its end, as the user who scrolls down to the bottom leaves it.
void scrollToTheEnd(QWidget* pane)
{
    for (QScrollArea* area : scrollAreasOf(pane)) {
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    }
}

// The lowest shown widget of the pane that holds no other.
QWidget* lowestControl(QWidget* pane)
{
    QWidget* lowest = nullptr;
    int bottom = std::numeric_limits<int>::min();
    for (QWidget* widget : pane->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty() ||
            qobject_cast<QScrollBar*>(widget)) {
            continue;
        }
        const int widgetBottom = widget->mapTo(pane, QPoint(0, widget->height())).y();
        if (widgetBottom > bottom) {
            bottom = widgetBottom;
            lowest = widget;
        }
    }
    return lowest;
}

// The main window at 100, 125 and 150 % desktop fonts in the free area of a laptop's 1366×768 screen under a 40 px
// panel: at 150 %, where Qt scales windows by 1.5, that leaves 911×485, less than the window's least height. Each tab
// of a monitor, scrolled to its end, shows its scroll areas (their scroll bars' ends among them) and its last control
// wholly inside the window.
class MainWindowPanesTest : public ::testing::TestWithParam<int>
{};

TEST_P(MainWindowPanesTest, EveryTabOfAMonitorScrollsToItsLastControlOnALaptopScreen)
{
    if (!isOffscreenScreenRun()) {
        runCurrentTestOnOffscreenScreen({1366, 728}, GetParam());
        return;
    }
    AppRig rig;
    TavlenScenes scenes(rig.app());
    rig.delegate().applicationDidFinishLaunching(true);
    ASSERT_TRUE(waitUntil([&] { return scenes.commands().newMonitor().isEnabled(); }));
    scenes.commands().newMonitor().trigger();
    MonitorWorkspace& workspace = rig.app().workspace();
    ASSERT_NE(workspace.editor(), nullptr);
    workspace.editor()->setName("Prices");
    workspace.saveNewMonitor();
    ui::MainWindow* window = scenes.mainWindow();
    ASSERT_NE(window, nullptr);
    QTabWidget* tabs = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        tabs = window->findChild<QTabWidget*>(QStringLiteral("monitor-detail-tabs"));
        return tabs && tabs->isVisible() && tabs->count() >= 4 && !workspace.editor();
    })) << "no monitor detail with its tabs";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect area = window->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << describe(window->frameGeometry()) << " outside " << describe(area);

    // The control each pane ends with; the lowest one where none is named.
    const auto lastOf = [](const QString& tab, QWidget* pane) -> QWidget* {
        for (auto* control : pane->findChildren<QWidget*>()) {
            const auto* button = qobject_cast<QAbstractButton*>(control);
            const auto* label = qobject_cast<QLabel*>(control);
            if (control->isVisible() &&
                ((tab == QStringLiteral("Steps") && button && button->text() == QStringLiteral("Add step")) ||
                 (tab == QStringLiteral("Schedule") && label &&
                  label->text().startsWith(QStringLiteral("Save changes to apply"))))) {
                return control;
            }
        }
        return tab == QStringLiteral("Steps") || tab == QStringLiteral("Schedule") ? nullptr : lowestControl(pane);
    };
    for (int index = 0; index < tabs->count(); ++index) {
        const QString tab = tabs->tabText(index);
        SCOPED_TRACE(tab.toStdString());
        tabs->setCurrentIndex(index);
        QWidget* pane = tabs->widget(index);
        QWidget* last = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (last = lastOf(tab, pane)) != nullptr; })) << "no last control";
        const QWidget* cut = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            scrollToTheEnd(pane);
            cut = nullptr;
            for (const QWidget* shown : scrollAreasOf(pane)) {
                if (!isWhollyShown(shown)) {
                    cut = shown;
                }
            }
            for (const QWidget* shown : {last, lowestControl(pane)}) {
                if (shown && !isWhollyShown(shown)) {
                    cut = shown;
                }
            }
            return !cut;
        })) << "in the window "
            << describe(window->geometry()) << " (least " << describe(window->minimumSize())
            << "), cut off:" << (cut ? chainOf(cut) : std::string());
    }
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         MainWindowPanesTest,
                         ::testing::Values(96, 120, 144),
                         [](const ::testing::TestParamInfo<int>& row) { return "Dpi" + std::to_string(row.param); });

} // namespace
} // namespace tavlen::test
