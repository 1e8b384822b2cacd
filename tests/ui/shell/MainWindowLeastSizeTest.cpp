#include "BoundedWait.h"
#include "GeometryText.h"
#include "MainWindow.h"
#include "OffscreenScreenRun.h"
#include "ShellCommands.h"
#include "WindowPlacement.h"

#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tavlen::ui {
namespace {

using namespace std::chrono_literals;
using tavlen::test::describe;

// A content that needs more than the free area in one length bounds the window's least size by the area there. When
// the content's own least size changes while the window shows (a monitor's texts wrap at another width), the
// window's follows at once, bounded again: its old one had stayed until the window next showed, so the user could size
// the window smaller than its content, and it came back larger than the user left it.
TEST(MainWindowLeastSizeTest, followsTheContentWhileTheFreeAreaBoundsIt)
{
    if (!test::isOffscreenScreenRun()) {
        test::runCurrentTestOnOffscreenScreen({1366, 768}, 96);
        return;
    }

    struct Row
    {
        const char* name;
        QSize shown;   // the content's least size as the window shows
        QSize changed; // and after
    };

    const Row rows[] = {
        {"taller than the area, then only wider", {400, 2000}, {2000, 300}},
        {"wider than the area, then taller too", {2000, 300}, {2000, 2000}},
        {"taller than the area, then within it", {400, 2000}, {500, 300}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ShellCommands commands;
        MainWindow window(commands);
        auto* content = new QWidget;
        content->setMinimumSize(row.shown);
        window.setContent(content);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QSize room = availableWindowSize(window);

        content->setMinimumSize(row.changed);
        // What the window needs around its content (menus, toolbar) with the content's new least size.
        const QSize needed = window.layout()->totalMinimumSize();
        const QSize least(std::min(needed.width(), room.width()), std::min(needed.height(), room.height()));
        EXPECT_TRUE(test::waitUntil([&] { return window.minimumSize() == least; }, 30s))
            << "least " << describe(window.minimumSize()) << ", wanted " << describe(least) << " in a room of "
            << describe(room);
    }
}

} // namespace
} // namespace tavlen::ui
