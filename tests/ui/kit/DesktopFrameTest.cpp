#include "BareDisplayRun.h"
#include "BoundedWait.h"
#include "GeometryText.h"
#include "NativeGeometry.h"
#include "ScreenKeeper.h"
#include "WindowPixels.h"
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tavlen::ui {
namespace {

// The test's own end of the X server, through which it does what a window manager does.
class StandInDesktop
{
public:
    StandInDesktop()
        : m_connection(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection())
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root)
    {}

    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_connection,
                                  xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                  nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    // Announces a window manager that runs, as one does as it starts: the root names a window of the manager's, which
    // names itself (_NET_SUPPORTING_WM_CHECK).
    void announce()
    {
        m_check = xcb_generate_id(m_connection);
        xcb_create_window(m_connection,
                          XCB_COPY_FROM_PARENT,
                          m_check,
                          m_root,
                          -1,
                          -1,
                          1,
                          1,
                          0,
                          XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT,
                          0,
                          nullptr);
        for (const xcb_window_t window : {m_root, m_check}) {
            xcb_change_property(m_connection,
                                XCB_PROP_MODE_REPLACE,
                                window,
                                atom("_NET_SUPPORTING_WM_CHECK"),
                                XCB_ATOM_WINDOW,
                                32,
                                1,
                                &m_check);
        }
        sync();
    }

    // The manager exits as one that crashed does, leaving its hints behind: the root still names its window, which is
    // gone.
    void exitLeavingItsHints()
    {
        xcb_destroy_window(m_connection, m_check);
        m_check = XCB_WINDOW_NONE;
        sync();
    }

    // The hints the desktop says it follows (_NET_SUPPORTED).
    void supports(const std::vector<xcb_atom_t>& hints)
    {
        xcb_change_property(m_connection,
                            XCB_PROP_MODE_REPLACE,
                            m_root,
                            atom("_NET_SUPPORTED"),
                            XCB_ATOM_ATOM,
                            32,
                            static_cast<std::uint32_t>(hints.size()),
                            hints.data());
        sync();
    }

    // The first half of framing a window as openbox does it: a frame already as large as the window with its title
    // bar and borders, with the window at the frame's top left corner, where the title bar will be.
    void startFraming(const QWindow& window, QSize frameSize)
    {
        const xcb_window_t client = static_cast<xcb_window_t>(window.winId());
        const QRect device = test::nativeGeometry(window);
        m_frame = xcb_generate_id(m_connection);
        const std::uint32_t overrideRedirect = 1;
        xcb_create_window(m_connection,
                          XCB_COPY_FROM_PARENT,
                          m_frame,
                          m_root,
                          static_cast<std::int16_t>(device.x()),
                          static_cast<std::int16_t>(device.y()),
                          static_cast<std::uint16_t>(frameSize.width()),
                          static_cast<std::uint16_t>(frameSize.height()),
                          0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT,
                          &overrideRedirect);
        xcb_map_window(m_connection, m_frame);
        xcb_reparent_window(m_connection, client, m_frame, 1, 1);
        // The move into place that follows, after which Qt reads the frame again.
        const std::uint32_t place[] = {0, 0};
        xcb_configure_window(m_connection, client, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        sync();
    }

    // _NET_FRAME_EXTENTS: left, right, top, bottom.
    void publishFrame(const QWindow& window, const QMargins& frame)
    {
        const std::uint32_t extents[] = {static_cast<std::uint32_t>(frame.left()),
                                         static_cast<std::uint32_t>(frame.right()),
                                         static_cast<std::uint32_t>(frame.top()),
                                         static_cast<std::uint32_t>(frame.bottom())};
        xcb_change_property(m_connection,
                            XCB_PROP_MODE_REPLACE,
                            static_cast<xcb_window_t>(window.winId()),
                            atom("_NET_FRAME_EXTENTS"),
                            XCB_ATOM_CARDINAL,
                            32,
                            4,
                            extents);
        sync();
    }

    void withdrawFrame(const QWindow& window)
    {
        xcb_delete_property(m_connection, static_cast<xcb_window_t>(window.winId()), atom("_NET_FRAME_EXTENTS"));
        sync();
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_window_t m_frame = XCB_WINDOW_NONE;
    xcb_window_t m_check = XCB_WINDOW_NONE;
};

std::string describeFrame(const std::optional<QMargins>& frame)
{
    return frame ? test::describe(*frame) : std::string("none");
}

// A window's place was fitted to the free area with a frame read while openbox was still building it, with no title
// bar: the title bar ended above the screen. A frame is the desktop's only once it published it, where it publishes
// frames; until then the keeper places with the frame it expects, larger than desktops draw.
TEST(DesktopFrameTest, aFrameTheDesktopIsStillBuildingIsNoneUntilItPublishesIt)
{
    if (!test::isBareDisplayRun()) {
        test::runCurrentTestOnBareDisplay({1366, 768});
        return;
    }
    StandInDesktop desktop;
    desktop.announce();
    desktop.supports({desktop.atom("_NET_FRAME_EXTENTS")});
    QWidget window;
    window.resize(400, 300);
    keepOnScreen(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWindow& handle = *window.windowHandle();
    const QMargins halfBuilt(0, 0, 2, 25);
    const QMargins built(1, 24, 1, 1);
    const QMargins expected = expectedDeviceFrame(window, nullptr, 1.0);

    desktop.startFraming(handle, test::nativeGeometry(handle).size() + QSize(2, 25));
    ASSERT_TRUE(test::waitUntil([&] { return test::nativeFrameMargins(handle) == halfBuilt; }))
        << "Qt reads " << test::describe(test::nativeFrameMargins(handle));
    EXPECT_EQ(deviceFrameOf(window), std::nullopt) << describeFrame(deviceFrameOf(window));
    EXPECT_EQ(keeperOf(window)->frame(1.0), expected) << test::describe(keeperOf(window)->frame(1.0));

    desktop.publishFrame(handle, built);
    EXPECT_EQ(deviceFrameOf(window), built) << describeFrame(deviceFrameOf(window));
    EXPECT_EQ(keeperOf(window)->frame(1.0), built) << test::describe(keeperOf(window)->frame(1.0));

    // A desktop that publishes no frames (another manager, started in its place): Qt's reading is all there is.
    desktop.withdrawFrame(handle);
    desktop.supports({});
    desktop.announce();
    EXPECT_EQ(deviceFrameOf(window), halfBuilt) << describeFrame(deviceFrameOf(window));
}

// Where no frame is drawn, the frame is one of nothing, which the keeper places a window with: a manager that publishes
// frames without reparenting windows publishes 0,0,0,0, and with no manager (one that exited can leave its hints
// behind) nothing tells of a frame. A window not framed is placed neither with a frame the desktop is building nor
// with the one expected. Neither desktop moves the window it was shown with the frame expected, so nothing ends the
// keeper's wait for the desktop to place it but its bound: a window the room that frame left bounded then takes the
// room a frame of nothing leaves, the screen's whole height.
TEST(DesktopFrameTest, aWindowNoFrameIsDrawnAroundHasAFrameOfNothing)
{
    if (!test::isBareDisplayRun()) {
        test::runCurrentTestOnBareDisplay({1366, 768});
        return;
    }

    struct Row
    {
        const char* name;
        bool published; // the manager published a frame of nothing
        bool exited;    // the manager exited after it announced that it publishes frames
    };

    const Row rows[] = {
        {"a manager that publishes frames and does not reparent", true, false},
        {"a manager that exited, its hints left behind", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StandInDesktop desktop;
        desktop.announce();
        desktop.supports({desktop.atom("_NET_FRAME_EXTENTS")});
        QWidget window;
        // Taller than the screen, as the main window is at large fonts: shown as tall as the room.
        window.resize(400, 900);
        keepOnScreen(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QWindow& handle = *window.windowHandle();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        ASSERT_LT(test::nativeGeometry(handle).height(), screen.height()) << "shown without room for a frame";
        if (row.published) {
            desktop.publishFrame(handle, {});
        }
        if (row.exited) {
            desktop.exitLeavingItsHints();
        }
        EXPECT_EQ(deviceFrameOf(window), QMargins()) << describeFrame(deviceFrameOf(window));
        EXPECT_EQ(keeperOf(window)->frame(1.0), QMargins()) << test::describe(keeperOf(window)->frame(1.0));
        const auto screenTall = [&] {
            const QRect now = test::nativeGeometry(handle);
            return now.top() == screen.top() && now.height() == screen.height();
        };
        // Far past the keeper's bound of a second and a half, also on a busy machine, and well inside the child run's.
        EXPECT_TRUE(test::waitUntil(screenTall, std::chrono::seconds(30)))
            << "at " << test::describe(test::nativeGeometry(handle));
    }
}

} // namespace
} // namespace tavlen::ui
