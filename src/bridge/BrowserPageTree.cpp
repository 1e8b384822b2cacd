/*
 * Turns a captured page tree into JSON and back, measures how long its JSON text would be without
 * writing it, and compares and checks trees. Encoding, decoding and measuring each go node by node
 * through a helper, and the three must agree on keys, on what is null and on what is left out.
 * Decoding adds up the length as it reads and stops keeping nodes once the total has passed the
 * cap. Checking runs apart from decoding: first the schema, then the rules that span several
 * nodes.
 */
#include "BrowserPageTree.h"

#include "BridgeFailure.h"
#include "BrowserWireValidator.h"
#include "JsonWriter.h"
#include "PageTreeRules.h"
#include "WireCoding.h"
#include "WireReading.h"

namespace tavlen {

namespace {

// An absent rectangle still yields a value, so its key stays in the object; rectOrNullLength
// counts the four bytes of null for the same case.
nlohmann::json encodeOptionalRect(const std::optional<BrowserRect>& rect)
{
    return rect ? rect->encode() : nlohmann::json(nullptr);
}

std::optional<BrowserRect> decodeOptionalRect(const wire::Members& object, const char* key)
{
    if (const auto rect = wire::optionalObject(object, key)) {
        return BrowserRect::decode(*rect);
    }
    return std::nullopt;
}

// States that are present but all unset give an empty object, not a missing member; whether
// "states" appears at all is decided by encodeNode.
nlohmann::json encodeStates(const BrowserPageTree::States& states)
{
    nlohmann::json object = nlohmann::json::object();
    wire::putIfPresent(object, "checked", states.checked);
    wire::putIfPresent(object, "pressed", states.pressed);
    wire::putIfPresent(object, "selected", states.selected);
    wire::putIfPresent(object, "expanded", states.expanded);
    wire::putIfPresent(object, "disabled", states.disabled);
    wire::putIfPresent(object, "readonly", states.readonly);
    wire::putIfPresent(object, "required", states.required);
    return object;
}

BrowserPageTree::States decodeStates(wire::Element value)
{
    const wire::Members object(value);
    // The values fill States by position, so their order must follow the declaration. Swapping two
    // of the five flags would still compile and put each under the wrong name.
    return {wire::optionalString(object, "checked"),
            wire::optionalString(object, "pressed"),
            wire::optionalBool(object, "selected"),
            wire::optionalBool(object, "expanded"),
            wire::optionalBool(object, "disabled"),
            wire::optionalBool(object, "readonly"),
            wire::optionalBool(object, "required")};
}

// Works like encodeStates: an absent member leaves no key behind, and optionalMember in
// encodedLength counts nothing for it.
nlohmann::json encodeStructure(const BrowserPageTree::Structure& structure)
{
    nlohmann::json object = nlohmann::json::object();
    wire::putIfPresent(object, "level", structure.level);
    wire::putIfPresent(object, "row", structure.row);
    wire::putIfPresent(object, "column", structure.column);
    wire::putIfPresent(object, "rowSpan", structure.rowSpan);
    wire::putIfPresent(object, "columnSpan", structure.columnSpan);
    wire::putIfPresent(object, "headers", structure.headers);
    return object;
}

BrowserPageTree::Structure decodeStructure(wire::Element value)
{
    const wire::Members object(value);
    // Filled by position as well: the five integers share one type, so only the order keeps, say,
    // row and column apart.
    return {wire::optionalInteger(object, "level"),
            wire::optionalInteger(object, "row"),
            wire::optionalInteger(object, "column"),
            wire::optionalInteger(object, "rowSpan"),
            wire::optionalInteger(object, "columnSpan"),
            wire::optionalStrings(object, "headers")};
}

// Builds the JSON of one node. A key added, renamed or made optional here needs the same change in
// encodedLength, or the computed length no longer matches the written text, and in readNode, or
// the member is lost on reading.
nlohmann::json encodeNode(const BrowserPageTree::Node& node)
{
    nlohmann::json fragments = nlohmann::json::array();
    for (const auto& fragment : node.fragments) {
        fragments.push_back(
            {{"start", fragment.start}, {"length", fragment.length}, {"bounds", fragment.bounds.encode()}});
    }
    const auto& visibility = node.visibility;
    // Members in this list are written for every node, with null for a missing "bounds" or "clip".
    // The ones added below appear only when they hold a value.
    nlohmann::json object = {{"id", node.id},
                             {"children", node.children},
                             {"kind", node.kind},
                             {"frameId", node.frameId},
                             {"bounds", encodeOptionalRect(node.bounds)},
                             {"fragments", std::move(fragments)},
                             {"visibility",
                              {{"rendered", visibility.rendered},
                               {"cssVisible", visibility.cssVisible},
                               {"clip", encodeOptionalRect(visibility.clip)},
                               {"clipping", visibility.clipping},
                               {"occlusion", visibility.occlusion}}},
                             {"source", node.source}};
    wire::putIfPresent(object, "role", node.role);
    wire::putIfPresent(object, "text", node.text);
    wire::putIfPresent(object, "name", node.name);
    wire::putIfPresent(object, "description", node.description);
    wire::putIfPresent(object, "nameSource", node.nameSource);
    wire::putIfPresent(object, "value", node.value);
    if (node.states) {
        object["states"] = encodeStates(*node.states);
    }
    if (node.structure) {
        object["structure"] = encodeStructure(*node.structure);
    }
    return object;
}

// An optional text written over what `text` held, in the room it had.
void readOptionalText(const wire::Members& object, const char* key, std::optional<std::string>& text)
{
    // Assigning to a string that already exists lets it reuse its buffer, which pays off when
    // decode reads many nodes into the same spare one.
    if (const auto read = wire::optionalText(object, key)) {
        if (text) {
            text->assign(*read);
        } else {
            text.emplace(*read);
        }
    } else {
        // The node may still hold the text of the one read before it, so an absent member has to
        // clear it.
        text.reset();
    }
}

// Reads every member into `node`, overwriting what it held in the room it had (a node may be decoded into again).
void readNode(wire::Element value, BrowserPageTree::Node& node)
{
    const wire::Members object(wire::requireObject(value, "A page-tree node"));
    node.id = wire::requiredText(object, "id");
    wire::readStrings(object, "children", node.children);
    node.kind = wire::requiredText(object, "kind");
    node.frameId = wire::requiredText(object, "frameId");
    // The whole optional is replaced, so a rectangle left from an earlier read disappears when
    // this node has none.
    node.bounds = decodeOptionalRect(object, "bounds");
    // Fragments are appended below, so those of an earlier read must go first; clear() keeps the
    // vector's capacity for the new ones.
    node.fragments.clear();
    for (const auto item : wire::elementsOf(wire::requiredArray(object, "fragments"))) {
        const wire::Members fragment(wire::requireObject(item, "A fragment"));
        node.fragments.push_back({wire::requiredInteger(fragment, "start"),
                                  wire::requiredInteger(fragment, "length"),
                                  BrowserRect::decode(wire::requiredObject(fragment, "bounds"))});
    }
    const wire::Members visibility(wire::requiredObject(object, "visibility"));
    node.visibility.rendered = wire::requiredBool(visibility, "rendered");
    node.visibility.cssVisible = wire::requiredBool(visibility, "cssVisible");
    node.visibility.clip = decodeOptionalRect(visibility, "clip");
    node.visibility.clipping = wire::requiredText(visibility, "clipping");
    node.visibility.occlusion = wire::requiredText(visibility, "occlusion");
    node.source = wire::requiredText(object, "source");
    readOptionalText(object, "role", node.role);
    readOptionalText(object, "text", node.text);
    readOptionalText(object, "name", node.name);
    readOptionalText(object, "description", node.description);
    readOptionalText(object, "nameSource", node.nameSource);
    readOptionalText(object, "value", node.value);
    // The assignment below runs only when the member is present. Without this reset a reused node
    // would keep the states of its predecessor; the same holds for the structure further down.
    node.states.reset();
    if (const auto states = wire::optionalObject(object, "states")) {
        node.states = decodeStates(*states);
    }
    node.structure.reset();
    if (const auto structure = wire::optionalObject(object, "structure")) {
        node.structure = decodeStructure(*structure);
    }
}

// The length of one JSON object as the writer writes it: braces, members, commas. Keys are plain ASCII.
class ObjectLength
{
public:
    // Adds one member and returns the object for chaining. The 3 covers the two quotes around the
    // key and the colon: key "x" with a value of 2 bytes, as in "x":10, adds 1 + 3 + 2 = 6.
    ObjectLength& member(std::string_view key, std::size_t valueLength)
    {
        m_members += key.size() + 3 + valueLength; // "key":value
        ++m_count;
        return *this;
    }

    // An absent value changes neither the sum nor the count, so no comma is counted for it either.
    // The type of the value picks the lengthOf overload.
    template <class T> ObjectLength& optionalMember(std::string_view key, const std::optional<T>& value)
    {
        return value ? member(key, lengthOf(*value)) : *this;
    }

    // Two braces, the members and one comma fewer than there are members. For {"x":1,"y":2} that
    // is 2 + 10 + 1 = 13. The test for zero keeps the unsigned subtraction from wrapping on an
    // empty object.
    std::size_t total() const { return 2 + m_members + (m_count > 0 ? m_count - 1 : 0); }

    // The result must include the text's own quotes, as no caller adds them. Slashes count as one
    // byte because the sorted encoding leaves them unescaped; counting them escaped would make the
    // length too large.
    static std::size_t lengthOf(const std::string& text) { return writtenJsonLength(text, {.escapeSlashes = false}); }

    static std::size_t lengthOf(std::int64_t number) { return writtenJsonLength(number); }

    // The lengths of the words true and false.
    static std::size_t lengthOf(bool value) { return value ? 4 : 5; }

    static std::size_t lengthOf(const std::vector<std::string>& texts)
    {
        // Brackets plus the commas between the items, so ["a","bc"] gives 2 + 1 + 3 + 4 = 10. An
        // empty list is tested first, since size() - 1 would wrap around.
        std::size_t length = 2 + (texts.empty() ? 0 : texts.size() - 1);
        for (const auto& text : texts) {
            length += lengthOf(text);
        }
        return length;
    }

private:
    std::size_t m_members = 0;
    std::size_t m_count = 0;
};

// Measures the four numbers as the writer would print them, so a rectangle's length varies with
// its digits.
std::size_t rectLength(const BrowserRect& rect)
{
    return ObjectLength()
        .member("x", writtenJsonLength(rect.x))
        .member("y", writtenJsonLength(rect.y))
        .member("width", writtenJsonLength(rect.width))
        .member("height", writtenJsonLength(rect.height))
        .total();
}

std::size_t rectOrNullLength(const std::optional<BrowserRect>& rect)
{
    return rect ? rectLength(*rect) : 4;
}

// The length of a node as encodeNode writes it; members that encodeNode leaves out count nothing.
std::size_t encodedLength(const BrowserPageTree::Node& node)
{
    // Starts with the brackets and separating commas of the array; the loop then adds the fragment
    // objects themselves.
    std::size_t fragments = 2 + (node.fragments.empty() ? 0 : node.fragments.size() - 1);
    for (const auto& fragment : node.fragments) {
        fragments += ObjectLength()
                         .member("start", writtenJsonLength(fragment.start))
                         .member("length", writtenJsonLength(fragment.length))
                         .member("bounds", rectLength(fragment.bounds))
                         .total();
    }
    const auto& visibility = node.visibility;
    ObjectLength length;
    // The order of these calls does not affect the sum, so it need not follow the sorted key order
    // of the output. What counts is that the keys and the null cases are those of encodeNode.
    length.member("id", ObjectLength::lengthOf(node.id))
        .member("children", ObjectLength::lengthOf(node.children))
        .member("kind", ObjectLength::lengthOf(node.kind))
        .member("frameId", ObjectLength::lengthOf(node.frameId))
        .member("bounds", rectOrNullLength(node.bounds))
        .member("fragments", fragments)
        .member("visibility",
                ObjectLength()
                    .member("rendered", ObjectLength::lengthOf(visibility.rendered))
                    .member("cssVisible", ObjectLength::lengthOf(visibility.cssVisible))
                    .member("clip", rectOrNullLength(visibility.clip))
                    .member("clipping", ObjectLength::lengthOf(visibility.clipping))
                    .member("occlusion", ObjectLength::lengthOf(visibility.occlusion))
                    .total())
        .member("source", ObjectLength::lengthOf(node.source))
        .optionalMember("role", node.role)
        .optionalMember("text", node.text)
        .optionalMember("name", node.name)
        .optionalMember("description", node.description)
        .optionalMember("nameSource", node.nameSource)
        .optionalMember("value", node.value);
    // Tests the states as a whole, as encodeNode does: a present but empty one still counts as
    // "states":{} and adds 11 bytes before its comma.
    if (const auto& states = node.states) {
        length.member("states",
                      ObjectLength()
                          .optionalMember("checked", states->checked)
                          .optionalMember("pressed", states->pressed)
                          .optionalMember("selected", states->selected)
                          .optionalMember("expanded", states->expanded)
                          .optionalMember("disabled", states->disabled)
                          .optionalMember("readonly", states->readonly)
                          .optionalMember("required", states->required)
                          .total());
    }
    if (const auto& structure = node.structure) {
        length.member("structure",
                      ObjectLength()
                          .optionalMember("level", structure->level)
                          .optionalMember("row", structure->row)
                          .optionalMember("column", structure->column)
                          .optionalMember("rowSpan", structure->rowSpan)
                          .optionalMember("columnSpan", structure->columnSpan)
                          .optionalMember("headers", structure->headers)
                          .total());
    }
    return length.total();
}

// The length of the tree's own members and of an empty "nodes" array; each node adds its own length and a comma.
std::size_t encodedLengthWithoutNodes(const BrowserPageTree& tree)
{
    // The 2 passed for "nodes" is its pair of brackets. Callers add the nodes and the commas
    // between them, so decode can use this sum before it has read any node.
    return ObjectLength()
        .member("snapshotId", ObjectLength::lengthOf(tree.snapshotId))
        .member("startedAt", ObjectLength::lengthOf(tree.startedAt))
        .member("finishedAt", ObjectLength::lengthOf(tree.finishedAt))
        .member("status", ObjectLength::lengthOf(tree.status))
        .member("reasons", ObjectLength::lengthOf(tree.reasons))
        .member("nodes", 2)
        .total();
}

} // namespace

// The clip matches when both sides lack it or both have exactly equal coordinates; no rounding
// tolerance applies.
bool operator==(const BrowserPageTree::Visibility& a, const BrowserPageTree::Visibility& b)
{
    return a.rendered == b.rendered && a.cssVisible == b.cssVisible && a.clip == b.clip &&
           wire::sameText(a.clipping, b.clipping) && wire::sameText(a.occlusion, b.occlusion);
}

// An absent flag differs from one that is present and false, so a state that was not reported is
// not taken for one that is off.
bool operator==(const BrowserPageTree::States& a, const BrowserPageTree::States& b)
{
    return wire::sameText(a.checked, b.checked) && wire::sameText(a.pressed, b.pressed) && a.selected == b.selected &&
           a.expanded == b.expanded && a.disabled == b.disabled && a.readonly == b.readonly && a.required == b.required;
}

bool operator==(const BrowserPageTree::Structure& a, const BrowserPageTree::Structure& b)
{
    // Presence is compared first. Past that test, headers in a imply headers in b, so both may be
    // dereferenced. An absent list and an empty one count as different.
    if (a.headers.has_value() != b.headers.has_value() || (a.headers && !wire::sameTexts(*a.headers, *b.headers))) {
        return false;
    }
    return a.level == b.level && a.row == b.row && a.column == b.column && a.rowSpan == b.rowSpan &&
           a.columnSpan == b.columnSpan;
}

// Fragments are compared pairwise in order, and their numbers must match exactly; only the texts
// allow canonical equivalence.
bool operator==(const BrowserPageTree::Node& a, const BrowserPageTree::Node& b)
{
    return wire::sameText(a.id, b.id) && wire::sameTexts(a.children, b.children) && wire::sameText(a.kind, b.kind) &&
           wire::sameText(a.frameId, b.frameId) && a.bounds == b.bounds && a.fragments == b.fragments &&
           a.visibility == b.visibility && wire::sameText(a.source, b.source) && wire::sameText(a.role, b.role) &&
           wire::sameText(a.text, b.text) && wire::sameText(a.name, b.name) &&
           wire::sameText(a.description, b.description) && wire::sameText(a.nameSource, b.nameSource) &&
           wire::sameText(a.value, b.value) && a.states == b.states && a.structure == b.structure;
}

// Nodes are compared by position, so two trees holding the same nodes in a different order are
// unequal even though the nodes refer to each other by id.
bool operator==(const BrowserPageTree& a, const BrowserPageTree& b)
{
    return wire::sameText(a.snapshotId, b.snapshotId) && wire::sameText(a.startedAt, b.startedAt) &&
           wire::sameText(a.finishedAt, b.finishedAt) && wire::sameText(a.status, b.status) &&
           wire::sameTexts(a.reasons, b.reasons) && a.nodes == b.nodes;
}

void BrowserPageTree::validate(std::string_view snapshotID) const
{
    // The schema check comes first and throws on failure, so checkRules sees only trees whose
    // shape was accepted.
    const BrowserWireValidator validator = BrowserWireValidator::load();
    validator.checkPageTree(*this);
    checkRules(snapshotID);
}

void BrowserPageTree::checkRules(std::string_view snapshotID) const
{
    // One rules object sees the whole tree, since ids and parents must be remembered from node to
    // node. The nodes have to be added in list order, and finish comes last, because it judges the
    // tree as a whole.
    PageTreeRules rules;
    for (const auto& node : nodes) {
        if (!rules.add(node)) {
            throw BridgeFailure::invalidMessage();
        }
    }
    if (!rules.finish(*this, snapshotID)) {
        throw BridgeFailure::invalidMessage();
    }
}

// Adds the nodes to the length of a tree with an empty list, then the commas between them: three
// nodes add two commas, and an empty tree adds none.
std::size_t BrowserPageTree::sortedJSONLength() const
{
    std::size_t length = encodedLengthWithoutNodes(*this);
    for (const auto& node : nodes) {
        length += encodedLength(node);
    }
    return length + (nodes.empty() ? 0 : nodes.size() - 1);
}

// The order of keys given here does not matter for the output, since nlohmann::json keeps the keys
// of an object sorted.
nlohmann::json BrowserPageTree::encode() const
{
    nlohmann::json encodedNodes = nlohmann::json::array();
    for (const auto& node : nodes) {
        encodedNodes.push_back(encodeNode(node));
    }
    return {{"snapshotId", snapshotId},
            {"startedAt", startedAt},
            {"finishedAt", finishedAt},
            {"status", status},
            {"reasons", reasons},
            {"nodes", std::move(encodedNodes)}};
}

// Shares readNode with decode, so a node read singly obeys the same rules as one read within a
// tree, including the clearing of old content.
void BrowserPageTree::decodeNode(const simdjson::dom::element& value, Node& node)
{
    readNode(value, node);
}

// Leaves out the comma, because a single node cannot tell whether it is the first; a caller that
// adds up nodes has to count the separators itself.
std::size_t BrowserPageTree::sortedJSONLength(const Node& node)
{
    return encodedLength(node);
}

BrowserPageTree::Received BrowserPageTree::decode(const simdjson::dom::element& value)
{
    const wire::Members object(wire::requireObject(value, "A page tree"));
    Received received;
    // Refers to the tree inside the result, so the nodes are built where they are returned.
    BrowserPageTree& tree = received.tree;
    tree.snapshotId = wire::requiredText(object, "snapshotId");
    tree.startedAt = wire::requiredText(object, "startedAt");
    tree.finishedAt = wire::requiredText(object, "finishedAt");
    tree.status = wire::requiredText(object, "status");
    tree.reasons = wire::requiredStrings(object, "reasons");
    const auto nodes = wire::requiredArray(object, "nodes");
    // Needs the tree's own texts and reasons, so it must come after they are read and before the
    // first node is weighed against the cap.
    std::size_t length = encodedLengthWithoutNodes(tree);
    // Past the cap the tree will be refused; its nodes are still decoded, one at a time into the same node, so that
    // a hostile tree costs no more memory than an acceptable one.
    Node spare;
    // Counts the nodes read, not the ones kept. tree.nodes.size() would not do for the comma test,
    // as it stops growing past the cap.
    std::size_t count = 0;
    for (const auto item : wire::elementsOf(nodes)) {
        // The test uses the length before this node, so the node that crosses the cap is still
        // kept and only later ones go to the spare. At 4,194,300 a second or later node of 500
        // bytes is kept and brings the sum to 4,194,801; from the next one on, nothing more is
        // stored.
        Node& node = length <= maximumEncodedBytes ? tree.nodes.emplace_back() : spare;
        readNode(item, node);
        // Measured right after reading, because the next read may overwrite the spare node.
        // Discarded nodes count as well, so the sum is the length of the whole received tree.
        length += encodedLength(node) + (count++ > 0 ? 1 : 0); // with the comma before every node but the first
    }
    received.sortedJSONLength = length;
    return received;
}

} // namespace tavlen
