#pragma once

#include "BrowserFrame.h"
#include "BrowserPageTree.h"
#include "PageTreeRules.h"
#include "WireSchema.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tavlen {

class BrowserWireValidator;
class WirePageTreeShare;

// A response whose page tree is large, checked without parsing the tree whole: the nodes of
// "response"."snapshot"."pageTree"."nodes" are parsed, held against the schema, decoded and put to the tree's rules one
// at a time, where they lie in the frame, and the rest of the message (the envelope: the frame with that array
// emptied) is left to the whole check. The envelope then gets the verdict the frame would get, the tree's length
// and rules completed with what the nodes gave: a parse costs the envelope's size, not the tree's.
//
// The nodes are shared out, in runs of about minimumNodeBytes or more, between the caller's thread and up to
// maximumWorkers - 1 threads of their own, each with its own parser; what a node says of the other nodes' ids is
// added to the rules in the nodes' order on the caller's thread, each run's as soon as it has been read. The room
// kept from frame to frame is bounded: what one unusually large tree needed is given back after it.
//
// Only proves acceptance: a frame of another shape (a key on the path missing, given twice or spelt with escapes),
// a tree smaller than minimumNodeBytes, a schema that could look at the nodes another way, or a node that anything
// refuses gives nothing, and the frame is left to the whole check, which finds its verdict and sentence.
//
// Not thread-safe: one per connection, like the reader that keeps it.
class WirePageTreeNodes
{
public:
    // The frame with its nodes read: the envelope, and what the nodes add to the tree.
    struct Read
    {
        BrowserFrame envelope;       // padded, parsed in place
        std::size_t nodesLength = 0; // the nodes' share of the tree's sortedJSONLength, commas between them included
        PageTreeRules rules;         // every node added
    };

    static constexpr std::size_t maximumWorkers = 6;
    static constexpr std::size_t keptBytes = std::size_t{1} << 20;

    explicit WirePageTreeNodes(std::size_t minimumNodeBytes);
    ~WirePageTreeNodes();
    WirePageTreeNodes(const WirePageTreeNodes&) = delete;
    WirePageTreeNodes& operator=(const WirePageTreeNodes&) = delete;

    // The nodes read and the envelope made, or nullopt (see above). Throws only std::bad_alloc.
    std::optional<Read> read(const BrowserWireValidator& validator, const BrowserFrame& frame);

private:
    std::optional<Read> readFrame(const BrowserWireValidator& validator, const BrowserFrame& frame);
    // Gives back the room of nodes' places and shares grown past keptBytes by a large tree.
    void releaseLargeRoom();

    // The nodes' texts checked, decoded, measured and put to the rules: false when any is not proven.
    bool readNodes(const BrowserWireValidator& validator, const WireSchema::Items& items, Read& read);

    std::size_t m_minimumNodeBytes;
    std::vector<std::string_view> m_nodes;                    // the texts of one frame's nodes, where they lie
    std::vector<std::unique_ptr<WirePageTreeShare>> m_shares; // kept from frame to frame, with their parsers' room
};

} // namespace tavlen
