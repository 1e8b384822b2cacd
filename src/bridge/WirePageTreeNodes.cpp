#include "WirePageTreeNodes.h"

#include "BrowserWireValidator.h"
#include "TextScan.h"
#include "WireParser.h"

#include <simdjson.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tavlen {

namespace {

constexpr std::array<std::string_view, 4> treePath = {"response", "snapshot", "pageTree", "nodes"};
// The nodes array lies inside the message and the three objects of the path.
constexpr std::size_t nodesDepth = treePath.size() + 1;
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A walk over the frame's text that only follows its structure: it finds where values begin and end, not whether
// they are JSON (the parsers decide that for every byte, of the envelope and of each node). Strings are skipped to
// their closing quote, a backslash escaping the byte after it.
class Walk
{
public:
    explicit Walk(std::string_view text)
        : m_text(text)
    {}

    std::size_t at = 0;

    bool is(char c) const { return at < m_text.size() && m_text[at] == c; }

    void skipSpace()
    {
        while (at < m_text.size() && isSpace(m_text[at])) {
            ++at;
        }
    }

    bool atEnd() const { return at >= m_text.size(); }

    // At a quote: the string's body, or nullopt when the text ends inside it. `escaped` tells whether it holds a
    // backslash.
    std::optional<std::string_view> string(bool& escaped)
    {
        const std::size_t start = ++at;
        escaped = false;
        for (;;) {
            at = quoteOrBackslash(m_text, at);
            if (at >= m_text.size()) {
                return std::nullopt;
            }
            if (m_text[at] == '"') {
                return m_text.substr(start, at++ - start);
            }
            escaped = true;
            at += 2;
        }
    }

    // Past one value; false when the text ends first or there is no value here.
    bool skipValue()
    {
        const std::size_t start = at;
        bool escaped = false;
        if (is('"')) {
            return string(escaped).has_value();
        }
        if (is('{') || is('[')) {
            return skipContainer();
        }
        while (at < m_text.size() && !isSpace(m_text[at]) && m_text[at] != ',' && m_text[at] != '}' &&
               m_text[at] != ']') {
            ++at;
        }
        return at > start;
    }

    // At the object that holds treePath[level]: true when it names that key once, unescaped, and the value under it
    // was walked (the array's elements handed to `element`, its brackets' positions kept).
    template <class Element> bool object(std::size_t level, Element& element)
    {
        ++at;
        skipSpace();
        bool found = false;
        while (is('"')) {
            bool escaped = false;
            const auto key = string(escaped);
            if (!key || escaped) {
                return false; // an escaped key might spell the one wanted
            }
            skipSpace();
            if (!is(':')) {
                return false;
            }
            ++at;
            skipSpace();
            if (*key != treePath[level]) {
                if (!skipValue()) {
                    return false;
                }
            } else if (found) {
                return false;
            } else {
                found = true;
                const bool last = level + 1 == treePath.size();
                if (!(last ? is('[') && array(element) : is('{') && object(level + 1, element))) {
                    return false;
                }
            }
            skipSpace();
            if (is('}')) {
                ++at;
                return found;
            }
            if (!is(',')) {
                return false;
            }
            ++at;
            skipSpace();
        }
        return false;
    }

    std::size_t open = 0;  // the nodes array's "["
    std::size_t close = 0; // and its "]"

private:
    template <class Element> bool array(Element& element)
    {
        open = at++;
        skipSpace();
        while (!is(']')) {
            const std::size_t start = at;
            if (!skipValue() || !element(m_text.substr(start, at - start))) {
                return false;
            }
            skipSpace();
            if (is(',')) {
                ++at;
                skipSpace();
                if (is(']')) {
                    return false;
                }
            } else if (!is(']')) {
                return false;
            }
        }
        close = at++;
        return true;
    }

    // Past the container at `at`. Sixteen bytes at a time where they hold no backslash: which bytes lie inside
    // strings follows from the quotes before them (a running parity), and only brackets outside strings count.
    bool skipContainer()
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(m_text.data());
        const std::size_t n = m_text.size();
        std::size_t depth = 0;
        bool inString = false;
#if defined(__SSE2__)
        while (n - at >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            const auto maskOf = [&](char c) {
                return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
            };
            if (maskOf('\\') != 0) {
                // Escapes: this block byte by byte.
                for (const std::size_t end = at + 16; at < end;) {
                    if (stepByte(bytes, depth, inString)) {
                        return true;
                    }
                }
                continue;
            }
            std::uint32_t inside = maskOf('"');
            inside ^= inside << 1;
            inside ^= inside << 2;
            inside ^= inside << 4;
            inside ^= inside << 8;
            inside = (inString ? ~inside : inside) & 0xFFFF;
            const std::uint32_t opens = maskOf('{') | maskOf('[');
            for (std::uint32_t brackets = (opens | maskOf('}') | maskOf(']')) & ~inside; brackets != 0;
                 brackets &= brackets - 1) {
                const auto bit = static_cast<unsigned>(std::countr_zero(brackets));
                if ((opens >> bit) & 1) {
                    ++depth;
                } else if (--depth == 0) {
                    at += bit + 1;
                    return true;
                }
            }
            inString = (inside >> 15) & 1;
            at += 16;
        }
#endif
        while (at < n) {
            if (stepByte(bytes, depth, inString)) {
                return true;
            }
        }
        return false;
    }

    // One byte of a container (two for an escape): true when it closes the container.
    bool stepByte(const unsigned char* bytes, std::size_t& depth, bool& inString)
    {
        const unsigned char c = bytes[at++];
        if (inString) {
            if (c == '\\') {
                ++at;
            } else if (c == '"') {
                inString = false;
            }
            return false;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return true;
        }
        return false;
    }

    std::string_view m_text;
};

} // namespace

WirePageTreeNodes::WirePageTreeNodes(std::size_t minimumNodeBytes)
    : m_minimumNodeBytes(minimumNodeBytes)
    , m_parser(std::make_unique<simdjson::dom::parser>())
{
    // A node's nesting counts from where it lies in the message.
    if (m_parser->allocate(simdjson::dom::MINIMAL_DOCUMENT_CAPACITY, WireParser::maximumDepth - nodesDepth) !=
        simdjson::SUCCESS) {
        throw std::bad_alloc();
    }
}

WirePageTreeNodes::~WirePageTreeNodes() = default;

std::optional<WirePageTreeNodes::Read> WirePageTreeNodes::read(const BrowserWireValidator& validator,
                                                               const BrowserFrame& frame)
{
    if (!frame.isPadded() || frame.size() < m_minimumNodeBytes) {
        return std::nullopt;
    }
    const auto items = validator.wireSchema().onlyItemsAt(treePath);
    if (!items) {
        return std::nullopt;
    }
    Read read;
    std::size_t count = 0;
    const auto element = [&](std::string_view text) {
        // Read in place: the frame's own bytes follow, and its padding after the last.
        simdjson::dom::element node;
        if (text.front() != '{' ||
            m_parser->parse(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), false).get(node) !=
                simdjson::SUCCESS ||
            !validator.wireSchema().accepts(node, *items->node, nullptr, items->depth)) {
            return false;
        }
        try {
            BrowserPageTree::decodeNode(node, m_node);
            read.nodesLength += BrowserPageTree::sortedJSONLength(m_node) + (count++ > 0 ? 1 : 0);
            return read.nodesLength <= BrowserPageTree::maximumEncodedBytes && read.rules.add(m_node);
        } catch (const std::exception&) {
            return false; // the whole check finds the failure
        }
    };

    std::string_view text = frame.bytes();
    Walk walk(text);
    if (text.starts_with(byteOrderMark)) {
        walk.at = byteOrderMark.size();
    }
    walk.skipSpace();
    if (!walk.is('{') || !walk.object(0, element)) {
        return std::nullopt;
    }
    walk.skipSpace();
    if (!walk.atEnd() || walk.close - walk.open < m_minimumNodeBytes ||
        (items->maxItems && static_cast<double>(count) > *items->maxItems)) {
        return std::nullopt;
    }
    // The frame with the array emptied: "[" and "]" kept, what lay between them left out.
    const std::size_t size = text.size() - (walk.close - walk.open - 1);
    read.envelope = BrowserFrame::withCapacity(size, nullptr);
    std::memcpy(read.envelope.writableData(), text.data(), walk.open + 1);
    std::memcpy(read.envelope.writableData() + walk.open + 1, text.data() + walk.close, text.size() - walk.close);
    return read;
}

} // namespace tavlen
