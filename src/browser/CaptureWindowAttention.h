#pragma once

#include <memory>

namespace tavlen {

// Takes the attention mark (_NET_WM_STATE_DEMANDS_ATTENTION) off the extension's capture window. A window manager
// such as metacity sets it on a new window it showed before Chrome minimised it and then denied the focus behind the
// user's window; the window's task button would stay marked until the user brought it up. The window manager is
// asked to remove the mark, as a taskbar asks: the window is neither shown, raised nor focused, and no window other
// than a capture window is touched. Talks to the X server of DISPLAY on a thread of its own, so a slow or stuck
// server never holds up the caller, and gives up on a server that does not answer within seconds; without DISPLAY
// (a Wayland-only session) it does nothing.
class CaptureWindowAttention
{
public:
    CaptureWindowAttention();
    // Waits a moment for a clearing under way, then leaves it to end on its own: the mark is cosmetic, and a server
    // that took the connection and never answers would otherwise hold up Tavlen's end. The skip is logged.
    ~CaptureWindowAttention();
    CaptureWindowAttention(const CaptureWindowAttention&) = delete;
    CaptureWindowAttention& operator=(const CaptureWindowAttention&) = delete;

    // Clears the mark on every capture window that carries it. Returns at once; requests made while a clearing
    // runs are covered by one more after it. A clearing still waiting for the server's greeting seconds after it
    // began is left behind, and a new one starts.
    void clear();

private:
    struct Clearing;

    // Shared with the thread that clears, which may outlive this object.
    std::shared_ptr<Clearing> m_clearing;
};

} // namespace tavlen
