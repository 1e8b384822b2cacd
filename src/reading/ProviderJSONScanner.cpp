/*
 * Walks a body once with a single cursor and answers whether its brackets, separators and keys are
 * well placed. scanDocument enters scanValue at depth 0, which picks a scan by the first byte and
 * recurses through arrays and objects. Each successful scan leaves the cursor just past what it
 * accepted, and its caller continues from there; a failure returns at once through all levels.
 * Keys are decoded to find repeats, while other strings and scalars are merely stepped over.
 */
#include "ProviderJSONScanner.h"

#include "ProviderJSON.h"
#include "Utf8.h"

#include <nlohmann/json.hpp>

#include <unordered_set>

namespace tavlen {
namespace {

// Exactly the four bytes JSON allows between tokens.
bool isJSONWhitespace(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// A quote, colon or opening bracket does not end a scalar, so 1"a" is passed on as one token for
// the decoder to refuse.
bool endsScalar(char byte)
{
    return isJSONWhitespace(byte) || byte == ',' || byte == ']' || byte == '}';
}

} // namespace

bool ProviderJSONScanner::scanDocument()
{
    m_position = 0;
    if (!scanValue(0)) {
        return false;
    }
    skipWhitespace();
    // Anything left after the value fails here, such as the x in "{} x".
    return atEnd();
}

bool ProviderJSONScanner::scanValue(int depth)
{
    skipWhitespace();
    // Checked before any recursion, which bounds the call stack: 64 nested arrays reach depth 63
    // and pass, a 65th is refused.
    if (depth > ProviderJSON::maximumDepth || atEnd()) {
        return false;
    }
    switch (m_body[m_position]) {
    case '"':
        return scanString(false).has_value();
    case '[':
        return scanArray(depth);
    case '{':
        return scanObject(depth);
    default:
        return scanScalar();
    }
}

bool ProviderJSONScanner::scanArray(int depth)
{
    ++m_position;
    skipWhitespace();
    if (!atEnd() && m_body[m_position] == ']') {
        ++m_position;
        return true;
    }
    while (true) {
        // After a comma a value is required, so [1,] fails: the scalar scan stops on the bracket
        // having consumed nothing.
        if (!scanValue(depth + 1)) {
            return false;
        }
        skipWhitespace();
        if (atEnd()) {
            return false;
        }
        const char next = m_body[m_position++];
        if (next == ']') {
            return true;
        }
        if (next != ',') {
            return false;
        }
    }
}

bool ProviderJSONScanner::scanObject(int depth)
{
    ++m_position;
    skipWhitespace();
    if (!atEnd() && m_body[m_position] == '}') {
        ++m_position;
        return true;
    }
    std::unordered_set<std::string> seenKeys;
    while (true) {
        // Keys are told apart as Unicode text: a key and its canonically equivalent spelling are one key.
        std::optional<std::string> key = scanString(true);
        // A key is also required after a comma, so {"a":1,} fails here when the closing brace is
        // found instead of a quote.
        if (!key || !seenKeys.insert(normalizedNFC(*key)).second) {
            return false;
        }
        if (!expect(':') || !scanValue(depth + 1)) {
            return false;
        }
        skipWhitespace();
        if (atEnd()) {
            return false;
        }
        const char next = m_body[m_position++];
        if (next == '}') {
            return true;
        }
        if (next != ',') {
            return false;
        }
    }
}

bool ProviderJSONScanner::scanScalar()
{
    const std::size_t start = m_position;
    while (!atEnd() && !endsScalar(m_body[m_position])) {
        ++m_position;
    }
    return m_position > start;
}

std::optional<std::string> ProviderJSONScanner::scanString(bool decode)
{
    skipWhitespace();
    if (atEnd() || m_body[m_position] != '"') {
        return std::nullopt;
    }
    const std::size_t open = m_position++;
    bool escaped = false;
    while (!atEnd() && m_body[m_position] != '"') {
        if (m_body[m_position] == '\\') {
            escaped = true;
            // Steps over the escaped byte so that \" does not close the string. A backslash at the
            // very end moves the cursor one past the size, which is why atEnd compares with >=.
            ++m_position;
        }
        ++m_position;
    }
    if (atEnd()) {
        return std::nullopt;
    }
    const std::size_t close = m_position++;
    if (!decode) {
        // A value string is judged whole by the decoder afterwards, with the same outcome for the body.
        return std::string();
    }
    if (!escaped) {
        return std::string(m_body.substr(open + 1, close - open - 1));
    }
    // The slice keeps its quotes so that it is a complete JSON text. With exceptions off, a bad
    // escape gives a discarded value, which the next test refuses.
    const nlohmann::json text = nlohmann::json::parse(m_body.substr(open, close - open + 1), nullptr, false);
    if (!text.is_string()) {
        return std::nullopt;
    }
    return text.get<std::string>();
}

bool ProviderJSONScanner::expect(char byte)
{
    skipWhitespace();
    if (atEnd() || m_body[m_position] != byte) {
        return false;
    }
    ++m_position;
    return true;
}

void ProviderJSONScanner::skipWhitespace()
{
    while (!atEnd() && isJSONWhitespace(m_body[m_position])) {
        ++m_position;
    }
}

} // namespace tavlen
