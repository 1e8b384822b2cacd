/*
 * Converts a request to the extension into JSON and back, and compares two requests. The command
 * travels as a name, and a single switch supplies the names for both directions. Optional members
 * that are unset are left out when encoding and stay unset after decoding.
 */
#include "BrowserRequest.h"

#include "WireCoding.h"
#include "WireReading.h"

namespace tavlen {

std::string_view browserCommandName(BrowserCommand command)
{
    switch (command) {
    case BrowserCommand::status:
        return "status";
    case BrowserCommand::start:
        return "start";
    case BrowserCommand::capturePage:
        return "capturePage";
    }
    // Reached only by a value that is none of the enumerators, which is then written as "status".
    return "status";
}

std::optional<BrowserCommand> browserCommandFromName(std::string_view name)
{
    // Looks the name up by trying each command listed here, so a new command must join this list
    // as well as the switch; otherwise it could be encoded but not decoded. The match is exact,
    // including upper and lower case.
    for (auto command : {BrowserCommand::status, BrowserCommand::start, BrowserCommand::capturePage}) {
        if (browserCommandName(command) == name) {
            return command;
        }
    }
    return std::nullopt;
}

nlohmann::json BrowserRequest::encode() const
{
    nlohmann::json object = {{"requestId", requestID}, {"command", std::string(browserCommandName(command))}};
    wire::putIfPresent(object, "sessionId", sessionID);
    wire::putIfPresent(object, "url", url);
    if (viewport) {
        object["viewport"] = viewport->encode();
    }
    if (clip) {
        object["clip"] = clip->encode();
    }
    return object;
}

BrowserRequest BrowserRequest::decode(const simdjson::dom::element& value)
{
    const wire::Members object(wire::requireObject(value, "A request"));
    BrowserRequest request;
    request.requestID = wire::requiredString(object, "requestId");
    const auto command = browserCommandFromName(wire::requiredText(object, "command"));
    // An unknown name makes the whole request fail, so it never falls back to the default command,
    // status.
    if (!command) {
        throw WireDecodingError("\"command\" is not a known command.");
    }
    request.command = *command;
    request.sessionID = wire::optionalString(object, "sessionId");
    request.url = wire::optionalString(object, "url");
    if (const auto viewport = wire::optionalObject(object, "viewport")) {
        request.viewport = BrowserCaptureSettings::decode(*viewport);
    }
    if (const auto clip = wire::optionalObject(object, "clip")) {
        request.clip = BrowserRect::decode(*clip);
    }
    return request;
}

// An optional member that is set on one side only makes the requests unequal.
bool operator==(const BrowserRequest& a, const BrowserRequest& b)
{
    return wire::sameText(a.requestID, b.requestID) && a.command == b.command &&
           wire::sameText(a.sessionID, b.sessionID) && wire::sameText(a.url, b.url) && a.viewport == b.viewport &&
           a.clip == b.clip;
}

} // namespace tavlen
