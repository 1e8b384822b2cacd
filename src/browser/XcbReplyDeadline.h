#pragma once

#include "XcbReplies.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>

namespace tavlen {

// Replies awaited on one connection until a common deadline: a server that takes the requests and never answers
// ends the wait at the deadline instead of holding the thread. Once the deadline has passed, nothing more is
// awaited. Uses the steady clock: the bound is on a socket the kernel serves in real time.
class XcbReplyDeadline
{
public:
    XcbReplyDeadline(xcb_connection_t* connection, std::chrono::steady_clock::duration bound);

    // The reply to the request with this sequence number (a cookie's), or none when the server answered with an
    // error, the connection failed or the deadline passed.
    template <typename Reply> XcbReply<Reply> reply(std::uint32_t sequence)
    {
        return ownedReply(static_cast<Reply*>(await(sequence)));
    }

    bool passed() const { return m_passed; }

private:
    void* await(std::uint32_t sequence);

    xcb_connection_t* m_connection;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_passed = false;
};

} // namespace tavlen
