#pragma once

#include "BrowserPageTree.h"

#include <cstdint>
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
    // False once a rule is broken by the nodes so far.
    bool add(const BrowserPageTree::Node& node);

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
    std::unordered_map<std::string, std::uint8_t> m_ids;
    std::size_t m_awaited = 0; // ids named as a child or header whose node has not come
};

} // namespace tavlen
