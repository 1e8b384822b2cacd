#pragma once

#include "BrowserPageTree.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tavlen {

// The rules of a page tree that a schema cannot express (BrowserPageTree::checkRules), checked node by node in the
// order the nodes come, so that a tree read one node at a time is never held whole: each node's own rules at once,
// what it says of other nodes (its children must come later, its headers exist somewhere) kept as ids until the end.
class PageTreeRules
{
public:
    // Room for the ids of this many nodes.
    void reserve(std::size_t nodes) { m_ids.reserve(nodes); }

    // False once a rule is broken by the nodes so far.
    bool add(const BrowserPageTree::Node& node);

    // add in two halves, for nodes read apart from one another: the rules of the node alone, which any thread may
    // check for any node, and what it says of the tree's ids (its own, its children's, its headers'), added in the
    // order the nodes come with its number of fragments. Texts: any range of texts.
    static bool ownRulesHold(const BrowserPageTree::Node& node);
    template <class Texts>
    bool addNames(std::string_view id, const Texts& children, const Texts* headers, std::size_t fragments);

    // The rules of the tree's own members, with every node added: `tree`'s nodes are not looked at.
    bool finish(const BrowserPageTree& tree, std::string_view snapshotID) const;

private:
    // What is known of each id met so far, named by a node or by a reference to one.
    enum Seen : std::uint8_t
    {
        cameAsNode = 1,
        namedAsChild = 2,
        namedAsHeader = 4,
    };

    std::size_t m_nodes = 0;
    std::size_t m_fragments = 0;

    // Looked up by a view of the id, so that an id already met is not copied to be found.
    struct IdHash
    {
        using is_transparent = void;

        std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>()(id); }
    };

    std::uint8_t& entry(std::string_view id);
    bool fragmentsWithinLimit(std::size_t fragments);

    std::unordered_map<std::string, std::uint8_t, IdHash, std::equal_to<>> m_ids;
    std::size_t m_awaited = 0; // ids named as a child or header whose node has not come
};

template <class Texts>
bool PageTreeRules::addNames(std::string_view id, const Texts& children, const Texts* headers, std::size_t fragments)
{
    ++m_nodes;
    std::uint8_t& seen = entry(id);
    if (seen & cameAsNode) {
        return false;
    }
    if (seen & (namedAsChild | namedAsHeader)) {
        --m_awaited; // named before it came: a child after its parent
    }
    seen |= cameAsNode;
    for (const auto& child : children) {
        std::uint8_t& other = entry(child);
        // A child listed twice, or whose node came already (this one included), breaks the order.
        if (other & (cameAsNode | namedAsChild)) {
            return false;
        }
        m_awaited += (other & namedAsHeader) ? 0 : 1;
        other |= namedAsChild;
    }
    if (headers) {
        for (const auto& header : *headers) {
            std::uint8_t& other = entry(header);
            m_awaited += other ? 0 : 1;
            other |= namedAsHeader;
        }
    }
    return fragmentsWithinLimit(fragments);
}

} // namespace tavlen
