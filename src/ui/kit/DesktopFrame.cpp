#include "DesktopFrame.h"

#include "XcbReplies.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tavlen::ui {

namespace {

xcb_atom_t atomNamed(xcb_connection_t* connection, const QByteArray& name)
{
    const auto reply = ownedReply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.constData()),
                              nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The property's 32-bit values, when it holds values of that type.
std::vector<std::uint32_t> valuesOf(xcb_connection_t* connection, xcb_get_property_cookie_t cookie, xcb_atom_t type)
{
    return propertyValues(propertyReply(connection, cookie).get(), type);
}

xcb_get_property_cookie_t askWindowProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    return xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1);
}

// The atoms a process reads frames with: a process talks to one X server for its life, whose atoms stay.
struct Atoms
{
    xcb_atom_t frameExtents;
    xcb_atom_t supported;
    xcb_atom_t check;
};

// The window manager that runs, known by the window it announces itself with (_NET_SUPPORTING_WM_CHECK on the root,
// naming a window that names itself), and whether it publishes frames. What a manager supports is read once per
// manager: one that exits leaves its _NET_SUPPORTED behind, and one that starts (again) has another window.
struct Manager
{
    xcb_window_t window = XCB_WINDOW_NONE;
    bool publishesFrames = false;
};

} // namespace

DesktopFrame desktopFrameOf(const QWindow& window)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window.handle()) {
        return {};
    }
    static const Atoms atoms{atomNamed(connection, "_NET_FRAME_EXTENTS"),
                             atomNamed(connection, "_NET_SUPPORTED"),
                             atomNamed(connection, "_NET_SUPPORTING_WM_CHECK")};
    static Manager known;
    if (atoms.frameExtents == XCB_ATOM_NONE || atoms.supported == XCB_ATOM_NONE || atoms.check == XCB_ATOM_NONE) {
        return {};
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto published = xcb_get_property(
        connection, 0, static_cast<xcb_window_t>(window.winId()), atoms.frameExtents, XCB_ATOM_CARDINAL, 0, 4);
    const auto announced = askWindowProperty(connection, root, atoms.check);
    const std::vector<std::uint32_t> extents = valuesOf(connection, published, XCB_ATOM_CARDINAL);
    const std::vector<std::uint32_t> named = valuesOf(connection, announced, XCB_ATOM_WINDOW);
    const xcb_window_t manager = named.empty() ? xcb_window_t{XCB_WINDOW_NONE} : named.front();
    // A window that is gone, or names another, is what a manager that exited left behind.
    const std::vector<std::uint32_t> itself =
        manager == XCB_WINDOW_NONE
            ? std::vector<std::uint32_t>{}
            : valuesOf(connection, askWindowProperty(connection, manager, atoms.check), XCB_ATOM_WINDOW);
    if (itself.empty() || itself.front() != manager) {
        known = {};
        return {FrameNews::unmanaged, {}};
    }
    if (manager != known.window) {
        const std::vector<std::uint32_t> supported = valuesOf(
            connection, xcb_get_property(connection, 0, root, atoms.supported, XCB_ATOM_ATOM, 0, 1024), XCB_ATOM_ATOM);
        known = {manager, std::find(supported.begin(), supported.end(), atoms.frameExtents) != supported.end()};
    }
    if (extents.size() == 4) {
        // Left, right, top, bottom: a frame of none at all too, from a desktop that draws none.
        return {FrameNews::told,
                QMargins(static_cast<int>(extents[0]),
                         static_cast<int>(extents[2]),
                         static_cast<int>(extents[1]),
                         static_cast<int>(extents[3]))};
    }
    return {known.publishesFrames ? FrameNews::notYet : FrameNews::none, {}};
}

} // namespace tavlen::ui
