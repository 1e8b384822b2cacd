#pragma once

#include "BrowserPageTree.h"

#include <string>
#include <utility>

namespace tavlen::bench {

// A visible element of the main frame's DOM at bounds (CSS pixels).
inline BrowserPageTree::Node pageTreeElement(std::string id, std::string role, BrowserRect bounds)
{
    BrowserPageTree::Node node;
    node.id = std::move(id);
    node.kind = "element";
    node.frameId = "main";
    node.role = std::move(role);
    node.bounds = bounds;
    node.visibility = {true, true, std::nullopt, "known", "none"};
    node.source = "dom";
    return node;
}

// A finished snapshot's tree holding only its document, width × height CSS pixels, whose children a bench adds.
inline BrowserPageTree pageTreeWithDocument(double width, double height)
{
    BrowserPageTree tree;
    tree.snapshotId = "snapshot";
    tree.startedAt = "2026-03-01T10:00:00.000Z";
    tree.finishedAt = "2026-03-01T10:00:01.500Z";
    tree.status = "complete";
    BrowserPageTree::Node document = pageTreeElement("doc", "RootWebArea", {0, 0, width, height});
    document.kind = "document";
    tree.nodes.push_back(std::move(document));
    return tree;
}

} // namespace tavlen::bench
