/*
 * Parses a run of node texts one by one into a reused node, and turns them into a verdict, a
 * running length and a flat store of names. The run stops at the first node that fails; each one
 * that passes leaves an entry of counts, and its names end to end. addNames later cuts the store
 * back into nodes by those counts, so entries and names must be written in the same order. Call it
 * only after a read that set proven, since a failed read may hold names for just part of the run.
 */
#include "WirePageTreeShare.h"

#include "BrowserWireValidator.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace tavlen {

WirePageTreeShare::WirePageTreeShare(std::size_t depth)
{
    if (m_parser.allocate(simdjson::dom::MINIMAL_DOCUMENT_CAPACITY, depth) != simdjson::SUCCESS) {
        throw std::bad_alloc();
    }
}

void WirePageTreeShare::read(const BrowserWireValidator& validator,
                             const WireSchema::Items& items,
                             std::span<const std::string_view> nodes) noexcept
{
    length = 0;
    m_names.clear();
    m_nameEnds.clear();
    m_read.clear();
    try {
        proven = std::all_of(
            nodes.begin(), nodes.end(), [&](std::string_view text) { return readNode(validator, items, text); });
    } catch (const std::exception&) {
        proven = false; // the whole check finds the failure
    }
}

std::size_t WirePageTreeShare::heldBytes() const noexcept
{
    // The parser's tape and string room take about eight bytes per byte of the largest node it has read.
    return m_parser.capacity() * 8 + m_names.capacity() + m_nameEnds.capacity() * sizeof(std::size_t) +
           m_read.capacity() * sizeof(NodeNames) + m_views.capacity() * sizeof(std::string_view);
}

bool WirePageTreeShare::addNames(PageTreeRules& rules)
{
    std::size_t name = 0;
    for (const NodeNames& node : m_read) {
        m_views.clear();
        for (std::size_t i = 0; i < 1 + node.children + node.headers; ++i, ++name) {
            // Each end is also the next start: an id "a" with a child "bc" gives the ends 1 and 3,
            // so the views cover 0 to 1 and 1 to 3.
            const std::size_t from = name == 0 ? 0 : m_nameEnds[name - 1];
            m_views.emplace_back(m_names.data() + from, m_nameEnds[name] - from);
        }
        // Taken only now that m_views has stopped growing, since a reallocation would leave the
        // spans pointing at old room.
        const std::span<const std::string_view> children(m_views.data() + 1, node.children);
        const std::span<const std::string_view> headers(m_views.data() + 1 + node.children, node.headers);
        if (!rules.addNames(m_views[0], children, node.hasHeaders ? &headers : nullptr, node.fragments)) {
            return false;
        }
    }
    return true;
}

bool WirePageTreeShare::readNode(const BrowserWireValidator& validator,
                                 const WireSchema::Items& items,
                                 std::string_view text)
{
    // Read in place: the frame's own bytes follow, and its padding after the last.
    simdjson::dom::element value;
    if (text.front() != '{' ||
        m_parser.parse(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), false).get(value) !=
            simdjson::SUCCESS ||
        !validator.wireSchema().accepts(value, *items.node, nullptr, items.depth)) {
        return false;
    }
    BrowserPageTree::decodeNode(value, m_node);
    length += BrowserPageTree::sortedJSONLength(m_node);
    if (length > BrowserPageTree::maximumEncodedBytes || !PageTreeRules::ownRulesHold(m_node)) {
        return false;
    }
    // A missing header list and an empty one both count 0 names, so hasHeaders keeps them apart:
    // addNames passes null for the first and an empty span for the second.
    const auto* headers = m_node.structure && m_node.structure->headers ? &*m_node.structure->headers : nullptr;
    m_read.push_back(
        {m_node.children.size(), headers ? headers->size() : 0, headers != nullptr, m_node.fragments.size()});
    keepName(m_node.id);
    for (const auto& child : m_node.children) {
        keepName(child);
    }
    if (headers) {
        for (const auto& header : *headers) {
            keepName(header);
        }
    }
    return true;
}

void WirePageTreeShare::keepName(std::string_view name)
{
    m_names.append(name);
    m_nameEnds.push_back(m_names.size());
}

} // namespace tavlen
