/*
 * Turns the bytes of one frame into a typed BrowserMessage, or throws when the frame breaks a
 * limit, the schema or a rule between fields. decode parses the text into a JSON tree, runs
 * Interpreter over it with the caller's schema, builds the structs through the decode functions,
 * and then applies what depends on the message kind. A response with a snapshot gets a second
 * pass: its page tree is encoded again, checked against the "pageTree" definition of the schema
 * resource, and tested by rulesHold before the image header is compared. The order matters,
 * because the later rules read decoded structs and the kind is known only after decoding.
 * checkSchema runs the interpreter alone and reports a bool.
 */
#include "ReferenceWireCheck.h"

#include "Base64.h"
#include "BridgeFailure.h"
#include "BrowserConfiguration.h"
#include "BrowserPageTree.h"
#include "BrowserResources.h"
#include "JsonParse.h"
#include "JsonWriter.h"
#include "Utf8.h"
#include "WireCoding.h"
#include "WireFormats.h"

#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

// Copied from the check before frames were parsed in place, changed only where it had to become free functions.
namespace tavlen::reference {

namespace {

using json = nlohmann::json;

// Measured on the tree as encoded again, not on the part of the frame it came from. A text of
// exactly this size still passes.
constexpr std::size_t maximumPageTreeBytes = 4'194'304;
// Passed to parseJson both for the received frame and for the page tree read back after encoding.
constexpr int maximumJsonDepth = 64;
// Counts the nested calls of check, which also go one deeper for a $ref or a oneOf without moving
// into the value. It therefore has to exceed the JSON depth, and it ends a $ref that leads back to
// itself.
constexpr int maximumSchemaDepth = 256;
// Applies to the sum over all nodes of a tree, not to a single node.
constexpr std::size_t maximumFragments = 100'000;
// Base64 packs 3 bytes into 4 characters, so 44 characters give 33 bytes, enough for the 24 that
// imageHeaderMatches reads. As a multiple of 4, the cut does not split a group.
constexpr std::size_t imageHeaderCharacters = 44;
// Must equal the first 16 decoded image bytes. The width and height are read directly behind it,
// at offsets 16 and 20.
constexpr unsigned char pngHeader[16] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52};

// --- Typed field readers -------------------------------------------------------------------------------------

[[noreturn]] void fail(const char* key, const char* expected)
{
    // For example, fail("width", "a number") reports: "width" must be a number. Because it does
    // not return, callers may use the checked value right after the call.
    throw WireDecodingError(std::string("\"") + key + "\" must be " + expected + ".");
}

// Hands back the same reference, so a decoder can check and bind in one step. Without the check, a
// non-object would be reported as having a missing field.
const json& requireObject(const json& value, const char* what)
{
    if (!value.is_object()) {
        throw WireDecodingError(std::string(what) + " must be a JSON object.");
    }
    return value;
}

// Treats a null member like an absent one, and the readers below inherit that: null leaves an
// optional field empty and fails a required one. The pointer refers into the object and lives only
// as long as the parsed document.
const json* member(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

// A missing or null member fails with the same message as one of the wrong type, since the caller
// passes in the expected type.
const json& present(const json& object, const char* key, const char* expected)
{
    const json* value = member(object, key);
    if (!value) {
        fail(key, expected);
    }
    return *value;
}

// Accepts whole numbers that fit a signed 64-bit integer, in whatever form the parser stored them:
// 3 and 3.0 both give 3, while 3.5 gives nothing.
std::optional<std::int64_t> integerValue(const json& value)
{
    // is_number_integer is also true for unsigned values, so those are excluded here and get their
    // own range check below.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        // 9223372036854775807 is the largest value that passes; one more would turn negative in
        // the cast.
        if (u <= static_cast<std::uint64_t>(INT64_MAX)) {
            return static_cast<std::int64_t>(u);
        }
        return std::nullopt;
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The cast is undefined for a double out of range, so the range is tested first. The lower
        // bound, -2^63, is itself a valid result, but 2^63 is one too large, hence >= on one side
        // and < on the other.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
            return static_cast<std::int64_t>(d);
        }
    }
    return std::nullopt;
}

std::string requiredString(const json& object, const char* key)
{
    const json& value = present(object, key, "a string");
    if (!value.is_string()) {
        fail(key, "a string");
    }
    return value.get<std::string>();
}

// Only an absent or null member gives nullopt. One that is there with the wrong type still throws
// through requiredString, so a malformed field is not mistaken for a missing one. The other
// optional readers follow the same pattern.
std::optional<std::string> optionalString(const json& object, const char* key)
{
    return member(object, key) ? std::optional(requiredString(object, key)) : std::nullopt;
}

// Goes through integerValue, so 5.0 is read as 5, and a fraction or a number beyond 64 bits fails
// as "an integer".
std::int64_t requiredInteger(const json& object, const char* key)
{
    const auto value = integerValue(present(object, key, "an integer"));
    if (!value) {
        fail(key, "an integer");
    }
    return *value;
}

std::optional<std::int64_t> optionalInteger(const json& object, const char* key)
{
    return member(object, key) ? std::optional(requiredInteger(object, key)) : std::nullopt;
}

// Takes integers as well as fractions. An integer beyond 2^53 may be rounded by the conversion to
// double.
double requiredDouble(const json& object, const char* key)
{
    const json& value = present(object, key, "a number");
    if (!value.is_number()) {
        fail(key, "a number");
    }
    return value.get<double>();
}

std::optional<double> optionalDouble(const json& object, const char* key)
{
    return member(object, key) ? std::optional(requiredDouble(object, key)) : std::nullopt;
}

bool requiredBool(const json& object, const char* key)
{
    const json& value = present(object, key, "a boolean");
    if (!value.is_boolean()) {
        fail(key, "a boolean");
    }
    return value.get<bool>();
}

std::optional<bool> optionalBool(const json& object, const char* key)
{
    return member(object, key) ? std::optional(requiredBool(object, key)) : std::nullopt;
}

const json& requiredObject(const json& object, const char* key)
{
    const json& value = present(object, key, "an object");
    if (!value.is_object()) {
        fail(key, "an object");
    }
    return value;
}

// The result points into the object passed in and is nullptr for an absent or null member; any
// other non-object throws.
const json* optionalObject(const json& object, const char* key)
{
    return member(object, key) ? &requiredObject(object, key) : nullptr;
}

const json& requiredArray(const json& object, const char* key)
{
    const json& value = present(object, key, "an array");
    if (!value.is_array()) {
        fail(key, "an array");
    }
    return value;
}

// A single item that is not a string fails the whole array under the array's key. An empty array
// is valid and gives an empty vector.
std::vector<std::string> requiredStrings(const json& object, const char* key)
{
    const json& array = requiredArray(object, key);
    std::vector<std::string> result;
    for (const auto& item : array) {
        if (!item.is_string()) {
            fail(key, "an array of strings");
        }
        result.push_back(item.get<std::string>());
    }
    return result;
}

// Keeps an absent list (nullopt) apart from an empty one (a vector without items).
std::optional<std::vector<std::string>> optionalStrings(const json& object, const char* key)
{
    return member(object, key) ? std::optional(requiredStrings(object, key)) : std::nullopt;
}

// --- Typed decoders ------------------------------------------------------------------------------------------

BrowserRect decodeRect(const json& value)
{
    const auto& object = requireObject(value, "A rectangle");
    // Braced initializers are evaluated from left to right, so with several bad fields the error
    // names the first in this order.
    return {requiredDouble(object, "x"),
            requiredDouble(object, "y"),
            requiredDouble(object, "width"),
            requiredDouble(object, "height")};
}

std::optional<BrowserRect> decodeOptionalRect(const json& object, const char* key)
{
    if (const auto* rect = optionalObject(object, key)) {
        return decodeRect(*rect);
    }
    return std::nullopt;
}

// Checks types only. The permitted ranges are enforced later by validateCaptureSettings, for
// requests that carry a viewport.
BrowserCaptureSettings decodeCaptureSettings(const json& value)
{
    const auto& object = requireObject(value, "Capture settings");
    return {requiredInteger(object, "width"),
            requiredInteger(object, "height"),
            requiredDouble(object, "deviceScaleFactor"),
            requiredBool(object, "mobile")};
}

BrowserRequest decodeRequest(const json& value)
{
    const auto& object = requireObject(value, "A request");
    BrowserRequest request;
    request.requestID = requiredString(object, "requestId");
    const auto command = browserCommandFromName(requiredString(object, "command"));
    // A string that names no command is a decoding error here, even if the schema let it through.
    if (!command) {
        throw WireDecodingError("\"command\" is not a known command.");
    }
    request.command = *command;
    request.sessionID = optionalString(object, "sessionId");
    request.url = optionalString(object, "url");
    if (const auto* viewport = optionalObject(object, "viewport")) {
        request.viewport = decodeCaptureSettings(*viewport);
    }
    return request;
}

BrowserToolError decodeToolError(const json& value)
{
    const auto& object = requireObject(value, "A tool error");
    return {requiredString(object, "code"), requiredString(object, "message")};
}

BrowserStatus decodeStatus(const json& value)
{
    const auto& object = requireObject(value, "A status");
    BrowserStatus status;
    status.state = requiredString(object, "state");
    status.sessionID = optionalString(object, "sessionId");
    status.busy = requiredBool(object, "busy");
    status.operationsRemaining = requiredInteger(object, "operationsRemaining");
    status.expiresAt = optionalDouble(object, "expiresAt");
    // An error that is present must be complete: decodeToolError throws if its code or message is
    // missing.
    if (const auto* error = optionalObject(object, "lastError")) {
        status.lastError = decodeToolError(*error);
    }
    return status;
}

// Reads one node without looking at the rest of the tree. Whether children and headers name real
// nodes, and whether fragments fit the text, is left to rulesHold.
BrowserPageTree::Node decodeNode(const json& value)
{
    const auto& object = requireObject(value, "A page-tree node");
    BrowserPageTree::Node node;
    node.id = requiredString(object, "id");
    node.children = requiredStrings(object, "children");
    node.kind = requiredString(object, "kind");
    node.frameId = requiredString(object, "frameId");
    node.bounds = decodeOptionalRect(object, "bounds");
    for (const auto& item : requiredArray(object, "fragments")) {
        const auto& fragment = requireObject(item, "A fragment");
        // Start and length are taken as they come, negative values included; fragmentsFit refuses
        // those later.
        node.fragments.push_back({requiredInteger(fragment, "start"),
                                  requiredInteger(fragment, "length"),
                                  decodeRect(requiredObject(fragment, "bounds"))});
    }
    // Visibility itself is required, but its clip may be absent or null.
    const auto& visibility = requiredObject(object, "visibility");
    node.visibility = {requiredBool(visibility, "rendered"),
                       requiredBool(visibility, "cssVisible"),
                       decodeOptionalRect(visibility, "clip"),
                       requiredString(visibility, "clipping"),
                       requiredString(visibility, "occlusion")};
    node.source = requiredString(object, "source");
    node.role = optionalString(object, "role");
    node.text = optionalString(object, "text");
    node.name = optionalString(object, "name");
    node.description = optionalString(object, "description");
    node.nameSource = optionalString(object, "nameSource");
    node.value = optionalString(object, "value");
    // An empty "states" object still creates a States value, with every field unset, which differs
    // from having no "states" member at all.
    if (const auto* states = optionalObject(object, "states")) {
        node.states = BrowserPageTree::States{optionalString(*states, "checked"),
                                              optionalString(*states, "pressed"),
                                              optionalBool(*states, "selected"),
                                              optionalBool(*states, "expanded"),
                                              optionalBool(*states, "disabled"),
                                              optionalBool(*states, "readonly"),
                                              optionalBool(*states, "required")};
    }
    if (const auto* structure = optionalObject(object, "structure")) {
        node.structure = BrowserPageTree::Structure{optionalInteger(*structure, "level"),
                                                    optionalInteger(*structure, "row"),
                                                    optionalInteger(*structure, "column"),
                                                    optionalInteger(*structure, "rowSpan"),
                                                    optionalInteger(*structure, "columnSpan"),
                                                    optionalStrings(*structure, "headers")};
    }
    return node;
}

BrowserPageTree decodePageTree(const json& value)
{
    const auto& object = requireObject(value, "A page tree");
    BrowserPageTree tree;
    tree.snapshotId = requiredString(object, "snapshotId");
    tree.startedAt = requiredString(object, "startedAt");
    tree.finishedAt = requiredString(object, "finishedAt");
    tree.status = requiredString(object, "status");
    tree.reasons = requiredStrings(object, "reasons");
    // Nodes keep the order of the array. rulesHold depends on it, because a child must stand
    // behind its parent.
    for (const auto& node : requiredArray(object, "nodes")) {
        tree.nodes.push_back(decodeNode(node));
    }
    return tree;
}

BrowserSnapshot decodeSnapshot(const json& value)
{
    const auto& object = requireObject(value, "A snapshot");
    BrowserSnapshot snapshot;
    snapshot.url = requiredString(object, "url");
    const auto& geometry = requireObject(requiredObject(object, "geometry"), "A geometry");
    snapshot.geometry = {requiredDouble(geometry, "width"),
                         requiredDouble(geometry, "height"),
                         requiredDouble(geometry, "pageX"),
                         requiredDouble(geometry, "pageY"),
                         requiredDouble(geometry, "offsetX"),
                         requiredDouble(geometry, "offsetY"),
                         requiredDouble(geometry, "scale"),
                         requiredDouble(geometry, "zoom")};
    snapshot.contentRect = decodeRect(requiredObject(object, "contentRect"));
    snapshot.imageWidth = requiredInteger(object, "imageWidth");
    snapshot.imageHeight = requiredInteger(object, "imageHeight");
    // Kept as base64 text. Only its beginning is decoded, when imageHeaderMatches compares it with
    // imageWidth and imageHeight.
    snapshot.imageBase64 = requiredString(object, "imageBase64");
    snapshot.snapshotID = requiredString(object, "snapshotId");
    snapshot.capturedAt = requiredString(object, "capturedAt");
    snapshot.pageTree = decodePageTree(requiredObject(object, "pageTree"));
    return snapshot;
}

BrowserResponse decodeResponse(const json& value)
{
    const auto& object = requireObject(value, "A response");
    BrowserResponse response;
    response.requestID = optionalString(object, "requestId");
    response.status = decodeStatus(requiredObject(object, "status"));
    response.ok = requiredBool(object, "ok");
    if (const auto* snapshot = optionalObject(object, "snapshot")) {
        response.snapshot = decodeSnapshot(*snapshot);
    }
    if (const auto* error = optionalObject(object, "error")) {
        response.error = decodeToolError(*error);
    }
    return response;
}

// Chooses the payload from "type" and reads only the fields that kind needs. It does not look for
// surplus members; the schema check before it does that.
BrowserMessage decodeMessage(const json& value, std::int64_t protocolVersion)
{
    using M = BrowserMessage;
    using Kind = M::Kind;
    const auto& o = requireObject(value, "A message");
    // Tested before the type, so a message of another protocol version is refused as invalid
    // whatever else it contains.
    if (requiredInteger(o, "v") != protocolVersion) {
        throw BridgeFailure::invalidMessage();
    }
    const auto kind = M::kindFromName(requiredString(o, "type"));
    if (!kind) {
        throw WireDecodingError("\"type\" is not a known message kind.");
    }
    switch (*kind) {
    case Kind::hello:
        return {
            M::Hello{requiredString(o, "profileId"), requiredString(o, "profileName"), requiredString(o, "version")}};
    case Kind::welcome:
        return {
            M::Welcome{requiredString(o, "connectionId"), requiredString(o, "version"), requiredBool(o, "selected")}};
    case Kind::selection:
        return {M::Selection{requiredString(o, "connectionId"), requiredBool(o, "selected")}};
    case Kind::ping:
        return {M::Ping{requiredString(o, "connectionId")}};
    case Kind::pong:
        return {M::Pong{requiredString(o, "connectionId")}};
    case Kind::request: {
        M::Request request{requiredString(o, "connectionId"),
                           optionalString(o, "executionId"),
                           requiredInteger(o, "sequence"),
                           decodeRequest(requiredObject(o, "request"))};
        // The wait may be left out, but once present it needs both integers.
        if (const auto* wait = optionalObject(o, "wait")) {
            request.wait = M::AnswerWait{requiredInteger(*wait, "sentAt"), requiredInteger(*wait, "ms")};
        }
        return {std::move(request)};
    }
    case Kind::cancel:
        return {M::Cancel{requiredString(o, "connectionId"),
                          requiredString(o, "executionId"),
                          requiredInteger(o, "sequence"),
                          requiredString(o, "requestId")}};
    case Kind::response:
        return {M::Response{requiredString(o, "connectionId"),
                            optionalString(o, "executionId"),
                            decodeResponse(requiredObject(o, "response"))}};
    case Kind::status:
        return {M::Status{requiredString(o, "connectionId"),
                          optionalString(o, "executionId"),
                          decodeStatus(requiredObject(o, "status"))}};
    case Kind::unavailable:
        return {M::Unavailable{requiredString(o, "code"), requiredString(o, "message")}};
    }
    // Each case above returns, so this is reached only by an enum value outside the listed kinds.
    throw WireDecodingError("Unknown message kind.");
}

// --- The schema interpreter ----------------------------------------------------------------------------------

bool isWholeNumber(const json& value)
{
    // Used on schema limits such as maxItems: 2 and 2.0 count as limits, while 2.5 or "2" makes
    // the caller ignore the keyword.
    if (!value.is_number()) {
        return false;
    }
    const double d = value.get<double>();
    return std::isfinite(d) && d == std::trunc(d);
}

// A schema entry that is not a number counts as absent, so the fallback is used instead of an
// error.
double numberOr(const json& node, const char* key, double fallback)
{
    const auto it = node.find(key);
    return it != node.end() && it->is_number() ? it->get<double>() : fallback;
}

// Unlike optionalObject, this does not throw for a member of the wrong kind; it returns nullptr
// and the caller decides what that means.
const json* objectMember(const json& node, const char* key)
{
    const auto it = node.find(key);
    return it != node.end() && it->is_object() ? &*it : nullptr;
}

// Walks the elements of an array or the member values of an object. An empty container passes.
bool allObjects(const json& container)
{
    for (const auto& item : container) {
        if (!item.is_object()) {
            return false;
        }
    }
    return true;
}

// Counts Unicode code points in UTF-8 text by skipping continuation bytes, which have the form
// 10xxxxxx. An "é" stored as C3 A9 counts once, and so does a four-byte emoji, which fragmentsFit
// would count as two units.
std::size_t scalarCount(const std::string& text)
{
    std::size_t count = 0;
    for (const char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

// Evaluates the schema keywords used here directly on the JSON tree. It holds only a reference to
// the schema and one flag computed on construction, and its checks are const, so one instance can
// serve any number of values.
class Interpreter
{
public:
    explicit Interpreter(const json& schema)
        : m_schema(schema)
    {
        // Every entry of $defs must be an object. One that is not makes the whole set unusable,
        // and then each $ref and each page tree is refused.
        const auto* definitions = m_schema.is_object() ? objectMember(m_schema, "$defs") : nullptr;
        m_definitionsUsable = definitions && allObjects(*definitions);
    }

    // Tells whether the value satisfies one schema node, recursing for references, alternatives,
    // elements and members. $ref comes first, then oneOf, and either decides alone; otherwise
    // const and enum must hold before the type is examined. Outside callers start at depth 0. A
    // schema node that is not an object accepts nothing.
    bool check(const json& value, const json& node, int depth) const
    {
        if (!node.is_object() || depth > maximumSchemaDepth) {
            return false;
        }
        // Keywords beside a $ref are not looked at. A $ref that is not a string is passed over,
        // and the rest of the node applies.
        if (const auto ref = node.find("$ref"); ref != node.end() && ref->is_string()) {
            const auto& text = ref->get_ref<const std::string&>();
            std::size_t offset = 0;
            // Drops the first eight characters, the length of "#/$defs/", so "#/$defs/pageTree"
            // leaves "pageTree". The inner loop moves over a whole UTF-8 sequence, so that a
            // multi-byte character counts as one. A shorter text ends with the offset at its size,
            // which substr still accepts.
            for (int skipped = 0; skipped < 8 && offset < text.size(); ++skipped) {
                do {
                    ++offset;
                } while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80);
            }
            // An unknown name makes the value fail instead of throwing.
            const json* target = m_definitionsUsable ? definition(std::string_view(text).substr(offset)) : nullptr;
            return target && check(value, *target, depth + 1);
        }
        if (const auto oneOf = node.find("oneOf"); oneOf != node.end() && oneOf->is_array() && allObjects(*oneOf)) {
            int satisfied = 0;
            // Every alternative is tried, since a second match must turn the result into a
            // failure. With an empty list nothing matches and the value is refused.
            for (const auto& alternative : *oneOf) {
                satisfied += check(value, alternative, depth + 1) ? 1 : 0;
            }
            return satisfied == 1;
        }
        // A match does not end the check, because enum and type still apply. The JSON library
        // compares numbers across their stored forms, so 1 equals 1.0.
        if (const auto constant = node.find("const"); constant != node.end() && !(value == *constant)) {
            return false;
        }
        // An empty list refuses every value.
        if (const auto options = node.find("enum"); options != node.end() && options->is_array()) {
            bool found = false;
            for (const auto& option : *options) {
                if (value == option) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                return false;
            }
        }
        const auto typeEntry = node.find("type");
        // Without a type, the value is accepted once const and enum have passed. Limits,
        // properties and items are read only under their type.
        if (typeEntry == node.end() || !typeEntry->is_string()) {
            return true;
        }
        const auto& type = typeEntry->get_ref<const std::string&>();
        if (type == "null") {
            return value.is_null();
        }
        if (type == "boolean") {
            return value.is_boolean();
        }
        if (type == "integer" || type == "number") {
            if (!value.is_number()) {
                return false;
            }
            // Bounds are compared as doubles, so integers beyond 2^53 may be rounded first.
            const double number = value.get<double>();
            // "integer" is about the value and not the notation: 4.0 passes and 4.5 fails.
            if (!std::isfinite(number) || (type == "integer" && number != std::round(number))) {
                return false;
            }
            const double negativeInfinity = -std::numeric_limits<double>::infinity();
            // The bound is inclusive. Without a minimum, negative infinity stands in and any
            // finite number passes.
            if (!(numberOr(node, "minimum", negativeInfinity) <= number)) {
                return false;
            }
            if (const auto maximum = node.find("maximum");
                maximum != node.end() && maximum->is_number() && !(maximum->get<double>() >= number)) {
                return false;
            }
            // Strict, unlike minimum: with a bound of 0, the value 0 fails and 0.5 passes.
            return numberOr(node, "exclusiveMinimum", negativeInfinity) < number;
        }
        if (type == "string") {
            // The type test must come first, because get_ref throws on a value that is not a
            // string.
            return value.is_string() && checkString(value.get_ref<const std::string&>(), node);
        }
        if (type == "array") {
            const json* items = objectMember(node, "items");
            // An array schema without an "items" object refuses even an empty array.
            if (!value.is_array() || !items) {
                return false;
            }
            // A size equal to maxItems passes. A limit that is not a whole number is ignored.
            if (const auto maxItems = node.find("maxItems");
                maxItems != node.end() && isWholeNumber(*maxItems) &&
                static_cast<double>(value.size()) > maxItems->get<double>()) {
                return false;
            }
            for (const auto& element : value) {
                if (!check(element, *items, depth + 1)) {
                    return false;
                }
            }
            return true;
        }
        if (type == "object") {
            const json* properties = objectMember(node, "properties");
            // All declared property schemas must be objects, including those for members the value
            // does not have.
            if (!value.is_object() || !properties || !allObjects(*properties)) {
                return false;
            }
            if (const auto required = node.find("required"); required != node.end() && required->is_array()) {
                // The required list counts only if all its entries are strings; one other entry
                // switches the whole list off. The flag also keeps get_ref from throwing in the
                // loop below.
                bool allTexts = true;
                for (const auto& name : *required) {
                    allTexts = allTexts && name.is_string();
                }
                for (const auto& name : *required) {
                    // A member holding null counts as there, unlike in the field readers. Whether
                    // null is allowed is up to the schema of that property.
                    if (allTexts && !value.contains(name.get_ref<const std::string&>())) {
                        return false;
                    }
                }
            }
            for (const auto& [key, memberValue] : value.items()) {
                const auto declared = properties->find(key);
                // Objects are closed: a member without a declared property fails the whole object.
                if (declared == properties->end() || !check(memberValue, *declared, depth + 1)) {
                    return false;
                }
            }
            return true;
        }
        // A type name not handled above puts no limit on the value.
        return true;
    }

    // The old page-tree check: encode with sorted keys, refuse above 4 MiB, read back, check against "pageTree".
    void checkPageTree(const BrowserPageTree& tree) const
    {
        // The schema sees the tree as encode writes it, not as it arrived. Leaving slashes
        // unescaped affects the size test, as "/" then takes one byte instead of two.
        const std::string encoded = writeJson(tree.encode(), {.escapeSlashes = false});
        if (encoded.size() > maximumPageTreeBytes) {
            throw BridgeFailure::invalidMessage();
        }
        const json* pageTree = m_definitionsUsable ? definition("pageTree") : nullptr;
        if (!pageTree) {
            throw BridgeFailure::invalidMessage();
        }
        const auto read = parseJson(encoded, maximumJsonDepth);
        if (!read) {
            throw WireDecodingError("The encoded page tree does not read back as JSON.");
        }
        // Starts again at depth 0, so the nesting of the surrounding frame does not use up the
        // schema depth.
        if (!check(*read, *pageTree, 0)) {
            throw BridgeFailure::invalidMessage();
        }
    }

private:
    bool checkString(const std::string& value, const json& node) const
    {
        const auto minLength = node.find("minLength");
        const auto maxLength = node.find("maxLength");
        // The characters are counted only if at least one limit is usable, which spares a pass
        // over long texts without one.
        const bool boundsLength = (minLength != node.end() && isWholeNumber(*minLength)) ||
                                  (maxLength != node.end() && isWholeNumber(*maxLength));
        if (boundsLength) {
            // Lengths are in code points, not bytes, and both limits are inclusive: "é" satisfies
            // a maxLength of 1.
            const auto length = static_cast<double>(scalarCount(value));
            if (minLength != node.end() && isWholeNumber(*minLength) && minLength->get<double>() > length) {
                return false;
            }
            if (maxLength != node.end() && isWholeNumber(*maxLength) && maxLength->get<double>() < length) {
                return false;
            }
        }
        if (const auto pattern = node.find("pattern"); pattern != node.end() && pattern->is_string()) {
            if (!wire_format::patternFound(pattern->get_ref<const std::string&>(), value)) {
                return false;
            }
        }
        // Reached only after length and pattern have passed, so a string has to satisfy all three.
        if (const auto format = node.find("format"); format != node.end() && format->is_string()) {
            return wire_format::formatAccepts(format->get_ref<const std::string&>(), value);
        }
        return true;
    }

    // Call it only when m_definitionsUsable is true, since at throws if $defs is missing. The
    // result points into the schema.
    const json* definition(std::string_view name) const
    {
        const auto& definitions = m_schema.at("$defs");
        const auto it = definitions.find(name);
        return it == definitions.end() ? nullptr : &*it;
    }

    // Not a copy, so the schema must outlive the interpreter.
    const json& m_schema;
    bool m_definitionsUsable = false;
};

// --- Semantic rules ------------------------------------------------------------------------------------------

std::string idKey(const std::string& id)
{
    // Text in plain ASCII is unchanged by NFC, so normalizing is skipped unless a byte of 0x80 or
    // more turns up.
    for (const char c : id) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return normalizedNFC(id);
        }
    }
    return id;
}

// Returns one entry for each UTF-16 unit of the text, true where the unit is the second half of a
// surrogate pair. "a" followed by an emoji beyond U+FFFF gives false, false, true. The text must
// be well-formed UTF-8, because the width comes from the lead byte alone.
std::vector<bool> lowSurrogateUnits(std::string_view text)
{
    std::vector<bool> units;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units.push_back(false);
        if (width == 4) {
            units.push_back(true);
        }
        i += width;
    }
    return units;
}

bool fragmentsFit(const BrowserPageTree::Node& node)
{
    if (node.fragments.empty()) {
        return true;
    }
    // A node without text is treated as having an empty one, so only fragments with start 0 and
    // length 0 fit it.
    const std::vector<bool> units = lowSurrogateUnits(node.text.value_or(std::string()));
    const auto n = static_cast<std::int64_t>(units.size());
    // A boundary splits a pair when the unit right after it is a second half. Both ends of the
    // text are excluded: 0 splits nothing, and n would index past the vector.
    const auto splitsPair = [&](std::int64_t boundary) {
        return boundary > 0 && boundary < n && units[static_cast<std::size_t>(boundary)];
    };
    for (const auto& fragment : node.fragments) {
        // Comparing the length with n - start avoids adding two large numbers that could overflow.
        // The sum in the next test is then at most n.
        if (fragment.start < 0 || fragment.length < 0 || fragment.start > n || fragment.length > n - fragment.start) {
            return false;
        }
        // In "a", an emoji and "b" there are 4 units. Start 1 with length 2 covers the emoji and
        // ends at 3, which passes; length 1 would end at 2, inside the pair, and is refused.
        if (splitsPair(fragment.start) || splitsPair(fragment.start + fragment.length)) {
            return false;
        }
    }
    return true;
}

// Checks what the schema cannot express: relations between fields and between nodes. It returns
// false at the first broken rule without saying which.
bool rulesHold(const BrowserPageTree& tree, std::string_view snapshotID)
{
    if (!textEqual(tree.snapshotId, snapshotID)) {
        return false;
    }
    // The two are compared as they were received, without parsing them into times. Equal values
    // pass.
    if (tree.finishedAt < tree.startedAt) {
        return false;
    }
    if (tree.status == "unavailable" && !tree.nodes.empty()) {
        return false;
    }
    // Ties the two together both ways: a complete tree must give no reasons, and any other status
    // must give at least one.
    if ((tree.status == "complete") != tree.reasons.empty()) {
        return false;
    }
    // All ids are collected before any child is looked up, because children stand later in the
    // list than their parents.
    std::unordered_map<std::string, std::size_t> positions;
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
        // emplace refuses a key that is already there, so two nodes with the same normalized id
        // fail the tree.
        if (!positions.emplace(idKey(tree.nodes[i].id), i).second) {
            return false;
        }
    }
    std::unordered_set<std::string> seenChildren;
    std::size_t fragmentCount = 0;
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
        const auto& node = tree.nodes[i];
        for (const auto& child : node.children) {
            std::string key = idKey(child);
            const auto found = positions.find(key);
            // A child must exist, stand after its parent and be listed only once in the whole
            // tree. As positions rise from parent to child, no node can be its own ancestor: the
            // node at position 2 may name the one at 5, but not 2 or 1. The key is moved last,
            // after the lookup is finished with it.
            if (found == positions.end() || found->second <= i || !seenChildren.insert(std::move(key)).second) {
                return false;
            }
        }
        if (node.structure && node.structure->headers) {
            for (const auto& header : *node.structure->headers) {
                // Headers only have to exist. They may stand before or after the node, and several
                // nodes may share one.
                if (!positions.contains(idKey(header))) {
                    return false;
                }
            }
        }
        if (!fragmentsFit(node)) {
            return false;
        }
        fragmentCount += node.fragments.size();
    }
    return fragmentCount <= maximumFragments;
}

// Throws unless the tree passes both the schema and rulesHold. The schema comes from the resource,
// not from the one handed to decode, and has to stay alive in this function while the interpreter
// refers to it.
void validatePageTree(const BrowserPageTree& tree, std::string_view snapshotID)
{
    // The old validate loaded a validator from the bundle resources each time.
    const auto schema = parseJson(loadBrowserResource("schema"));
    if (!schema || !schema->is_object()) {
        throw WireDecodingError("The \"schema\" resource is not a JSON object.");
    }
    BrowserConfiguration::load();
    Interpreter(*schema).checkPageTree(tree);
    if (!rulesHold(tree, snapshotID)) {
        throw BridgeFailure::invalidMessage();
    }
}

// The caller must make sure that four bytes follow the offset. The bytes 00 00 05 00 give 0x500,
// that is 1280.
std::uint32_t bigEndian32(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Without the cast, a char of 0x80 or more could be negative and would set the upper bits
        // of the result.
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    }
    return value;
}

// Compares the stated image size with the one in the image's own header. The rest of the image is
// not decoded here, so a match says nothing about its pixels.
bool imageHeaderMatches(const BrowserSnapshot& snapshot)
{
    const std::string_view prefix = std::string_view(snapshot.imageBase64).substr(0, imageHeaderCharacters);
    const auto bytes = base64Decode(prefix);
    // 24 bytes are the 16 of the fixed header plus 4 each for width and height. The size test must
    // come before the reads below, which do not check bounds.
    if (!bytes || bytes->size() < 24 || bytes->compare(0, 16, reinterpret_cast<const char*>(pngHeader), 16) != 0) {
        return false;
    }
    return bigEndian32(*bytes, 16) == snapshot.imageWidth && bigEndian32(*bytes, 20) == snapshot.imageHeight;
}

// Both sides may run from 1 to 8'000'000 inclusive, and the scale must be finite and above 0. A
// failure carries its own text and code, unlike the general invalid-message failure.
void validateCaptureSettings(const BrowserCaptureSettings& settings)
{
    const bool sidesInRange =
        settings.width >= 1 && settings.width <= 8'000'000 && settings.height >= 1 && settings.height <= 8'000'000;
    if (!sidesInRange || !std::isfinite(settings.deviceScaleFactor) || !(settings.deviceScaleFactor > 0)) {
        throw BridgeFailure(bridge_text::invalidCaptureSettings, bridge_code::invalidRequest);
    }
}

} // namespace

BrowserMessage decode(const nlohmann::json& schema, const BrowserLimits& limits, std::string_view data)
{
    const auto size = static_cast<std::int64_t>(data.size());
    // The kind is still unknown, so the limit for results applies to every frame, before any
    // parsing is spent on it.
    if (size > limits.resultBytes) {
        throw BridgeFailure::invalidMessage();
    }
    const auto value = parseJson(data, maximumJsonDepth);
    // An array gets past this test, but decodeMessage accepts only an object.
    if (!value || !(value->is_object() || value->is_array())) {
        throw WireDecodingError("The message is not a JSON object or array.");
    }
    // The schema is passed twice: once as the source of $defs and once as the node to start from.
    if (!Interpreter(schema).check(*value, schema, 0)) {
        throw BridgeFailure::invalidMessage();
    }
    BrowserMessage message = decodeMessage(*value, BrowserConfiguration::load().protocolVersion);
    // Only a response may use the larger allowance. With limits of 1000 for requests and 5000 for
    // results, a ping of 2000 bytes passes the first test and fails here.
    if (message.kind() != BrowserMessage::Kind::response && size > limits.requestBytes) {
        throw BridgeFailure::invalidMessage();
    }
    if (const auto* request = std::get_if<BrowserMessage::Request>(&message.payload)) {
        const bool bound = request->executionID.has_value();
        // An execution id must be present for every command except status, and must be absent for
        // status. Both a missing and a surplus id are refused.
        if (bound != (request->request.command != BrowserCommand::status)) {
            throw BridgeFailure::invalidMessage();
        }
        if (request->request.viewport) {
            validateCaptureSettings(*request->request.viewport);
        }
    } else if (const auto* response = std::get_if<BrowserMessage::Response>(&message.payload)) {
        // A response without a snapshot needs no further checks.
        if (const auto& snapshot = response->response.snapshot) {
            // The tree must carry the id of the snapshot around it. This runs before the image
            // test, so a bad tree is what gets reported when both are wrong.
            validatePageTree(snapshot->pageTree, snapshot->snapshotID);
            if (!imageHeaderMatches(*snapshot)) {
                throw BridgeFailure::invalidMessage();
            }
        }
    }
    return message;
}

// Checks a value against any single node, while references in that node are resolved in the $defs
// of the schema. It returns false for a mismatch and applies none of the size limits or rules of
// decode.
bool checkSchema(const nlohmann::json& schema, const nlohmann::json& value, const nlohmann::json& node)
{
    return Interpreter(schema).check(value, node, 0);
}

} // namespace tavlen::reference
