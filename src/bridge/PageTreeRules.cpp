#include "PageTreeRules.h"

#include "Utf8.h"
#include "WireCoding.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tavlen {

namespace {

constexpr std::size_t maximumFragments = 100'000;

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The length of the UTF-16 form of valid UTF-8 text, read as lowSurrogateUnits reads it, and whether it holds a
// surrogate pair.
std::pair<std::size_t, bool> utf16Length(std::string_view text)
{
    std::size_t units = 0;
    bool pairs = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += width == 4 ? 2 : 1;
        pairs = pairs || width == 4;
        i += width;
    }
    return {units, pairs};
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
    const std::string_view text = node.text ? std::string_view(*node.text) : std::string_view();
    // Text without scalars beyond the BMP, the usual kind, has no pair to split: only its length is needed.
    const std::pair<std::size_t, bool> form = utf16Length(text);
    const bool pairs = form.second;
    const std::vector<bool> units = pairs ? lowSurrogateUnits(text) : std::vector<bool>();
    const auto n = static_cast<std::int64_t>(form.first);
    const auto splitsPair = [&](std::int64_t boundary) {
        return pairs && boundary > 0 && boundary < n && units[static_cast<std::size_t>(boundary)];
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

std::uint8_t& PageTreeRules::entry(std::string_view id)
{
    // Ids that are canonically equivalent name the same node: they are matched by their NFC form. ASCII ids, the
    // usual kind, are already in it.
    if (!isAscii(id)) {
        return m_ids[normalizedNFC(id)];
    }
    if (const auto known = m_ids.find(id); known != m_ids.end()) {
        return known->second;
    }
    return m_ids.emplace(id, 0).first->second;
}

bool PageTreeRules::fragmentsWithinLimit(std::size_t fragments)
{
    m_fragments += fragments;
    return m_fragments <= maximumFragments;
}

bool PageTreeRules::ownRulesHold(const BrowserPageTree::Node& node)
{
    return fragmentsFit(node);
}

bool PageTreeRules::add(const BrowserPageTree::Node& node)
{
    const auto* headers = node.structure && node.structure->headers ? &*node.structure->headers : nullptr;
    return addNames(node.id, node.children, headers, node.fragments.size()) && ownRulesHold(node);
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
