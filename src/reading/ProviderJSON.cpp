/*
 * Builds, compares and writes out immutable JSON values whose copies share one payload. A response
 * body passes two gates in parse: the structural scanner first, then the general parser, whose
 * tree fromJson copies recursively into shared payloads. On the way out, toJson rebuilds an
 * nlohmann tree that encoded hands to the writer. Member lookup and equality both treat
 * canonically equivalent text as the same text, so a key can match without being byte-equal.
 */
#include "ProviderJSON.h"

#include "JsonParse.h"
#include "ProviderFailure.h"
#include "ProviderJSONScanner.h"
#include "Utf8.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>
#include <variant>

namespace tavlen {

// The alternatives stand in the order of Kind's first five enumerators, because kind() casts the
// variant index to Kind. Null has no alternative here: it is an empty pointer. Reordering one list
// without the other would make values report the wrong kind.
struct ProviderJSON::Payload
{
    std::variant<Object, Array, std::string, double, bool> value;
};

namespace {

// The member whose key is canonically equivalent to key. Byte-equal keys are found by the map itself; only a
// non-ASCII key on either side can be equivalent without being byte-equal.
const ProviderJSON* findMember(const ProviderJSON::Object& object, std::string_view key)
{
    if (const auto found = object.find(key); found != object.end()) {
        return &found->second;
    }
    const bool keyIsASCII = isASCII(key);
    for (const auto& [candidate, value] : object) {
        // Two ASCII keys that differ in bytes cannot be equivalent, so the costlier comparison is
        // skipped for them. Looking up "id" therefore tests just the non-ASCII candidates, while a
        // non-ASCII key is tested against each candidate until one matches.
        if ((!keyIsASCII || !isASCII(candidate)) && textEqual(candidate, key)) {
            return &value;
        }
    }
    return nullptr;
}

// With equal sizes, one direction of lookup is enough, provided neither object holds two
// equivalent keys. The scanner refuses such pairs in a parsed body, but object() does not check
// for them.
bool objectsEqual(const ProviderJSON::Object& a, const ProviderJSON::Object& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    // The two maps cannot be walked side by side: they sort by bytes, and equivalent spellings of
    // one key may sort to different places.
    for (const auto& [key, value] : a) {
        const ProviderJSON* other = findMember(b, key);
        if (!other || !(value == *other)) {
            return false;
        }
    }
    return true;
}

bool providerJSONArraysEqual(const ProviderJSON::Array& a, const ProviderJSON::Array& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

ProviderJSON ProviderJSON::object(Object members)
{
    return ProviderJSON(std::make_shared<const Payload>(Payload{std::move(members)}));
}

ProviderJSON ProviderJSON::array(Array elements)
{
    return ProviderJSON(std::make_shared<const Payload>(Payload{std::move(elements)}));
}

ProviderJSON ProviderJSON::string(std::string text)
{
    return ProviderJSON(std::make_shared<const Payload>(Payload{std::move(text)}));
}

ProviderJSON ProviderJSON::number(double value)
{
    // JSON has no spelling for NaN or infinity, and a stored NaN would make a value unequal to its
    // own copy.
    if (!std::isfinite(value)) {
        throw std::invalid_argument("a provider JSON number must be finite");
    }
    return ProviderJSON(std::make_shared<const Payload>(Payload{value}));
}

ProviderJSON ProviderJSON::boolean(bool value)
{
    return ProviderJSON(std::make_shared<const Payload>(Payload{value}));
}

ProviderJSON ProviderJSON::parse(std::string_view body)
{
    // The raw bytes are scanned first because an nlohmann object holds a key just once, so a
    // repeated key could no longer be seen in the finished tree.
    if (!ProviderJSONScanner(body).scanDocument()) {
        throw ProviderFailure::invalidProviderResponse();
    }
    // The scanner only delimits scalars; the general parser judges them, and refuses a NUL byte, which nlohmann's
    // reader alone would take for the end of the body ("6\0anything" reads as 6).
    const std::optional<nlohmann::json> tree = parseJson(body, maximumDepth + 1);
    if (!tree) {
        throw ProviderFailure::invalidProviderResponse();
    }
    std::optional<ProviderJSON> value = fromJson(*tree);
    // A refusal by fromJson is turned into the same failure as the two gates above, so callers
    // handle one error for a bad body.
    if (!value) {
        throw ProviderFailure::invalidProviderResponse();
    }
    return std::move(*value);
}

// Recurses as deep as the tree goes. A refusal at any level drops the whole value, so no partly
// converted object or array is returned.
std::optional<ProviderJSON> ProviderJSON::fromJson(const nlohmann::json& value)
{
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    case Type::null:
        return null();
    case Type::boolean:
        return boolean(value.get<bool>());
    case Type::string:
        return string(value.get<std::string>());
    case Type::number_integer:
        // Integers beyond 2^53 in magnitude may be rounded here and in the unsigned case:
        // 9007199254740993 is stored as 9007199254740992.
        return number(static_cast<double>(value.get<std::int64_t>()));
    case Type::number_unsigned:
        return number(static_cast<double>(value.get<std::uint64_t>()));
    case Type::number_float: {
        const double number = value.get<double>();
        // Tested before the factory is called, since that would throw where this function promises
        // an empty result.
        if (!std::isfinite(number)) {
            return std::nullopt;
        }
        // The class name is needed because the local variable hides the factory of the same name.
        return ProviderJSON::number(number);
    }
    case Type::object: {
        Object members;
        for (const auto& [key, member] : value.items()) {
            std::optional<ProviderJSON> decoded = fromJson(member);
            if (!decoded) {
                return std::nullopt;
            }
            // Keys are kept byte for byte. Two canonically equivalent spellings in the tree would
            // both be stored, because only the scanner merges them for comparison.
            members.emplace(key, std::move(*decoded));
        }
        return object(std::move(members));
    }
    case Type::array: {
        Array elements;
        elements.reserve(value.size());
        for (const auto& element : value) {
            std::optional<ProviderJSON> decoded = fromJson(element);
            if (!decoded) {
                return std::nullopt;
            }
            elements.push_back(std::move(*decoded));
        }
        return array(std::move(elements));
    }
    case Type::binary:
    case Type::discarded:
        break;
    }
    return std::nullopt;
}

ProviderJSON::Kind ProviderJSON::kind() const
{
    if (!m_payload) {
        return Kind::null;
    }
    // A string, for example, sits at index 2, which is the value of Kind::string.
    return static_cast<Kind>(m_payload->value.index());
}

// The pointer reaches into the shared payload, so it stays valid only while this value or a copy
// of it lives. The same holds for asArray and asString.
const ProviderJSON::Object* ProviderJSON::asObject() const
{
    return m_payload ? std::get_if<Object>(&m_payload->value) : nullptr;
}

const ProviderJSON::Array* ProviderJSON::asArray() const
{
    return m_payload ? std::get_if<Array>(&m_payload->value) : nullptr;
}

const std::string* ProviderJSON::asString() const
{
    return m_payload ? std::get_if<std::string>(&m_payload->value) : nullptr;
}

std::optional<double> ProviderJSON::asNumber() const
{
    const double* number = m_payload ? std::get_if<double>(&m_payload->value) : nullptr;
    return number ? std::optional<double>(*number) : std::nullopt;
}

// A stored false comes back as an engaged optional: testing the result as a condition asks whether
// this is a boolean, not whether it is true.
std::optional<bool> ProviderJSON::asBool() const
{
    const bool* flag = m_payload ? std::get_if<bool>(&m_payload->value) : nullptr;
    return flag ? std::optional<bool>(*flag) : std::nullopt;
}

// A member that is present but null gives an engaged optional holding null, which differs from an
// absent member. The returned copy shares the payload and may outlive this object.
std::optional<ProviderJSON> ProviderJSON::member(std::string_view key) const
{
    const Object* object = asObject();
    const ProviderJSON* found = object ? findMember(*object, key) : nullptr;
    return found ? std::optional<ProviderJSON>(*found) : std::nullopt;
}

nlohmann::json ProviderJSON::toJson() const
{
    switch (kind()) {
    case Kind::object: {
        // Starting from an explicit object keeps an empty one as {}; a default-constructed
        // nlohmann value would be null. The array case does the same.
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [key, member] : *asObject()) {
            object[key] = member.toJson();
        }
        return object;
    }
    case Kind::array: {
        nlohmann::json array = nlohmann::json::array();
        for (const auto& element : *asArray()) {
            array.push_back(element.toJson());
        }
        return array;
    }
    case Kind::string:
        return *asString();
    case Kind::number:
        // Leaves as a floating-point value even if it arrived as an integer, because the original
        // number type is not stored.
        return *asNumber();
    case Kind::boolean:
        return *asBool();
    case Kind::null:
        break;
    }
    return nullptr;
}

std::string ProviderJSON::encoded(const JsonWriteOptions& options) const
{
    return writeJson(toJson(), options);
}

bool operator==(const ProviderJSON& a, const ProviderJSON& b)
{
    // Once the kinds agree, the accessors dereferenced below cannot come back empty for either
    // side.
    if (a.kind() != b.kind()) {
        return false;
    }
    switch (a.kind()) {
    case ProviderJSON::Kind::object:
        return objectsEqual(*a.asObject(), *b.asObject());
    case ProviderJSON::Kind::array:
        return providerJSONArraysEqual(*a.asArray(), *b.asArray());
    case ProviderJSON::Kind::string:
        return textEqual(*a.asString(), *b.asString());
    case ProviderJSON::Kind::number:
        // Stored numbers are finite, so each equals itself; 0 and -0 also compare equal.
        return *a.asNumber() == *b.asNumber();
    case ProviderJSON::Kind::boolean:
        return *a.asBool() == *b.asBool();
    case ProviderJSON::Kind::null:
        return true;
    }
    return false;
}

std::optional<std::int64_t> usageCount(const std::optional<ProviderJSON>& value, std::int64_t maximum)
{
    const std::optional<double> number = value ? value->asNumber() : std::nullopt;
    // 2^63 is the first double past every 64-bit count, so the cast below stays in range.
    constexpr double countLimit = 9223372036854775808.0;
    // The range must be settled before the cast, which is undefined for a double outside the
    // target type. 12.0 passes and 12.5 fails the trunc test; 2^63 is refused, while 2^63 - 1024,
    // the double just below it, passes.
    if (!number || *number < 0 || std::trunc(*number) != *number || *number >= countLimit) {
        return std::nullopt;
    }
    const auto count = static_cast<std::int64_t>(*number);
    // Compared as integers after the cast, since a large maximum could round up as a double: 2^63
    // - 1 would become 2^63.
    if (count > maximum) {
        return std::nullopt;
    }
    return count;
}

} // namespace tavlen
