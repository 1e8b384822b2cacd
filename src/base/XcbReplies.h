#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tavlen {

// A reply xcb allocated for the caller, freed with it.
template <typename Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> XcbReply<Reply> ownedReply(Reply* reply)
{
    return {reply, &std::free};
}

// A property's reply, or none for a window that is gone: its error is taken here, so that it reaches no one else.
inline XcbReply<xcb_get_property_reply_t> propertyReply(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
{
    xcb_generic_error_t* error = nullptr;
    auto reply = ownedReply(xcb_get_property_reply(connection, cookie, &error));
    std::free(error);
    return reply;
}

// The property's 32-bit values, when it holds values of that type.
inline std::vector<std::uint32_t> propertyValues(const xcb_get_property_reply_t* reply, xcb_atom_t type)
{
    if (!reply || reply->type != type || reply->format != 32) {
        return {};
    }
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    return {values, values + xcb_get_property_value_length(reply) / 4};
}

} // namespace tavlen
