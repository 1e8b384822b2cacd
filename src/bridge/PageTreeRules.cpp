#include "PageTreeRules.h"

#include "Utf8.h"
#include "WireCoding.h"

#include <vector>

namespace tavlen {

namespace {

constexpr std::size_t maximumFragments = 100'000;

// Node ids are texts, so ids that are canonically equivalent name the same node: they are matched by their NFC
// form. ASCII ids, the usual kind, are already in it.
std::string idKey(const std::string& id)
{
    for (const char c : id) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return normalizedNFC(id);
        }
    }
    return id;
}

// The UTF-16 form of valid UTF-8 text: its length, and which units are low surrogates.
std::vector<bool> lowSurrogateUnits(std::string_view text)
{
    std::vector<bool> units;
    units.reserve(text.size());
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
    const std::vector<bool> units = lowSurrogateUnits(node.text.value_or(std::string()));
    const auto n = static_cast<std::int64_t>(units.size());
    const auto splitsPair = [&](std::int64_t boundary) {
        return boundary > 0 && boundary < n && units[static_cast<std::size_t>(boundary)];
    };
    for (const auto& fragment : node.fragments) {
        // Negative ranges never come past the schema; refusing them here keeps the rule whole on its own.
        if (fragment.start < 0 || fragment.length < 0 || fragment.start > n || fragment.length > n - fragment.start) {
            return false;
        }
        if (splitsPair(fragment.start) || splitsPair(fragment.start + fragment.length)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool PageTreeRules::add(const BrowserPageTree::Node& node)
{
    ++m_nodes;
    std::uint8_t& seen = m_ids[idKey(node.id)];
    if (seen & cameAsNode) {
        return false;
    }
    if (seen & (namedAsChild | namedAsHeader)) {
        --m_awaited; // named before it came: a child after its parent
    }
    seen |= cameAsNode;
    for (const auto& child : node.children) {
        std::uint8_t& other = m_ids[idKey(child)];
        // A child listed twice, or whose node came already (this one included), breaks the order.
        if (other & (cameAsNode | namedAsChild)) {
            return false;
        }
        m_awaited += (other & namedAsHeader) ? 0 : 1;
        other |= namedAsChild;
    }
    if (node.structure && node.structure->headers) {
        for (const auto& header : *node.structure->headers) {
            std::uint8_t& other = m_ids[idKey(header)];
            m_awaited += other ? 0 : 1;
            other |= namedAsHeader;
        }
    }
    m_fragments += node.fragments.size();
    return fragmentsFit(node) && m_fragments <= maximumFragments;
}

bool PageTreeRules::finish(const BrowserPageTree& tree, std::string_view snapshotID) const
{
    if (!wire::sameText(tree.snapshotId, std::string(snapshotID))) {
        return false;
    }
    if (tree.finishedAt < tree.startedAt) {
        return false;
    }
    if (tree.status == "unavailable" && m_nodes > 0) {
        return false;
    }
    if ((tree.status == "complete") != tree.reasons.empty()) {
        return false;
    }
    // Every child and header named a node that came, children after their parent.
    return m_awaited == 0;
}

} // namespace tavlen
