/*
 * Offers one text to programs that paste on an X display, by owning the CLIPBOARD selection
 * through a tiny unmapped window. The constructor prepares everything and then starts a thread
 * that answers requests until the destructor sends it a stop message. The two threads share the
 * connection, which XCB allows; the text and the atoms are fixed before the thread starts, and
 * what changes later is atomic.
 */
#include "DisplayClipboard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tavlen::test {

DisplayClipboard::DisplayClipboard(const std::string& display, std::string text)
    : m_text(std::move(text))
{
    m_connection = xcb_connect(display.c_str(), nullptr);
    // xcb_connect gives an object even when it fails, and that object must be released too. The
    // destructor does not run when a constructor throws, so it is released here.
    if (xcb_connection_has_error(m_connection) != 0) {
        xcb_disconnect(m_connection);
        throw std::runtime_error("no X connection to " + display);
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    // A selection needs a window as its owner. This one is input-only and never mapped, so nothing
    // appears on the display. Its event mask can stay empty, since selection events and client
    // messages arrive without one.
    xcb_create_window(m_connection,
                      XCB_COPY_FROM_PARENT,
                      m_window,
                      screen->root,
                      0,
                      0,
                      1,
                      1,
                      0,
                      XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual,
                      0,
                      nullptr);
    m_clipboard = atom("CLIPBOARD");
    m_targets = atom("TARGETS");
    m_stop = atom("TAVLEN_CLIPBOARD_STOP");
    for (const char* name : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "text/plain"}) {
        m_textTargets.push_back(atom(name));
    }
    xcb_set_selection_owner(m_connection, m_window, m_clipboard, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    // Started last, because serve() reads the atoms and targets without a lock. Requests that
    // arrive earlier wait in the connection's queue.
    m_server = std::thread([this] { serve(); });
}

DisplayClipboard::~DisplayClipboard()
{
    // Sent with no event mask, an event goes to the client that made the window: the server's own thread.
    xcb_client_message_event_t stop{};
    stop.response_type = XCB_CLIENT_MESSAGE;
    stop.format = 32;
    stop.window = m_window;
    stop.type = m_stop;
    xcb_send_event(m_connection, 0, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&stop));
    // Without the flush the message could stay in the output buffer and join() would wait forever.
    xcb_flush(m_connection);
    // The thread must be finished before the window and connection it uses go. If the display has
    // already gone, serve() has returned and this does not block.
    m_server.join();
    xcb_destroy_window(m_connection, m_window);
    xcb_disconnect(m_connection);
}

bool DisplayClipboard::owns() const
{
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr),
        &std::free);
    // m_lost is never reset, so once another program has taken the clipboard this stays false.
    return owner && owner->owner == m_window && !m_lost;
}

xcb_atom_t DisplayClipboard::atom(const char* name) const
{
    // The 0 asks the server to create the atom if no client has yet. Without a reply the result is
    // XCB_NONE.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : XCB_NONE;
}

void DisplayClipboard::serve()
{
    for (;;) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_wait_for_event(m_connection),
                                                                               &std::free);
        if (!event) {
            return; // the display is gone
        }
        // The top bit marks events sent by a client, as the destructor's stop message is:
        // XCB_CLIENT_MESSAGE is 33 and arrives as 161, and 161 & 0x7f is 33 again.
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST:
            answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event.get()));
            break;
        case XCB_SELECTION_CLEAR:
            // The loop goes on after the loss, as the thread ends by the stop message or a broken
            // connection.
            m_lost = true;
            break;
        case XCB_CLIENT_MESSAGE:
            if (reinterpret_cast<const xcb_client_message_event_t*>(event.get())->type == m_stop) {
                return;
            }
            break;
        default:
            break;
        }
    }
}

void DisplayClipboard::answer(const xcb_selection_request_event_t& request)
{
    // A client of old names no property: the target is the property then.
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = XCB_NONE; // refused, unless answered below
    const bool text = std::find(m_textTargets.begin(), m_textTargets.end(), request.target) != m_textTargets.end();
    if (request.selection == m_clipboard && request.target == m_targets) {
        // The list names TARGETS itself and the four text types, so 5 atoms of 32 bits; the length
        // counts elements, not bytes.
        std::vector<xcb_atom_t> targets{m_targets};
        targets.insert(targets.end(), m_textTargets.begin(), m_textTargets.end());
        xcb_change_property(m_connection,
                            XCB_PROP_MODE_REPLACE,
                            request.requestor,
                            property,
                            XCB_ATOM_ATOM,
                            32,
                            static_cast<uint32_t>(targets.size()),
                            targets.data());
        notify.property = property;
    } else if (request.selection == m_clipboard && text) {
        xcb_change_property(m_connection,
                            XCB_PROP_MODE_REPLACE,
                            request.requestor,
                            property,
                            request.target,
                            8,
                            static_cast<uint32_t>(m_text.size()),
                            m_text.data());
        notify.property = property;
    }
    // Sent after the property is written, because the requestor reads it on this notice. A refusal
    // is sent as well, so that the requestor is not left waiting.
    xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(m_connection);
    // Asking for the list of targets is not a paste, so only answered text requests count.
    if (text && notify.property != XCB_NONE) {
        ++m_handedOut;
    }
}

} // namespace tavlen::test
