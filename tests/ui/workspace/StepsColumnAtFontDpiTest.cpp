#include "GeometryText.h"
#include "MainWindow.h"
#include "MonitorDetailView.h"
#include "OffscreenScreenRun.h"
#include "ScreenArea.h"
#include "ShellCommands.h"
#include "WorkspaceViewFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <string>

namespace tavlen::ui::test {
namespace {

using tavlen::test::describe;

// The main window at its least size on a laptop's 1366×768 screen between a top and a bottom panel, at 100 % to 150 %
// desktop fonts: there the Steps column holds its cards in the width it has. Its sideways scroll bar is for larger
// fonts, where the cards' headers need more than the window can give.
class StepsColumnAtFontDpiTest : public WorkspaceViewFixture, public ::testing::WithParamInterface<int>
{};

TEST_P(StepsColumnAtFontDpiTest, theStepsColumnShowsNoSidewaysBarAtTheWindowsLeastSize)
{
    if (!isOffscreenScreenRun()) {
        runCurrentTestOnOffscreenScreen({1366, 768}, GetParam());
        return;
    }
    // An Open page, a Read of a number and one of a text: every card the column can hold, with their widest headers.
    StepsDocument steps = document({{numberField("Price", Uuid::random())}, {textField("Headline")}});
    std::get<StepsDocument::OpenPage>(steps.steps.front().content).url = "https://shop.example/espresso";
    store(steps);
    loadWorkspace();

    ScopedAvailableArea area(*QGuiApplication::primaryScreen());
    area.setInDevicePixels(QRect(0, 40, 1366, 701));
    ShellCommands commands;
    MainWindow window(commands);
    m_view = new WorkspaceView(m_workspace, m_store, m_navigation, nullptr);
    window.setContent(m_view);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.resize(window.minimumSize());
    m_workspace.focusMonitor(m_monitor, MonitorDetailTab::steps);

    QScrollArea* column = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        column = window.findChild<QScrollArea*>(QStringLiteral("steps-diagram"));
        return column && column->isVisible() && column->widget() && column->widget()->height() > 0 &&
               window.size() == window.minimumSize();
    }));
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(column->horizontalScrollBar()->isVisible())
        << "window " << describe(window.geometry()) << ", column's view " << column->viewport()->width()
        << " wide, its cards " << column->widget()->width();
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         StepsColumnAtFontDpiTest,
                         ::testing::Values(96, 120, 144),
                         [](const ::testing::TestParamInfo<int>& row) { return "Dpi" + std::to_string(row.param); });

} // namespace
} // namespace tavlen::ui::test
