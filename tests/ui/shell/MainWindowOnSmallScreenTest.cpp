#include "BoundedWait.h"
#include "GeometryRequests.h"
#include "GeometryText.h"
#include "MainWindow.h"
#include "NativeGeometry.h"
#include "OffscreenScreenRun.h"
#include "ScreenArea.h"
#include "ShellCommands.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>

namespace tavlen::ui {
namespace {

using tavlen::test::describe;

// The main window at larger desktop fonts on a laptop's screen, its content taller than the screen, as panels come,
// move and go while it shows (at a login the panel can start after Tavlen). Each geometry Tavlen asks the desktop for
// has a size on the steps Qt tells the desktop (2 device pixels at 150 %, 175 % and 225 %), which a desktop that keeps
// to them gives as asked rather than the next step up, past the panel; its frame lies inside the free area; and a
// change of the area asks for one at most, its place and size together. So does the least size: a larger one sent alone
// had been asked for at the place in Qt's copy of the geometry, under the panel that went, and only then fitted.
class MainWindowOnSmallScreenTest : public ::testing::TestWithParam<int>
{};

TEST_P(MainWindowOnSmallScreenTest, everyGeometryAskedAsPanelsComeAndGoIsOnTheDesktopsStepsAndInside)
{
    if (!test::isOffscreenScreenRun()) {
        test::runCurrentTestOnOffscreenScreen({1366, 768}, GetParam());
        return;
    }
    QScreen& screen = *QGuiApplication::primaryScreen();
    test::ScopedAvailableArea area(screen);
    ShellCommands commands;
    MainWindow window(commands);
    auto* content = new QWidget;
    content->setMinimumSize(400, screen.geometry().height());
    window.setContent(content);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWindow& handle = *window.windowHandle();
    const int step = qRound(handle.devicePixelRatio());
    const QMargins frame = test::nativeFrameMargins(handle);
    test::GeometryRequests requests(handle);

    // In device pixels, as a panel's strut gives them: a bottom panel, panels at both edges, none (the window grows
    // back to its content, from under the top panel that went), one at the top, one at each edge, none.
    const QRect areas[] = {{0, 0, 1366, 741},
                           {0, 48, 1366, 640},
                           {0, 0, 1366, 768},
                           {0, 40, 1366, 728},
                           {0, 27, 1366, 714},
                           {0, 0, 1366, 768}};
    QRect previousArea = test::nativeAvailableGeometry(screen);
    QRect previousFrame = test::nativeGeometry(handle).marginsAdded(frame);
    for (const QRect& device : areas) {
        SCOPED_TRACE("area " + describe(device));
        requests.clear();
        area.setInDevicePixels(device);
        const auto geometry = [&] { return test::nativeGeometry(handle); };
        // Inside, and where a panel went, grown back towards its content, which is taller than the screen.
        const bool grows = device.height() > previousArea.height();
        EXPECT_TRUE(test::waitUntil([&] {
            const QRect framed = geometry().marginsAdded(frame);
            return device.contains(framed) && (!grows || framed.height() > previousFrame.height());
        })) << "window at "
            << describe(geometry()) << (grows ? ", to grow from " + describe(previousFrame) : std::string());
        previousArea = device;
        previousFrame = geometry().marginsAdded(frame);
        // Whatever else the change set going.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        for (const QRect& asked : requests.all()) {
            EXPECT_TRUE(asked.width() % step == 0 && asked.height() % step == 0)
                << "asked for " << describe(asked) << ", off the desktop's steps of " << step;
            EXPECT_TRUE(device.contains(asked.marginsAdded(frame))) << "asked for " << describe(asked);
        }
        EXPECT_LE(requests.all().size(), 1U) << "first asked for " << describe(requests.all().front());
        const QSize least(qRound(window.minimumWidth() * handle.devicePixelRatio()),
                          qRound(window.minimumHeight() * handle.devicePixelRatio()));
        EXPECT_TRUE(least.height() % step == 0 && least.height() + frame.top() + frame.bottom() <= device.height())
            << "least height " << least.height();
    }
}

INSTANTIATE_TEST_SUITE_P(FontDpi, MainWindowOnSmallScreenTest, ::testing::Values(96, 144, 168, 216));

} // namespace
} // namespace tavlen::ui
