#include "DesktopFrame.h"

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

template <typename Reply> using ReplyOf = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> ReplyOf<Reply> owned(Reply* reply)
{
    return {reply, &std::free};
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const QByteArray& name)
{
    const auto reply = owned(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.constData()),
                              nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The property's 32-bit values, when it holds values of that type.
std::vector<std::uint32_t> valuesOf(xcb_connection_t* connection, xcb_get_property_cookie_t cookie, xcb_atom_t type)
{
    const auto reply = owned(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->type != type || reply->format != 32) {
        return {};
    }
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + reply->value_len};
}

} // namespace

DesktopFrame desktopFrameOf(const QWindow& window)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window.handle()) {
        return {};
    }
    // A process talks to one X server for its life, whose atoms stay.
    static const xcb_atom_t frameExtents = atomNamed(connection, "_NET_FRAME_EXTENTS");
    static const xcb_atom_t supported = atomNamed(connection, "_NET_SUPPORTED");
    if (frameExtents == XCB_ATOM_NONE || supported == XCB_ATOM_NONE) {
        return {};
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto published = xcb_get_property(
        connection, 0, static_cast<xcb_window_t>(window.winId()), frameExtents, XCB_ATOM_CARDINAL, 0, 4);
    const auto supports = xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 1024);
    const std::vector<std::uint32_t> extents = valuesOf(connection, published, XCB_ATOM_CARDINAL);
    const std::vector<std::uint32_t> atoms = valuesOf(connection, supports, XCB_ATOM_ATOM);
    if (extents.size() == 4) {
        // Left, right, top, bottom.
        return {FrameNews::told,
                QMargins(static_cast<int>(extents[0]),
                         static_cast<int>(extents[2]),
                         static_cast<int>(extents[1]),
                         static_cast<int>(extents[3]))};
    }
    return {std::find(atoms.begin(), atoms.end(), frameExtents) != atoms.end() ? FrameNews::notYet : FrameNews::none,
            {}};
}

} // namespace tavlen::ui
