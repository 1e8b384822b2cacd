#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tavlen::test {

// A text on an X display's clipboard, held as an application that copied it holds it: it owns the CLIPBOARD
// selection and hands the text to whoever pastes, from a thread of its own, until it goes. The views of a test run
// offscreen, where the clipboard is the program's own; this puts what they copied where a program on the display
// pastes from.
class DisplayClipboard
{
public:
    // display: ":N", as DISPLAY names it.
    DisplayClipboard(const std::string& display, std::string text);
    ~DisplayClipboard();
    DisplayClipboard(const DisplayClipboard&) = delete;
    DisplayClipboard& operator=(const DisplayClipboard&) = delete;

    // Whether the display names this as the clipboard's owner.
    bool owns() const;

    // How many times the text was handed to a program that pasted it.
    int handedOut() const { return m_handedOut; }

private:
    xcb_atom_t atom(const char* name) const;
    void serve();
    void answer(const xcb_selection_request_event_t& request);

    std::string m_text;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    std::vector<xcb_atom_t> m_textTargets;
    xcb_atom_t m_stop = XCB_NONE;
    std::atomic<bool> m_lost{false};
    std::atomic<int> m_handedOut{0};
    std::thread m_server;
};

} // namespace tavlen::test
