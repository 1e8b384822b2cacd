#pragma once

#include "BrowserFrame.h"
#include "BrowserMessage.h"
#include "WirePageTreeNodes.h"
#include "WireParser.h"

#include <optional>

namespace tavlen {

class BrowserWireValidator;

// The receiving end of the wire check, one per connection: turns each frame read from that connection into a
// message, or refuses it, with the validator's schema and limits. The frame is parsed where it lies, by a parser
// kept from frame to frame (WireParser.h), the schema and the rules read it there, and the image text is never
// copied by the check itself.
//
// The steps, in order (the first failure ends it): the size against limits.resultBytes; the amount of structure
// against what any message can hold (a page tree at its length cap and a request's size); the JSON reading; the
// schema; the typed decoding; for anything but a response, the size against limits.requestBytes; a request's
// execution binding and viewport; a snapshot's page tree (a validator loaded afresh from the resources holds it
// against "pageTree", then its own rules) and the PNG header at the start of its image.
//
// Failures: BridgeFailure "Invalid or incompatible browser message." (a viewport and the loading of resources keep
// their own failures), or WireDecodingError from the JSON reading or the typed decoding. Nothing is repaired.
//
// Not thread-safe: each reader serves the one thread that reads its connection.
class BrowserWireReader
{
public:
    // Page trees of at least this many bytes are read node by node by the host's check.
    static constexpr std::size_t largePageTreeBytes = 64 * 1024;

    explicit BrowserWireReader(std::size_t largePageTree = largePageTreeBytes);

    // The message, with a snapshot's image copied once, into the message (Tavlen's receiving side).
    BrowserMessage decode(const BrowserWireValidator& validator, const BrowserFrame& frame);

    // The same check, giving only the kind: nothing of the frame is copied (the host, which relays the frame's own
    // bytes). A response whose page tree has `largePageTree` bytes or more is checked without parsing the tree whole
    // (WirePageTreeNodes.h): the same verdict, and for a refused frame the same failure, found by the whole check.
    BrowserMessage::Kind check(const BrowserWireValidator& validator, const BrowserFrame& frame);

    // The first half of check: the kind when the frame is a response whose page tree, of `largePageTree` bytes or
    // more, read node by node, makes the envelope's check prove that the whole check accepts it; nullopt for any
    // other frame, accepted or not. Throws only std::bad_alloc.
    std::optional<BrowserMessage::Kind> acceptNodeByNode(const BrowserWireValidator& validator,
                                                         const BrowserFrame& frame);

private:
    // What the nodes of a page tree read apart from their frame add to the tree of its envelope.
    struct ReadNodes
    {
        std::size_t length = 0;
        const PageTreeRules* rules = nullptr;
    };

    // The first steps: the frame's size and amount of structure within bounds.
    static bool checkedSize(const BrowserWireValidator& validator, const BrowserFrame& frame);
    BrowserMessage read(const BrowserWireValidator& validator, const BrowserFrame& frame, bool keepImage);
    // The steps after the frame's size and structure, for `text`: the frame itself, or the envelope of a frame of
    // `frameSize` bytes whose page-tree nodes were read apart (`nodes`).
    BrowserMessage readText(const BrowserWireValidator& validator,
                            const BrowserFrame& text,
                            std::size_t frameSize,
                            bool keepImage,
                            const ReadNodes& nodes);

    WireParser m_parser;
    WirePageTreeNodes m_pageTreeNodes;
};

} // namespace tavlen
