#pragma once

#include "BrowserPageTree.h"
#include "PageTreeRules.h"
#include "WireSchema.h"

#include <simdjson.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavlen {

class BrowserWireValidator;

// One share of a page tree's nodes, read apart from the frame that holds them (WirePageTreeNodes.h), on any thread:
// each node parsed with the share's own parser, held against the schema, decoded, measured and put to its own rules,
// and what it says of the tree's ids kept until the shares are added to the rules in the nodes' order.
class WirePageTreeShare
{
public:
    // `depth`: the most nesting a node may add to where it lies in the message. Throws std::bad_alloc.
    explicit WirePageTreeShare(std::size_t depth);

    // Reads the nodes, each a text followed by readable bytes (the frame's, then its padding); afterwards `proven`
    // tells whether every one was, and `length` what their sorted encodings add, the commas between them aside.
    void read(const BrowserWireValidator& validator,
              const WireSchema::Items& items,
              std::span<const std::string_view> nodes) noexcept;

    // What the nodes read say of the tree's ids, added to `rules` in their order: false when a rule is broken.
    bool addNames(PageTreeRules& rules);

    // About the bytes of room the share keeps for the next nodes it reads.
    std::size_t heldBytes() const noexcept;

    bool proven = false;
    std::size_t length = 0;

private:
    struct NodeNames
    {
        std::size_t children = 0;
        std::size_t headers = 0;
        bool hasHeaders = false;
        std::size_t fragments = 0;
    };

    bool readNode(const BrowserWireValidator& validator, const WireSchema::Items& items, std::string_view text);
    void keepName(std::string_view name);

    simdjson::dom::parser m_parser; // one node at a time
    BrowserPageTree::Node m_node;   // decoded into again for every node
    // The names of the nodes read, one after another: each node's id, children and headers.
    std::string m_names;
    std::vector<std::size_t> m_nameEnds;
    std::vector<NodeNames> m_read;
    std::vector<std::string_view> m_views;
};

} // namespace tavlen
