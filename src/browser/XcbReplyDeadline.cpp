/*
 * Waits for replies by turns of a look that does not block and a poll on the socket. The deadline
 * is fixed at construction and shared by every wait, so a slow reply leaves less time for the
 * next.
 */
#include "XcbReplyDeadline.h"

#include <poll.h>
#include <xcb/xcbext.h>

#include <cerrno>
#include <cstdlib>

namespace tavlen {

XcbReplyDeadline::XcbReplyDeadline(xcb_connection_t* connection, std::chrono::steady_clock::duration bound)
    : m_connection(connection)
    , m_deadline(std::chrono::steady_clock::now() + bound)
{}

void* XcbReplyDeadline::await(std::uint32_t sequence)
{
    if (m_passed) {
        return nullptr;
    }
    // xcb_poll_for_reply reads what has come but sends nothing itself.
    if (xcb_flush(m_connection) <= 0) {
        return nullptr;
    }
    pollfd readable{xcb_get_file_descriptor(m_connection), POLLIN, 0};
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // Also true, with neither reply nor error, once the connection has failed.
        if (xcb_poll_for_reply(m_connection, sequence, &reply, &error) != 0) {
            std::free(error);
            return reply;
        }
        // Rounded up, so 0.4 ms left still polls for 1 ms; rounded down it would be 0 and end the
        // wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            m_passed = true;
            return nullptr;
        }
        // A timeout or a signal goes round again: the reply is looked for once more before the
        // deadline is judged.
        if (poll(&readable, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            return nullptr;
        }
    }
}

} // namespace tavlen
