/*
 * Translates between typed bridge messages and their JSON form. On the way out, encode writes the
 * keys common to the envelope and encodeFields adds those of the payload held in the variant. On
 * the way in, decode checks the version, turns the "type" text into a Kind and lets decodeFields
 * build the matching payload. Both directions depend on the enum, the name table and the variant
 * listing the kinds in one order. The remaining functions compare messages and state which
 * direction a kind may travel.
 */
#include "BrowserMessage.h"

#include "BridgeFailure.h"
#include "JsonWriter.h"
#include "WireCoding.h"
#include "WireReading.h"

#include <array>

namespace tavlen {

namespace {

using Kind = BrowserMessage::Kind;

// Indexed by the numeric value of Kind, which is also the index of the alternative in Payload. A
// Request payload has index 5, so kind() gives Kind::request and the name is entry 5, "request". A
// new kind must take the same position in all three places, or messages would go out under another
// kind's name.
constexpr std::array<std::string_view, 10> kindNames = {
    "hello", "welcome", "selection", "ping", "pong", "request", "cancel", "response", "status", "unavailable"};

// Joins several lambdas into one callable whose overloads std::visit chooses from by the payload's
// type. A payload type that no lambda accepts is a compile error, so a new kind can't be forgotten
// in encodeFields.
template <class... Handlers> struct Overloaded : Handlers...
{
    using Handlers::operator()...;
};
// Clang 14 does not deduce an aggregate's arguments by itself.
template <class... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

// The kind's own keys, besides "v", "type" and "connectionId".
void encodeFields(nlohmann::json& object, const BrowserMessage::Payload& payload)
{
    std::visit(Overloaded{
                   [&](const BrowserMessage::Hello& m) {
                       object["profileId"] = m.profileID;
                       object["profileName"] = m.profileName;
                       object["version"] = m.version;
                   },
                   [&](const BrowserMessage::Welcome& m) {
                       object["version"] = m.version;
                       object["selected"] = m.selected;
                   },
                   [&](const BrowserMessage::Selection& m) { object["selected"] = m.selected; },
                   [&](const BrowserMessage::Ping&) {},
                   [&](const BrowserMessage::Pong&) {},
                   [&](const BrowserMessage::Request& m) {
                       wire::putOrNull(object, "executionId", m.executionID);
                       object["sequence"] = m.sequence;
                       object["request"] = m.request.encode();
                       // Without a wait the key is left out altogether, unlike "executionId",
                       // which is written as null.
                       if (m.wait) {
                           object["wait"] = {{"sentAt", m.wait->sentAt}, {"ms", m.wait->milliseconds}};
                       }
                   },
                   [&](const BrowserMessage::Cancel& m) {
                       object["executionId"] = m.executionID;
                       object["sequence"] = m.sequence;
                       object["requestId"] = m.requestID;
                   },
                   [&](const BrowserMessage::Response& m) {
                       wire::putOrNull(object, "executionId", m.executionID);
                       object["response"] = m.response.encode();
                   },
                   [&](const BrowserMessage::Status& m) {
                       wire::putOrNull(object, "executionId", m.executionID);
                       object["status"] = m.status.encode();
                   },
                   [&](const BrowserMessage::Unavailable& m) {
                       object["code"] = m.code;
                       object["message"] = m.message;
                   },
               },
               payload);
}

// Builds the payload for a kind that has already been recognised. The braced lists fill members by
// position, so their order must follow the struct declarations; neighbouring strings that were
// swapped would still compile. Braced lists are also evaluated left to right, so the keys are read
// in that order. Just the response branch uses `parts`.
BrowserMessage::Payload decodeFields(Kind kind, const wire::Members& o, WireSnapshotParts& parts)
{
    using M = BrowserMessage;
    switch (kind) {
    case Kind::hello:
        return M::Hello{wire::requiredString(o, "profileId"),
                        wire::requiredString(o, "profileName"),
                        wire::requiredString(o, "version")};
    case Kind::welcome:
        return M::Welcome{wire::requiredString(o, "connectionId"),
                          wire::requiredString(o, "version"),
                          wire::requiredBool(o, "selected")};
    case Kind::selection:
        return M::Selection{wire::requiredString(o, "connectionId"), wire::requiredBool(o, "selected")};
    case Kind::ping:
        return M::Ping{wire::requiredString(o, "connectionId")};
    case Kind::pong:
        return M::Pong{wire::requiredString(o, "connectionId")};
    case Kind::request: {
        M::Request request{wire::requiredString(o, "connectionId"),
                           wire::optionalString(o, "executionId"),
                           wire::requiredInteger(o, "sequence"),
                           BrowserRequest::decode(wire::requiredObject(o, "request"))};
        // The wait as a whole may be missing, in which case request.wait stays empty. Once the
        // object is there, both of its integers are required, so half a wait is never accepted.
        if (const auto wait = wire::optionalObject(o, "wait")) {
            const wire::Members waitMembers(wire::requireObject(*wait, "\"wait\""));
            request.wait =
                M::AnswerWait{wire::requiredInteger(waitMembers, "sentAt"), wire::requiredInteger(waitMembers, "ms")};
        }
        return request;
    }
    case Kind::cancel:
        return M::Cancel{wire::requiredString(o, "connectionId"),
                         wire::requiredString(o, "executionId"),
                         wire::requiredInteger(o, "sequence"),
                         wire::requiredString(o, "requestId")};
    case Kind::response:
        return M::Response{wire::requiredString(o, "connectionId"),
                           wire::optionalString(o, "executionId"),
                           BrowserResponse::decode(wire::requiredObject(o, "response"), parts)};
    case Kind::status:
        return M::Status{wire::requiredString(o, "connectionId"),
                         wire::optionalString(o, "executionId"),
                         BrowserStatus::decode(wire::requiredObject(o, "status"))};
    case Kind::unavailable:
        return M::Unavailable{wire::requiredString(o, "code"), wire::requiredString(o, "message")};
    }
    // The switch handles every enumerator, so this is reached only with a value cast from outside
    // the enum. Having no default branch lets the compiler warn when a new kind is not handled.
    throw WireDecodingError("Unknown message kind.");
}

} // namespace

std::optional<std::string> BrowserMessage::connectionID() const
{
    return std::visit(
        [](const auto& m) -> std::optional<std::string> {
            // Decided at compile time for each payload type: having a member called connectionID
            // is enough. A new kind with that member is covered without a change here, while one
            // that spells it differently would be encoded without its "connectionId".
            if constexpr (requires { m.connectionID; }) {
                return m.connectionID;
            } else {
                return std::nullopt;
            }
        },
        payload);
}

std::string_view BrowserMessage::kindName(Kind kind)
{
    // at() throws std::out_of_range for a value beyond the table instead of reading past its end.
    return kindNames.at(static_cast<std::size_t>(kind));
}

// The inverse of kindName: the position of the matching name is the kind. The match is exact, so
// "Ping" gives no kind, and decode then rejects the message.
std::optional<BrowserMessage::Kind> BrowserMessage::kindFromName(std::string_view name)
{
    for (std::size_t i = 0; i < kindNames.size(); ++i) {
        if (kindNames[i] == name) {
            return static_cast<Kind>(i);
        }
    }
    return std::nullopt;
}

// Ping and pong are the two kinds that pass both this test and travelsToChrome; the other eight
// travel one way.
bool BrowserMessage::travelsToTavlen(Kind kind)
{
    return kind == Kind::hello || kind == Kind::ping || kind == Kind::pong || kind == Kind::response ||
           kind == Kind::status;
}

bool BrowserMessage::travelsToChrome(Kind kind)
{
    // Written as exclusions, so a newly added kind counts as travelling to Chrome, and not to
    // Tavlen, until these two functions are changed.
    return kind != Kind::hello && kind != Kind::response && kind != Kind::status;
}

// Equality of the message kinds: member by member, texts by canonical equivalence like every other record.

bool operator==(const BrowserMessage::Hello& a, const BrowserMessage::Hello& b)
{
    return wire::sameText(a.profileID, b.profileID) && wire::sameText(a.profileName, b.profileName) &&
           wire::sameText(a.version, b.version);
}

bool operator==(const BrowserMessage::Welcome& a, const BrowserMessage::Welcome& b)
{
    return wire::sameText(a.connectionID, b.connectionID) && wire::sameText(a.version, b.version) &&
           a.selected == b.selected;
}

bool operator==(const BrowserMessage::Selection& a, const BrowserMessage::Selection& b)
{
    return wire::sameText(a.connectionID, b.connectionID) && a.selected == b.selected;
}

bool operator==(const BrowserMessage::Ping& a, const BrowserMessage::Ping& b)
{
    return wire::sameText(a.connectionID, b.connectionID);
}

bool operator==(const BrowserMessage::Pong& a, const BrowserMessage::Pong& b)
{
    return wire::sameText(a.connectionID, b.connectionID);
}

bool operator==(const BrowserMessage::Request& a, const BrowserMessage::Request& b)
{
    // The wait takes part in equality: a request without one differs from an otherwise equal
    // request that has one.
    return wire::sameText(a.connectionID, b.connectionID) && wire::sameText(a.executionID, b.executionID) &&
           a.sequence == b.sequence && a.request == b.request && a.wait == b.wait;
}

bool operator==(const BrowserMessage::Cancel& a, const BrowserMessage::Cancel& b)
{
    return wire::sameText(a.connectionID, b.connectionID) && wire::sameText(a.executionID, b.executionID) &&
           a.sequence == b.sequence && wire::sameText(a.requestID, b.requestID);
}

bool operator==(const BrowserMessage::Response& a, const BrowserMessage::Response& b)
{
    return wire::sameText(a.connectionID, b.connectionID) && wire::sameText(a.executionID, b.executionID) &&
           a.response == b.response;
}

bool operator==(const BrowserMessage::Status& a, const BrowserMessage::Status& b)
{
    return wire::sameText(a.connectionID, b.connectionID) && wire::sameText(a.executionID, b.executionID) &&
           a.status == b.status;
}

bool operator==(const BrowserMessage::Unavailable& a, const BrowserMessage::Unavailable& b)
{
    return wire::sameText(a.code, b.code) && wire::sameText(a.message, b.message);
}

// The version comes from the caller because a message does not store the one it was decoded with.
nlohmann::json BrowserMessage::encode(std::int64_t protocolVersion) const
{
    nlohmann::json object = nlohmann::json::object();
    object["v"] = protocolVersion;
    // Written here once for every kind that has a connection, which is why encodeFields leaves it
    // out. Hello and unavailable get no such key at all, not a null.
    if (const auto connection = connectionID()) {
        object["connectionId"] = *connection;
    }
    object["type"] = std::string(kindName(kind()));
    encodeFields(object, payload);
    return object;
}

std::string BrowserMessage::encodedBytes(std::int64_t protocolVersion) const
{
    return writeJson(encode(protocolVersion));
}

BrowserMessage
BrowserMessage::decode(const simdjson::dom::element& value, std::int64_t protocolVersion, WireSnapshotParts& parts)
{
    const wire::Members object(wire::requireObject(value, "A message"));
    // With protocolVersion 2, a message carrying "v": 1 and an unfamiliar "type" ends here as an
    // incompatible message rather than as a decoding error about its kind.
    if (wire::requiredInteger(object, "v") != protocolVersion) {
        throw BridgeFailure::invalidMessage();
    }
    const auto kind = kindFromName(wire::requiredText(object, "type"));
    if (!kind) {
        throw WireDecodingError("\"type\" is not a known message kind.");
    }
    // The chosen alternative fixes the kind of the result, so kind() returns the value just looked
    // up without its being stored separately.
    return BrowserMessage{decodeFields(*kind, object, parts)};
}

} // namespace tavlen
