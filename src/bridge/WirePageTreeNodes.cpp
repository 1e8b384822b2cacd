#include "WirePageTreeNodes.h"

#include "BrowserWireValidator.h"
#include "TextScan.h"
#include "WireFormats.h"
#include "WirePageTreeShare.h"
#include "WireParser.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace tavlen {

namespace {

constexpr std::array<std::string_view, 4> treePath = {"response", "snapshot", "pageTree", "nodes"};
constexpr std::array<std::string_view, 3> imagePath = {"response", "snapshot", "imageBase64"};
// What stands in for a long image in the envelope: its start, which holds the PNG header the check reads.
constexpr std::size_t imageStandInCharacters = 44;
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
        // A scalar: up to what may follow a value, or a quote or bracket, which none may hold.
        while (at < m_text.size() && std::string_view(" \t\n\r,]}\"[{").find(m_text[at]) == std::string_view::npos) {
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
            if (level + 1 == imagePath.size() && *key == imagePath.back()) {
                if (image || !is('"')) {
                    return false;
                }
                // The end of a base64 text is its first quote; the caller holds the text to the alphabet, which
                // leaves no room for an escape.
                const auto end = m_text.find('"', at + 1);
                if (end == std::string_view::npos) {
                    return false;
                }
                image = m_text.substr(at + 1, end - at - 1);
                at = end + 1;
            } else if (*key != treePath[level]) {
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

    std::size_t open = 0;                  // the nodes array's "["
    std::size_t close = 0;                 // and its "]"
    std::optional<std::string_view> image; // the snapshot's image text, when given once and as a string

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
{}

WirePageTreeNodes::~WirePageTreeNodes() = default;

bool WirePageTreeNodes::readNodes(const BrowserWireValidator& validator, const WireSchema::Items& items, Read& read)
{
    if (m_nodes.empty()) {
        return true;
    }
    std::size_t bytes = 0;
    for (const auto node : m_nodes) {
        bytes += node.size();
    }
    // Shares of at least minimumNodeBytes, one per processor at most.
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t count =
        std::min({maximumWorkers,
                  processors,
                  m_nodes.size(),
                  m_minimumNodeBytes > 0 ? std::max<std::size_t>(1, bytes / m_minimumNodeBytes) : maximumWorkers});
    while (m_shares.size() < count) {
        // A node's nesting counts from where it lies in the message.
        m_shares.push_back(std::make_unique<WirePageTreeShare>(WireParser::maximumDepth - nodesDepth));
    }
    // Contiguous runs of nodes of about equal bytes.
    std::vector<std::span<const std::string_view>> runs;
    std::size_t from = 0;
    std::size_t taken = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t to = from;
        const std::size_t until = bytes * (i + 1) / count;
        while (to < m_nodes.size() && (i + 1 == count || taken < until)) {
            taken += m_nodes[to++].size();
        }
        runs.emplace_back(m_nodes.data() + from, to - from);
        from = to;
    }
    // Joined on every way out, a failure to add names (out of memory) included.
    std::vector<std::jthread> threads;
    threads.reserve(count - 1);
    // The first run is read here; the others each on a thread of its own, started first.
    try {
        for (std::size_t i = 1; i < count; ++i) {
            threads.emplace_back([&, i] { m_shares[i]->read(validator, items, runs[i]); });
        }
    } catch (const std::system_error&) {
        // Fewer threads: the runs left are read here.
    }
    // The shares in order: each one's names are added while the later ones are still being read. Every thread is
    // waited for; a run is read here only while all before it were proven.
    bool proven = true;
    read.nodesLength = m_nodes.size() - 1; // the commas
    read.rules.reserve(m_nodes.size());
    for (std::size_t i = 0; i < count; ++i) {
        WirePageTreeShare& share = *m_shares[i];
        if (i >= 1 && i - 1 < threads.size()) {
            threads[i - 1].join();
        } else if (proven) {
            share.read(validator, items, runs[i]);
        }
        if (proven) {
            read.nodesLength += share.length;
            proven =
                share.proven && read.nodesLength <= BrowserPageTree::maximumEncodedBytes && share.addNames(read.rules);
        }
    }
    return proven;
}

std::optional<WirePageTreeNodes::Read> WirePageTreeNodes::read(const BrowserWireValidator& validator,
                                                               const BrowserFrame& frame)
{
    std::optional<Read> read = readFrame(validator, frame);
    releaseLargeRoom();
    return read;
}

void WirePageTreeNodes::releaseLargeRoom()
{
    if (m_nodes.capacity() * sizeof(std::string_view) > keptBytes) {
        m_nodes = {};
    }
    std::erase_if(m_shares, [](const auto& share) { return share->heldBytes() > keptBytes; });
}

std::optional<WirePageTreeNodes::Read> WirePageTreeNodes::readFrame(const BrowserWireValidator& validator,
                                                                    const BrowserFrame& frame)
{
    if (!frame.isPadded() || frame.size() < m_minimumNodeBytes) {
        return std::nullopt;
    }
    const auto items = validator.wireSchema().onlyItemsAt(treePath);
    if (!items) {
        return std::nullopt;
    }
    // More nodes than the schema takes are left to the whole check, which refuses them (without "maxItems", more
    // than any page tree holds): the nodes' places are kept for no more.
    const std::size_t mostNodes = items->maxItems ? static_cast<std::size_t>(std::max(*items->maxItems, 0.0))
                                                  : BrowserPageTree::maximumEncodedBytes / 2;
    m_nodes.clear();
    const auto element = [&](std::string_view text) {
        m_nodes.push_back(text);
        return m_nodes.size() <= mostNodes;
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
    Read read;
    if (!walk.atEnd() || !readNodes(validator, *items, read)) {
        return std::nullopt;
    }
    // An image text with an escape may have ended at an escaped quote: the walk after it is not to be trusted.
    const bool base64Image = walk.image && wire_format::isBase64(*walk.image);
    if (walk.image && !base64Image && walk.image->find('\\') != std::string_view::npos) {
        return std::nullopt;
    }

    // Parts of the frame the envelope leaves out: what lay between the nodes array's brackets, and the image past
    // its start when it is base64 that the schema judges by its length alone, as it judges the start.
    struct Cut
    {
        std::size_t from;
        std::size_t to;
    };

    std::array<Cut, 2> cuts{Cut{walk.open + 1, walk.close}, Cut{walk.close, walk.close}};
    if (const auto image = walk.image;
        base64Image && image->size() > imageStandInCharacters &&
        validator.wireSchema().judgesBase64ByLength(imagePath, image->size(), imageStandInCharacters)) {
        const auto from = static_cast<std::size_t>(image->data() - text.data()) + imageStandInCharacters;
        cuts[1] = {from, from + image->size() - imageStandInCharacters};
        if (cuts[1].from < cuts[0].from) {
            std::swap(cuts[0], cuts[1]);
        }
    }
    std::size_t left = 0;
    for (const auto& cut : cuts) {
        left += cut.to - cut.from;
    }
    if (left < m_minimumNodeBytes) {
        return std::nullopt; // parsing the frame whole holds little more
    }
    read.envelope = BrowserFrame::withCapacity(text.size() - left, nullptr);
    char* into = read.envelope.writableData();
    std::size_t from = 0;
    for (const auto& cut : cuts) {
        std::memcpy(into, text.data() + from, cut.from - from);
        into += cut.from - from;
        from = cut.to;
    }
    std::memcpy(into, text.data() + from, text.size() - from);
    return read;
}

} // namespace tavlen
