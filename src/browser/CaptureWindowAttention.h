#pragma once

#include "SerialQueue.h"

#include <atomic>
#include <string>

namespace tavlen {

// Takes the attention mark (_NET_WM_STATE_DEMANDS_ATTENTION) off the extension's capture window. A window manager
// such as metacity sets it on a new window it showed before Chrome minimised it and then denied the focus behind the
// user's window; the window's task button would stay marked until the user brought it up. The window manager is
// asked to remove the mark, as a taskbar asks: the window is neither shown, raised nor focused, and no window other
// than a capture window is touched. Talks to the X server of DISPLAY on a thread of its own, so a slow or stuck
// server never holds up the caller; without DISPLAY (a Wayland-only session) it does nothing.
class CaptureWindowAttention
{
public:
    CaptureWindowAttention();
    // Waits for a clearing under way.
    ~CaptureWindowAttention();
    CaptureWindowAttention(const CaptureWindowAttention&) = delete;
    CaptureWindowAttention& operator=(const CaptureWindowAttention&) = delete;

    // Clears the mark on every capture window that carries it. Returns at once; a request made while one waits to
    // run is covered by that one.
    void clear();

private:
    std::atomic<bool> m_queued = false;
    // Last: it ends, running what is queued, before what its jobs read.
    SerialQueue m_worker{"capture-attn"};
};

} // namespace tavlen
