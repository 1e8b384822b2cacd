/*
 * Compares parsed JSON values and reads typed members out of parsed objects. Members lists an
 * object's fields in the order they stand and settles which of several equal keys counts; member
 * builds on it and treats null like a missing key. The typed readers look a key up through member,
 * then check its type and report a wrong one through failMember, so required and optional readers
 * refuse the same types. sameJson relies on Members too, and brings the numbers of both libraries
 * to one form before comparing them.
 */
#include "WireReading.h"

#include "WireCoding.h"

#include <algorithm>
#include <new>
#include <type_traits>
#include <unordered_map>

namespace tavlen::wire {

namespace {

using Type = simdjson::dom::element_type;

// simdjson's count of a container's members stops here and means "this many or more".
constexpr std::size_t saturatedCount = 0xFFFFFF;
// Up to this many members, a later duplicate of a key is looked for member by member; beyond, with a hash table.
constexpr std::size_t pairwiseLimit = 64;

// Relies on failMember not returning, as an empty optional must not reach the dereference. A
// missing member is reported with the expected type, in the words the callers also use for a wrong
// one.
Element present(const std::optional<Element>& value, const char* key, const char* expected)
{
    if (!value) {
        failMember(key, expected);
    }
    return *value;
}

std::optional<std::int64_t> integerValue(Element value)
{
    switch (value.type()) {
    case Type::INT64:
        return value.get_int64().value_unsafe();
    case Type::UINT64: // only numbers above INT64_MAX are held unsigned
        return std::nullopt;
    case Type::DOUBLE:
        return wholeInteger(value.get_double().value_unsafe());
    default:
        return std::nullopt;
    }
}

// A JSON number as either reader holds it: a signed or unsigned 64-bit integer, or a double.
struct Number
{
    enum class Kind
    {
        signedInteger,
        unsignedInteger,
        floating,
    } kind;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
};

Number numberOf(Element value)
{
    switch (value.type()) {
    case Type::INT64:
        return {Number::Kind::signedInteger, value.get_int64().value_unsafe()};
    case Type::UINT64:
        return {Number::Kind::unsignedInteger, 0, value.get_uint64().value_unsafe()};
    default:
        return {Number::Kind::floating, 0, 0, value.get_double().value_unsafe()};
    }
}

Number numberOf(const nlohmann::json& value)
{
    if (value.is_number_float()) {
        return {Number::Kind::floating, 0, 0, value.get<double>()};
    }
    // nlohmann's parser holds a non-negative integer such as 5 as unsigned, where simdjson holds
    // it as signed, so equal values often reach sameNumber with different kinds.
    if (value.is_number_unsigned()) {
        return {Number::Kind::unsignedInteger, 0, value.get<std::uint64_t>()};
    }
    return {Number::Kind::signedInteger, value.get<std::int64_t>()};
}

// By numeric value: 1 equals 1.0, and -1 never equals 2^64 - 1 (nlohmann's own == wraps the unsigned one).
bool sameNumber(const Number& a, const Number& b)
{
    using Kind = Number::Kind;
    const auto asDouble = [](const Number& n) {
        return n.kind == Kind::floating ? n.d : n.kind == Kind::unsignedInteger ? double(n.u) : double(n.i);
    };
    if (a.kind == Kind::floating || b.kind == Kind::floating) {
        return asDouble(a) == asDouble(b);
    }
    // Brings an integer to unsigned form when it has one: a signed 5 and an unsigned 5 both become
    // 5, while -1 gives false and leaves out untouched.
    const auto asUnsigned = [](const Number& n, std::uint64_t& out) {
        if (n.kind == Kind::signedInteger && n.i < 0) {
            return false;
        }
        out = n.kind == Kind::unsignedInteger ? n.u : std::uint64_t(n.i);
        return true;
    };
    std::uint64_t left = 0;
    std::uint64_t right = 0;
    const bool leftNonNegative = asUnsigned(a, left);
    const bool rightNonNegative = asUnsigned(b, right);
    if (leftNonNegative != rightNonNegative) {
        return false;
    }
    // Both flags agree here, so either both numbers have an unsigned form or both are negative
    // signed integers, whose i can be compared directly.
    return leftNonNegative ? left == right : a.i == b.i;
}

} // namespace

std::size_t countOf(Element container)
{
    std::size_t count = 0;
    if (container.type() == Type::ARRAY) {
        const auto array = container.get_array().value_unsafe();
        count = array.size();
        // From this count on the members are walked and counted, even if there are exactly that
        // many. A saturated count would spoil the length test sameJson makes before it indexes the
        // other array.
        if (count >= saturatedCount) {
            count = 0;
            for ([[maybe_unused]] const auto element : array) {
                ++count;
            }
        }
    } else if (container.type() == Type::OBJECT) {
        const auto object = container.get_object().value_unsafe();
        count = object.size();
        if (count >= saturatedCount) {
            count = 0;
            for ([[maybe_unused]] const auto field : object) {
                ++count;
            }
        }
    }
    return count;
}

bool isNumber(Element value)
{
    const Type type = value.type();
    return type == Type::INT64 || type == Type::UINT64 || type == Type::DOUBLE;
}

double numberValue(Element value)
{
    switch (value.type()) {
    case Type::INT64:
        return static_cast<double>(value.get_int64().value_unsafe());
    case Type::UINT64:
        return static_cast<double>(value.get_uint64().value_unsafe());
    default:
        return value.get_double().value_unsafe();
    }
}

// Keeps every field, duplicates included, so that last and isHidden can decide between them. The
// first inlineCapacity entries are built in the raw room of m_inline, and only those beyond it go
// to m_more.
Members::Members(Element object)
{
    static_assert(std::is_trivially_destructible_v<Entry>, "the entries in raw room are never destroyed one by one");
    for (const auto field : fieldsOf(object)) {
        const Key key(field.key);
        m_keyBits |= bitOf(key);
        if (m_size < inlineCapacity) {
            new (m_inline + m_size * sizeof(Entry)) Entry{key, field.value};
        } else {
            m_more.push_back({key, field.value});
        }
        ++m_size;
    }
}

const Element* Members::last(std::string_view key) const
{
    const Key wanted(key);
    // Bits missing from m_keyBits prove that no field has this key, without a comparison. Bits
    // that are set prove nothing, as other keys may have set them, so the walk below still
    // compares.
    if ((m_keyBits & bitOf(wanted)) == 0) {
        return nullptr;
    }
    // Walks from the end, so the first match is the last one given: for {"a":1,"b":2,"a":3} the
    // key a yields 3. The decrement sits in the condition because i is unsigned and cannot fall
    // below 0.
    for (std::size_t i = m_size; i-- > 0;) {
        const Entry& entry = at(i);
        if (entry.key == wanted) {
            return &entry.value;
        }
    }
    return nullptr;
}

// True when a later field has the same key: in {"a":1,"b":2,"a":3} only index 0 is hidden.
bool Members::isHidden(std::size_t i) const
{
    if (m_size <= pairwiseLimit) {
        const Key& key = at(i).key;
        for (std::size_t j = i + 1; j < m_size; ++j) {
            if (at(j).key == key) {
                return true;
            }
        }
        return false;
    }
    // Large objects (hostile ones included) in linear time, once: the last position of each key wins.
    if (m_hidden.empty()) {
        // m_size is above pairwiseLimit here, so m_hidden is not empty once filled, and later
        // calls only look it up. This writes from a const method: two threads must not make the
        // first call on one object together.
        m_hidden.assign(m_size, false);
        std::unordered_map<std::string_view, std::size_t> lastPosition;
        lastPosition.reserve(m_size);
        for (std::size_t j = 0; j < m_size; ++j) {
            // With one key at 0, 70 and 90, meeting 70 hides 0, meeting 90 hides 70, and 90 stays
            // visible as the last position.
            const auto [entry, inserted] = lastPosition.try_emplace(at(j).key.text, j);
            if (!inserted) {
                m_hidden[entry->second] = true;
                entry->second = j;
            }
        }
    }
    return m_hidden[i];
}

bool sameJson(Element value, const nlohmann::json& other)
{
    switch (value.type()) {
    case Type::NULL_VALUE:
        return other.is_null();
    case Type::BOOL:
        return other.is_boolean() && value.get_bool().value_unsafe() == other.get<bool>();
    case Type::INT64:
    case Type::UINT64:
    case Type::DOUBLE:
        return other.is_number() && sameNumber(numberOf(value), numberOf(other));
    case Type::STRING:
        return other.is_string() && value.get_string().value_unsafe() == other.get_ref<const std::string&>();
    case Type::ARRAY: {
        // Equal lengths are settled first, which keeps other[i++] below inside the array.
        if (!other.is_array() || countOf(value) != other.size()) {
            return false;
        }
        std::size_t i = 0;
        for (const auto element : elementsOf(value)) {
            if (!sameJson(element, other[i++])) {
                return false;
            }
        }
        return true;
    }
    case Type::OBJECT: {
        if (!other.is_object()) {
            return false;
        }
        const Members members(value);
        std::size_t distinct = 0;
        // Hidden fields are left out of the tally, as nlohmann's object holds each key once:
        // {"a":1,"a":2} has one distinct key and equals {"a":2}.
        for (std::size_t i = 0; i < members.size(); ++i) {
            distinct += members.isHidden(i) ? 0 : 1;
        }
        // With equally many distinct keys, finding each one in other is enough: that leaves no
        // room there for a key of its own.
        return distinct == other.size() && members.everyLast([&](std::string_view key, Element memberValue) {
            const auto it = other.find(key);
            return it != other.end() && sameJson(memberValue, *it);
        });
    }
    }
    return false;
}

bool sameJson(const nlohmann::json& value, const nlohmann::json& other)
{
    // Numbers are taken out before the final ==, and arrays and objects are walked here, so that
    // numbers nested in them go through sameNumber as well.
    if (value.is_number() || other.is_number()) {
        return value.is_number() && other.is_number() && sameNumber(numberOf(value), numberOf(other));
    }
    if (value.is_array() && other.is_array()) {
        return value.size() == other.size() &&
               std::equal(value.begin(), value.end(), other.begin(), [](auto& a, auto& b) { return sameJson(a, b); });
    }
    if (value.is_object() && other.is_object()) {
        if (value.size() != other.size()) {
            return false;
        }
        for (const auto& [key, member] : value.items()) {
            const auto it = other.find(key);
            if (it == other.end() || !sameJson(member, *it)) {
                return false;
            }
        }
        return true;
    }
    return value == other; // null, booleans, texts, and values of different types
}

Element requireObject(Element value, const char* what)
{
    if (!value.is_object()) {
        failNotObject(what);
    }
    return value;
}

namespace {

// Each typed reading of a member that is there (not missing, not null).

std::string_view textOf(Element value, const char* key)
{
    if (!value.is_string()) {
        failMember(key, "a string");
    }
    return value.get_string().value_unsafe();
}

std::int64_t integerOf(Element value, const char* key)
{
    // Text, a number above INT64_MAX and a double that wholeInteger turns down all end in the same
    // report.
    const auto integer = integerValue(value);
    if (!integer) {
        failMember(key, "an integer");
    }
    return *integer;
}

double doubleOf(Element value, const char* key)
{
    if (!isNumber(value)) {
        failMember(key, "a number");
    }
    return numberValue(value);
}

bool boolOf(Element value, const char* key)
{
    if (!value.is_bool()) {
        failMember(key, "a boolean");
    }
    return value.get_bool().value_unsafe();
}

Element objectOf(Element value, const char* key)
{
    if (!value.is_object()) {
        failMember(key, "an object");
    }
    return value;
}

// Overwrites the strings already in texts before adding any, so their room can be used again: with
// three old strings and two items, two are assigned and resize drops the third. A wrong item part
// way leaves those before it already written.
void readStringsOf(Element value, const char* key, std::vector<std::string>& texts)
{
    if (!value.is_array()) {
        failMember(key, "an array");
    }
    std::size_t count = 0;
    for (const auto item : elementsOf(value)) {
        if (!item.is_string()) {
            failMember(key, "an array of strings");
        }
        const std::string_view text = item.get_string().value_unsafe();
        if (count < texts.size()) {
            texts[count].assign(text);
        } else {
            texts.emplace_back(text);
        }
        ++count;
    }
    texts.resize(count);
}

std::vector<std::string> stringsOf(Element value, const char* key)
{
    std::vector<std::string> result;
    if (value.is_array()) {
        result.reserve(countOf(value));
    }
    readStringsOf(value, key, result);
    return result;
}

} // namespace

// The last duplicate is picked first and only then tested for null, so {"a":1,"a":null} has no a,
// and the earlier 1 does not come back.
std::optional<Element> member(const Members& object, const char* key)
{
    const Element* value = object.last(key);
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    return *value;
}

// The text is not copied: the view points into the parser's own storage and ends with its next
// parse. requiredString makes a copy for callers that keep the text longer.
std::string_view requiredText(const Members& object, const char* key)
{
    return textOf(present(member(object, key), key, "a string"), key);
}

std::string requiredString(const Members& object, const char* key)
{
    return std::string(requiredText(object, key));
}

// Only a missing or null member gives nullopt. One of the wrong type is reported as in
// requiredString, and the other optional readers keep to this too.
std::optional<std::string> optionalString(const Members& object, const char* key)
{
    const auto value = member(object, key);
    return value ? std::optional(std::string(textOf(*value, key))) : std::nullopt;
}

std::optional<std::string_view> optionalText(const Members& object, const char* key)
{
    const auto value = member(object, key);
    return value ? std::optional(textOf(*value, key)) : std::nullopt;
}

std::int64_t requiredInteger(const Members& object, const char* key)
{
    return integerOf(present(member(object, key), key, "an integer"), key);
}

std::optional<std::int64_t> optionalInteger(const Members& object, const char* key)
{
    const auto value = member(object, key);
    return value ? std::optional(integerOf(*value, key)) : std::nullopt;
}

double requiredDouble(const Members& object, const char* key)
{
    return doubleOf(present(member(object, key), key, "a number"), key);
}

std::optional<double> optionalDouble(const Members& object, const char* key)
{
    const auto value = member(object, key);
    return value ? std::optional(doubleOf(*value, key)) : std::nullopt;
}

bool requiredBool(const Members& object, const char* key)
{
    return boolOf(present(member(object, key), key, "a boolean"), key);
}

std::optional<bool> optionalBool(const Members& object, const char* key)
{
    const auto value = member(object, key);
    return value ? std::optional(boolOf(*value, key)) : std::nullopt;
}

Element requiredObject(const Members& object, const char* key)
{
    return objectOf(present(member(object, key), key, "an object"), key);
}

std::optional<Element> optionalObject(const Members& object, const char* key)
{
    const auto value = member(object, key);
    return value ? std::optional(objectOf(*value, key)) : std::nullopt;
}

// Checks only that the member is an array; the types of its elements are left to the caller.
Element requiredArray(const Members& object, const char* key)
{
    const Element value = present(member(object, key), key, "an array");
    if (!value.is_array()) {
        failMember(key, "an array");
    }
    return value;
}

std::vector<std::string> requiredStrings(const Members& object, const char* key)
{
    return stringsOf(present(member(object, key), key, "an array"), key);
}

void readStrings(const Members& object, const char* key, std::vector<std::string>& texts)
{
    readStringsOf(present(member(object, key), key, "an array"), key, texts);
}

// An empty array gives an empty vector, while a missing or null member gives nullopt, so callers
// can tell the two apart.
std::optional<std::vector<std::string>> optionalStrings(const Members& object, const char* key)
{
    const auto value = member(object, key);
    return value ? std::optional(stringsOf(*value, key)) : std::nullopt;
}

} // namespace tavlen::wire
