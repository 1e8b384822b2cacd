// The wire check that parses frames in place against the one it replaced (ReferenceWireCheck.h): for every frame of
// the corpus and of a generated set aimed at where two JSON readers part ways, both give the same verdict with the
// same sentence, and the same message when they accept.

#include "Base64.h"
#include "BridgeFailure.h"
#include "BrowserWireReader.h"
#include "BrowserWireValidator.h"
#include "JsonWriter.h"
#include "ReferenceWireCheck.h"
#include "WireCoding.h"
#include "WireSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace tavlen {
namespace {

namespace fs = std::filesystem;

// One input of the comparison. The name does not reach the checks; it goes into the failure trace,
// so that a broken case can be found among the many. The bytes are the whole frame and need not be
// JSON, or even UTF-8. Leaving `accepted` empty asks for agreement alone, while setting it also
// pins which way the reference has to decide.
struct Frame
{
    std::string name;
    std::string bytes;
    std::optional<bool> accepted{}; // where the outcome itself is the point of the case
};

// What a check made of a frame: the message it accepted (as its encoding, so texts compare by their bytes), or the
// kind of failure with its sentence and code.
std::string verdictOf(const std::function<BrowserMessage()>& check)
{
    // Encoding happens inside the try as well, so a message that decodes but cannot be encoded
    // becomes a verdict instead of ending the test. The two bridge errors are caught ahead of
    // std::exception to keep their own prefixes: the same sentence thrown as a different type
    // still counts as a difference.
    try {
        return "accepted " + writeJson(check().encode(1));
    } catch (const BridgeFailure& failure) {
        return "BridgeFailure \"" + failure.message() + "\" code " + failure.code().value_or("none");
    } catch (const WireDecodingError& error) {
        return std::string("WireDecodingError \"") + error.what() + "\"";
    } catch (const std::exception& error) {
        return std::string("other failure \"") + error.what() + "\"";
    }
}

// Reads in binary mode, since newline translation on some platforms would change the very bytes
// under test. A file that cannot be opened yields an empty string, without an error.
std::string bytesOf(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Takes each file of both folders as a frame. The folder becomes part of the name but not an
// expectation: `accepted` stays empty, so a file in "invalid" is held to the reference's verdict
// and not to its folder. Directory iteration has no defined order, hence the sort, which keeps
// runs comparable.
std::vector<Frame> corpus()
{
    std::vector<Frame> frames;
    for (const char* folder : {"valid", "invalid"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(TAVLEN_TEST_DATA_DIR) / folder)) {
            frames.push_back({std::string(folder) + "/" + entry.path().filename().string(), bytesOf(entry.path())});
        }
    }
    std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.name < b.name; });
    return frames;
}

// Encodes the named sample as version 1, which is why the edits further down can look for "v":1.
// An unknown name fails the test without stopping it and returns an empty string, so the edits
// made on that string then report their own missing spots too.
std::string sample(const std::string& name)
{
    for (const auto& message : test::sampleMessages()) {
        if (message.name == name) {
            return writeJson(message.message.encode(1));
        }
    }
    ADD_FAILURE() << "no sample " << name;
    return {};
}

// The frame with the first `from` replaced; the sample frames are written with sorted keys, so each edit names a
// spot that is there.
std::string replaced(std::string frame, std::string_view from, std::string_view to)
{
    // A spot that is not found records a failure and leaves the frame as it was. Without that
    // expectation the unchanged sample would go on to pass the comparison, and the case would no
    // longer test what its name says.
    const auto at = frame.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        frame.replace(at, from.size(), to);
    }
    return frame;
}

// Puts `depth` arrays inside one another around `inside`. A caller that places the result in an
// object has to count that object too: nested(63) as a member of a message makes 64 levels,
// nested(64) makes 65.
std::string nested(int depth, const std::string& inside = "")
{
    return std::string(static_cast<std::size_t>(depth), '[') + inside +
           std::string(static_cast<std::size_t>(depth), ']');
}

// A response whose page tree carries every kind of text and number the writer spells in its own way, its last
// node's text grown until the tree's sorted encoding is `target` bytes long.
std::string treeOfEncodedSize(std::size_t target)
{
    BrowserSnapshot snapshot = test::sampleSnapshot();
    BrowserPageTree& tree = snapshot.pageTree;
    // The edits need the shape of the sample tree: its second node has a structure and at least
    // one fragment, and its third is free to take the filler text. The NUL in the name is appended
    // as a string of its own because a literal would end there.
    auto& cell = tree.nodes[1];
    cell.name = std::string("tab\there, quote \" backslash \\ slash / bell \x07 nul ") + std::string(1, '\0') +
                " del \x7F \xC3\xA9 \xF0\x9F\x98\x80";
    cell.bounds = BrowserRect{-0.5, 0.1, 1e17, 123456789.123};
    cell.fragments[0].bounds = BrowserRect{1e21, -1e-7, 5e-324, 1.7976931348623157e308};
    cell.structure->level = 9223372036854775807;
    // An empty text is set before measuring, so that the base size already counts what the member
    // costs when it is present but empty. From here on, growing the text adds just the bytes of
    // its characters.
    tree.nodes[2].text = "";
    // Measured with slashes unescaped, one byte each, as the cap counts the tree in that form. The
    // frame returned at the end is written with the writer's default options, so its own spelling
    // of the tree can have another length.
    const auto sizeOf = [&] { return writeJson(tree.encode(), {.escapeSlashes = false}).size(); };
    const std::size_t base = sizeOf();
    // Each "\x01" is written as six bytes.
    const std::size_t room = target - base;
    // Fills the room with six-byte characters and makes up the remainder with single-byte ones: a
    // room of 20 gives three "\x01" for 18 bytes and two "a" for the last 2. The target must not
    // be below the base size, as the subtraction is unsigned and would wrap to a huge count. The
    // expectation that follows measures the result again.
    tree.nodes[2].text = std::string(room / 6, '\x01') + std::string(room % 6, 'a');
    EXPECT_EQ(sizeOf(), target);
    BrowserResponse response{test::requestID, test::sampleStatus(), true, std::move(snapshot), std::nullopt};
    return writeJson(
        BrowserMessage{BrowserMessage::Response{test::connectionID, test::executionID, std::move(response)}}.encode(1));
}

// Works on the text of encoded samples instead of on values, because an nlohmann object cannot
// hold a key twice and a writer does not produce broken numbers, bad UTF-8 or stray text. What is
// under test is the spelling, so each case has to control the exact bytes.
std::vector<Frame> generated()
{
    const std::string ping = sample("ping");
    const std::string status = sample("status");
    const std::string hello = sample("hello");
    const std::string request = sample("start request with viewport");
    const std::string snapshot = sample("response with snapshot");
    const std::string image = base64Encode(test::pngBytes(16, 12));
    // The image with its slashes and its first letter written as escapes: the same text once read.
    std::string escapedImage;
    for (const char c : image) {
        escapedImage += c == '/' ? std::string("\\/") : std::string(1, c);
    }
    escapedImage.replace(0, 1, "\\u0069");

    // Where a doubled key is added decides which value counts. Sorted keys put "v" at the end of a
    // ping, so a version inserted before connectionId loses to the sample's own, and one added
    // after "v":1 wins. In the case of the split pair, "Price " fills UTF-16 units 0 to 5 and the
    // emoji units 6 and 7; a first fragment of length 7 from 0 therefore ends between the two
    // halves.
    std::vector<Frame> frames = {
        // Keys given twice: the last value counts, wherever it is.
        {"version twice, the last right", replaced(ping, R"({"connectionId")", R"({"v":2,"connectionId")"), true},
        {"version twice, the last wrong", replaced(ping, R"("v":1})", R"("v":1,"v":2})"), false},
        {"type twice", replaced(ping, R"("type":"ping")", R"("type":"pong","type":"ping")")},
        {"type twice, an unknown one last", replaced(ping, R"("type":"ping")", R"("type":"ping","type":"shout")")},
        {"connection id twice, a bad one first",
         replaced(ping, R"({"connectionId")", R"({"connectionId":"not a UUID","connectionId")")},
        {"status member twice", replaced(status, R"("busy":true)", R"("busy":"yes","busy":true)")},
        {"status member twice, a wrong type last", replaced(status, R"("busy":true)", R"("busy":true,"busy":"yes")")},
        {"optional member twice, null last",
         replaced(status, R"("sessionId":"session-17")", R"("sessionId":"session-17","sessionId":null)")},
        {"image twice, the valid one last",
         replaced(snapshot, R"("imageBase64":")", R"("imageBase64":"!!!!","imageBase64":")")},
        {"image twice, a JPEG last",
         replaced(snapshot,
                  R"("imageHeight")",
                  R"("imageBase64":"/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwc=","imageHeight")")},
        {"node id twice, making it a duplicate", replaced(snapshot, R"("id":"n3")", R"("id":"n3","id":"n2")")},
        {"children twice",
         replaced(snapshot, R"("children":["n2","n3"])", R"("children":["n3","n2"],"children":["n2","n3"])")},
        {"version given a hundred times (an object of many keys)",
         [&] {
             // Cycles the version through 0, 1 and 2 and ends on 0 at i = 99. The run goes in
             // front of connectionId while the sample's "v":1 stays at the end of the object, so 1
             // is the value that counts, although 67 of the hundred added ones differ from it.
             std::string many;
             for (int i = 0; i < 100; ++i) {
                 many += R"("v":)" + std::to_string(i % 3) + ",";
             }
             return replaced(ping, R"({"connectionId")", "{" + many + R"("connectionId")");
         }()},
        {"an undeclared key a hundred times, in a message every alternative walks",
         [&] {
             std::string many;
             for (int i = 0; i < 100; ++i) {
                 many += R"("extra":)" + std::to_string(i) + ",";
             }
             return replaced(ping, R"({"connectionId")", "{" + many + R"("connectionId")");
         }()},
        {"a status member a hundred times, wrong types hidden by a right one last",
         [&] {
             // Alternates a string and a number, both the wrong type for this member. The run ends
             // in a comma and is followed by the sample's own true, so a check that judged each
             // occurrence as it came, and not just the last, would refuse the frame.
             std::string many;
             for (int i = 0; i < 100; ++i) {
                 many += i % 2 == 0 ? R"("busy":"yes",)" : R"("busy":7,)";
             }
             return replaced(status, R"("busy":true)", many + R"("busy":true)");
         }()},
        // Numbers at and beyond the edges of 64 bits, and of doubles.
        {"sequence 2^53 - 1", replaced(request, R"("sequence":2)", R"("sequence":9007199254740991)")},
        {"sequence 2^63 - 1", replaced(request, R"("sequence":2)", R"("sequence":9223372036854775807)")},
        {"sequence 2^64 - 1", replaced(request, R"("sequence":2)", R"("sequence":18446744073709551615)")},
        {"sequence 2^64", replaced(request, R"("sequence":2)", R"("sequence":18446744073709551616)")},
        {"expiry of twenty-one digits reads as a double",
         replaced(status, R"("expiresAt":1772359200.5)", R"("expiresAt":100000000000000000000)"),
         true},
        {"sequence of thirty digits",
         replaced(request, R"("sequence":2)", R"("sequence":100000000000000000000000000000)")},
        {"sequence 1e300", replaced(request, R"("sequence":2)", R"("sequence":1e300)")},
        {"sequence as 2.0", replaced(request, R"("sequence":2)", R"("sequence":2.0)")},
        {"sequence as 20e-1", replaced(request, R"("sequence":2)", R"("sequence":20e-1)")},
        {"sequence -0", replaced(request, R"("sequence":2)", R"("sequence":-0)")},
        {"version -0.0", replaced(ping, R"("v":1)", R"("v":-0.0)")},
        {"version 1.0", replaced(ping, R"("v":1)", R"("v":1.0)")},
        {"version 1e0", replaced(ping, R"("v":1)", R"("v":1e0)")},
        {"version 2^64 + 1", replaced(ping, R"("v":1)", R"("v":18446744073709551617)")},
        {"version below -2^63", replaced(ping, R"("v":1)", R"("v":-9223372036854775809)")},
        {"operations remaining 1e19", replaced(status, R"("operationsRemaining":19)", R"("operationsRemaining":1e19)")},
        {"operations remaining 10^20 in digits",
         replaced(status, R"("operationsRemaining":19)", R"("operationsRemaining":100000000000000000000)")},
        {"expiry beyond a double", replaced(status, R"("expiresAt":1772359200.5)", R"("expiresAt":1e309)")},
        {"expiry just below overflow",
         replaced(status, R"("expiresAt":1772359200.5)", R"("expiresAt":1.7976931348623157e308)")},
        {"expiry rounding to infinity",
         replaced(status, R"("expiresAt":1772359200.5)", R"("expiresAt":1.7976931348623159e308)")},
        {"expiry underflowing to zero", replaced(status, R"("expiresAt":1772359200.5)", R"("expiresAt":1e-400)")},
        {"expiry of zero with a vast exponent",
         replaced(status, R"("expiresAt":1772359200.5)", R"("expiresAt":0e999999)")},
        {"expiry with forty digits",
         replaced(status, R"("expiresAt":1772359200.5)", R"("expiresAt":1234567890123456789012345678901234567890.5)")},
        {"expiry with a leading zero", replaced(status, R"("expiresAt":1772359200.5)", R"("expiresAt":01)")},
        {"image width 1e19", replaced(snapshot, R"("imageWidth":16)", R"("imageWidth":1e19)")},
        {"image width 16.0", replaced(snapshot, R"("imageWidth":16)", R"("imageWidth":16.0)")},
        {"fragment start of thirty digits",
         replaced(snapshot, R"("start":0)", R"("start":100000000000000000000000000000)")},
        {"rectangle coordinate -0",
         replaced(snapshot,
                  R"("contentRect":{"height":6,"width":8,"x":0)",
                  R"("contentRect":{"height":6,"width":8,"x":-0)")},
        // Nesting around the bound of 64 levels.
        {"64 nested arrays", nested(64)},
        {"65 nested arrays", nested(65)},
        {"brackets inside a string do not nest", nested(2, "\"" + std::string(100, '[') + "\"")},
        {"64 levels inside a message",
         replaced(ping, R"({"connectionId")", R"({"extra":)" + nested(63) + R"(,"connectionId")")},
        {"65 levels inside a message",
         replaced(ping, R"({"connectionId")", R"({"extra":)" + nested(64) + R"(,"connectionId")")},
        // Escapes in base64, where the image is checked in place.
        {"image with escaped slashes and letter", replaced(snapshot, image, escapedImage)},
        {"image with an escaped line break", replaced(snapshot, image, image.substr(0, 40) + "\\n" + image.substr(40))},
        {"image with an escaped padding sign",
         replaced(snapshot, image, image.substr(0, image.size() - 1) + "\\u003d")},
        // Bytes that are not UTF-8, inside strings and keys.
        {"name with a byte 0xFF", replaced(hello, R"("profileName":"Work")", "\"profileName\":\"W\xFFrk\"")},
        {"name with an overlong NUL", replaced(hello, R"("profileName":"Work")", "\"profileName\":\"W\xC0\x80rk\"")},
        {"name with an encoded surrogate",
         replaced(hello, R"("profileName":"Work")", "\"profileName\":\"W\xED\xA0\x80rk\"")},
        {"name with a cut sequence", replaced(hello, R"("profileName":"Work")", "\"profileName\":\"Work\xE2\x82\"")},
        {"key with a byte 0xFE", replaced(hello, R"("profileName")", "\"profile\xFEName\"")},
        {"image with a byte 0x80", replaced(snapshot, image.substr(0, 8), "\x80" + image.substr(1, 7))},
        // Escaped surrogates.
        {"name with an escaped pair", replaced(hello, R"("profileName":"Work")", R"("profileName":"W\ud83d\ude00rk")")},
        {"name with a lone high surrogate", replaced(hello, R"("profileName":"Work")", R"("profileName":"W\ud83drk")")},
        {"name with a lone low surrogate", replaced(hello, R"("profileName":"Work")", R"("profileName":"W\ude00rk")")},
        {"name with a reversed pair", replaced(hello, R"("profileName":"Work")", R"("profileName":"W\ude00\ud83d")")},
        {"high surrogate before a plain escape",
         replaced(hello, R"("profileName":"Work")", R"("profileName":"\ud83d\u0041")")},
        {"node text with an escaped pair split by a fragment",
         replaced(replaced(snapshot, "Price \xF0\x9F\x98\x80", R"(Price \ud83d\ude00)"),
                  R"("length":5,)",
                  R"("length":7,)")},
        // Framing of the text itself.
        {"byte-order mark", "\xEF\xBB\xBF" + ping, true},
        {"surrounding white space", " \t\r\n" + ping + "\n "},
        {"form feed around", "\f" + ping},
        {"text after the message", ping + " {}"},
        {"two messages", ping + ping},
        {"empty", ""},
        {"only white space", "   "},
        {"a bare string", R"("ping")"},
        {"a bare number", "1"},
        {"null", "null"},
        {"NUL in a string", replaced(hello, R"("profileName":"Work")", R"("profileName":"W\u0000rk")")},
        {"raw control character in a string",
         replaced(hello, R"("profileName":"Work")", "\"profileName\":\"W\x01rk\"")},
        {"NaN", replaced(status, R"("expiresAt":1772359200.5)", R"("expiresAt":NaN)")},
        {"single quotes", "{'v':1}"},
        {"comment", "/**/" + ping},
        // The page-tree cap, computed now, on a tree of every kind of escape and number.
        {"tree encoding exactly 4 MiB", treeOfEncodedSize(4'194'304), true},
        {"tree encoding one byte over 4 MiB", treeOfEncodedSize(4'194'305), false},
    };
    return frames;
}

// Frames aimed at reading a page tree node by node: the path to the nodes spelt otherwise or given twice, the array's
// own syntax broken between nodes, and nodes that break a rule only the whole tree shows.
std::vector<Frame> pageTreeFrames()
{
    const std::string snapshot = sample("response with snapshot");
    const std::string first = R"({"bounds":{"height":600)";
    // Nodes are written with sorted keys, so each one opens with its bounds, and these openings
    // mark where a node starts. Fragments open the same way and share the height of 16, but none
    // is 100 wide, so this text picks out the node n2. Changing that rectangle in samplePageTree
    // would break the edits that use it.
    const std::string second = R"({"bounds":{"height":16,"width":100)";
    const std::string third = R"({"bounds":null)";
    const std::string nodes = R"("nodes":[)";
    const std::string emptyTree = R"("nodes":[],"reasons":["not collected"])";
    // Cuts the last node out whole, from its opening brace up to the bracket that closes the
    // array. Appended after a comma it gives a second n3 that is well formed by itself, so the
    // fault shows only when ids are compared across nodes.
    const std::string thirdNode =
        snapshot.substr(snapshot.find(third), snapshot.find(R"(],"reasons")") - snapshot.find(third));
    // As Chrome writes it, slashes not escaped: the image is left out of the envelope.
    const std::string chrome = writeJson(nlohmann::json::parse(snapshot), {.escapeSlashes = false});
    // Has to be the same image the sample snapshot carries, or the edits would not find it. The
    // cut at 44 characters keeps 33 bytes, which is the 8-byte PNG signature and the 25-byte IHDR
    // chunk; 48 characters keep 36. Both lengths are multiples of four, so the text stays whole
    // base64 without padding.
    const std::string image = base64Encode(test::pngBytes(16, 12));
    // Several cases are sound node by node and wrong only in context. The node with nested(59) is
    // 60 levels deep by itself, under the bound of 64, but passes it once the message, response,
    // snapshot, tree and array around it are counted. The child cases make n3 name n1, itself, or
    // n2, which n1 already lists. An n2 that no node lists is accepted, so being an orphan is no
    // error.
    return {
        {"the sample", snapshot, true},
        {"the sample as Chrome writes it", chrome, true},
        {"an image of the shortest length", replaced(chrome, image, image.substr(0, 44))},
        {"an image one quad longer", replaced(chrome, image, image.substr(0, 48))},
        {"an image with its padding cut", replaced(chrome, image, image.substr(0, image.size() - 1)), false},
        {"an image with a quote escaped inside",
         replaced(chrome, image, image.substr(0, 50) + R"(\")" + image.substr(50)),
         false},
        {"an image with a letter escaped",
         replaced(chrome, image, image.substr(0, 50) + R"(\u0041)" + image.substr(51))},
        {"an image given twice", replaced(chrome, R"("imageBase64":)", R"("imageBase64":"AAAA","imageBase64":)"), true},
        {"an image that is not a string", replaced(chrome, "\"" + image + "\"", "[\"" + image + "\"]"), false},
        {"byte-order mark and white space between nodes",
         "\xEF\xBB\xBF " + replaced(replaced(snapshot, "," + second, " ,\n\t" + second), nodes, "\"nodes\" : [ ") + " ",
         true},
        {"nodes key escaped", replaced(snapshot, nodes, R"("\u006eodes":[)"), true},
        {"page tree key escaped", replaced(snapshot, R"("pageTree":)", R"("page\u0054ree":)"), true},
        {"a key escaped beside the path", replaced(snapshot, R"("busy")", R"("\u0062usy")"), true},
        {"a key escaped in a node", replaced(snapshot, R"("id":"n3")", R"("\u0069d":"n3")"), true},
        {"a key escaped in the tree", replaced(snapshot, R"("finishedAt")", R"("finished\u0041t")"), true},
        {"nodes twice, the tree's own last", replaced(snapshot, nodes, R"("nodes":[1],"nodes":[)"), true},
        {"nodes twice, a bad array last",
         replaced(snapshot, R"(],"reasons")", R"(],"nodes":[{"id":"x"}],"reasons")"),
         false},
        {"snapshot twice", replaced(snapshot, R"("snapshot":)", R"("snapshot":null,"snapshot":)")},
        {"response twice", replaced(snapshot, R"("response":)", R"("response":{},"response":)")},
        {"no nodes", replaced(snapshot, R"("nodes":[)", R"("nodes":[],"n":[)")},
        {"empty nodes of an unavailable tree",
         replaced(
             replaced(snapshot,
                      snapshot.substr(snapshot.find(nodes),
                                      snapshot.find(R"("snapshotId":"snapshot-1","startedAt")") - snapshot.find(nodes)),
                      emptyTree + ","),
             R"("status":"complete")",
             R"("status":"unavailable")"),
         true},
        {"a trailing comma after the nodes", replaced(snapshot, R"(],"reasons")", R"(,],"reasons")"), false},
        {"a leading comma", replaced(snapshot, nodes, nodes + ","), false},
        {"two commas between nodes", replaced(snapshot, "," + second, ",," + second), false},
        {"no comma between nodes", replaced(snapshot, "," + second, second), false},
        {"a number among the nodes", replaced(snapshot, "," + second, ",1," + second), false},
        {"null among the nodes", replaced(snapshot, "," + second, ",null," + second), false},
        {"a node cut short", replaced(snapshot, "," + second, "," + second.substr(0, 12) + "," + second), false},
        {"a node closed by a bracket", replaced(snapshot, R"("rendered":false}})", R"("rendered":false}])"), false},
        {"a quote left open across nodes", replaced(snapshot, R"("id":"n1")", R"("id":"n1)"), false},
        {"brackets and commas inside node texts",
         replaced(snapshot, R"("text":"Price)", R"("text":"],[{\"x\":1}, Price)"),
         true},
        {"a node text with an escaped quote and backslash",
         replaced(snapshot, R"("value":"42")", R"("value":"4\\\"2")"),
         true},
        {"a node with a byte 0xFF", replaced(snapshot, R"("kind":"text")", "\"kind\":\"te\xFFxt\""), false},
        {"a node with a raw tab", replaced(snapshot, R"("kind":"text")", "\"kind\":\"te\txt\""), false},
        {"a node with a member given twice, the last right",
         replaced(snapshot, R"("id":"n3")", R"("id":7,"id":"n3")"),
         true},
        {"a node with an undeclared member", replaced(snapshot, R"("id":"n3")", R"("id":"n3","extra":1)"), false},
        {"a node nested 55 levels deep",
         replaced(snapshot, R"("id":"n3")", R"("id":"n3","extra":)" + nested(54)),
         false},
        {"a node nested 60 levels deep",
         replaced(snapshot, R"("id":"n3")", R"("id":"n3","extra":)" + nested(59)),
         false},
        {"a node no other names as its child",
         replaced(snapshot, R"("children":["n2","n3"])", R"("children":["n3"])"),
         true},
        {"a child that came before its parent",
         replaced(snapshot,
                  R"("children":[],"fragments":[],"frameId":"main","id":"n3")",
                  R"("children":["n1"],"fragments":[],"frameId":"main","id":"n3")"),
         false},
        {"a node naming itself a child",
         replaced(snapshot,
                  R"("children":[],"fragments":[],"frameId":"main","id":"n3")",
                  R"("children":["n3"],"fragments":[],"frameId":"main","id":"n3")"),
         false},
        {"a child listed twice, after a later node names it",
         replaced(snapshot,
                  R"("children":[],"fragments":[],"frameId":"main","id":"n3")",
                  R"("children":["n2"],"fragments":[],"frameId":"main","id":"n3")"),
         false},
        {"ids equal once normalised",
         replaced(replaced(snapshot, R"("n3")", "\"e\xCC\x81\""), R"("id":"n3")", "\"id\":\"\xC3\xA9\""),
         false},
        {"a header naming no node", replaced(snapshot, R"("headers":["n1","n3"])", R"("headers":["n1","n9"])"), false},
        {"a duplicate node at the end",
         replaced(snapshot, R"(],"reasons")", "," + thirdNode + R"(],"reasons")"),
         false},
        {"text after the message", snapshot + " x", false},
    };
}

// Holds every way of reading a frame against the reference and counts the outcomes. GoogleTest
// builds a new fixture for each test, so the counters start at zero and a test's thresholds speak
// of its own frames. Within one test both readers are kept from frame to frame, so anything left
// over from an earlier frame would show up as a difference in a later one.
class WireCheckDifferential : public ::testing::Test
{
protected:
    // Both checks of one frame: held in memory (copied to be parsed) and read in place from a padded buffer, as a
    // channel reads it; and the host's check, which gives only the kind.
    void expectSameVerdicts(const Frame& frame)
    {
        SCOPED_TRACE(frame.name);
        // Starts as "refused" and is overwritten once the reference has decoded the frame, since
        // an exception leaves the lambda before the assignment. The checks below that yield just a
        // kind fall back to the same word, so one string comparison covers both acceptance and the
        // kind.
        std::string referenceKind = "refused";
        const std::string reference = verdictOf([&] {
            BrowserMessage message = reference::decode(m_validator.schema(), m_validator.limits(), frame.bytes);
            referenceKind = BrowserMessage::kindName(message.kind());
            return message;
        });
        EXPECT_EQ(verdictOf([&] { return m_validator.decode(frame.bytes); }), reference);

        // The same buffer serves all four reads that follow, two by each reader. A read that
        // altered the bytes in place would therefore disturb the ones after it, and the comparison
        // would show that as well.
        BrowserFrame padded = BrowserFrame::withCapacity(frame.bytes.size(), nullptr);
        std::memcpy(padded.writableData(), frame.bytes.data(), frame.bytes.size());
        EXPECT_EQ(verdictOf([&] { return m_reader.decode(m_validator, padded); }), reference);
        std::string kind;
        try {
            kind = BrowserMessage::kindName(m_reader.check(m_validator, padded));
        } catch (const std::exception&) {
            kind = "refused";
        }
        EXPECT_EQ(kind, referenceKind) << "the host's check";
        // The host's check reading every page tree node by node, however small: it proves only acceptance, and the
        // whole check decides the rest.
        if (const auto byNodes = m_nodeReader.acceptNodeByNode(m_validator, padded)) {
            // An empty result says nothing about the frame, so it is not compared. A kind returned
            // for a frame the reference refused fails here, because no acceptance may come from
            // the nodes alone that the whole check would deny.
            EXPECT_EQ(BrowserMessage::kindName(*byNodes), referenceKind) << "read node by node";
            // Counted so that the tests can demand a minimum. If node-by-node reading gave up on
            // every frame, the comparison above would never run and nothing else would reveal it.
            ++m_readNodeByNode;
        }
        try {
            kind = BrowserMessage::kindName(m_nodeReader.check(m_validator, padded));
        } catch (const std::exception&) {
            kind = "refused";
        }
        EXPECT_EQ(kind, referenceKind) << "the host's check, trees read node by node";
        // By now the other checks have been compared with the reference, so testing the
        // reference's verdict pins them too. This catches a case on which both sides agree but are
        // wrong. The message is cut to 200 characters because a verdict contains the whole encoded
        // message, which for the trees at the cap runs to megabytes.
        if (frame.accepted) {
            EXPECT_EQ(reference.starts_with("accepted"), *frame.accepted) << reference.substr(0, 200);
        }
        if (reference.starts_with("accepted")) {
            ++m_accepted;
        } else {
            ++m_refused;
        }
    }

    const BrowserWireValidator m_validator = BrowserWireValidator::load();
    BrowserWireReader m_reader; // one reader for every frame, as a channel keeps it
    // Built with 0 where m_reader takes its default, so that small sample trees go through the
    // node-by-node path as well as large ones.
    BrowserWireReader m_nodeReader{0};
    int m_readNodeByNode = 0;
    int m_accepted = 0;
    int m_refused = 0;
};

TEST_F(WireCheckDifferential, corpusFramesGetTheSameVerdictAndSentence)
{
    const auto frames = corpus();
    // Guards against a wrong or empty data directory, where the loop would have little or nothing
    // to compare and the test would pass. It is an ASSERT, so the test stops here before the
    // counts below add failures of their own.
    ASSERT_GE(frames.size(), 40u);
    for (const auto& frame : frames) {
        expectSameVerdicts(frame);
    }
    EXPECT_GE(m_accepted, 15);
    EXPECT_GE(m_refused, 25);
}

TEST_F(WireCheckDifferential, generatedFramesWhereReadersDifferGetTheSameVerdictAndSentence)
{
    for (const auto& frame : generated()) {
        expectSameVerdicts(frame);
    }
    // The snapshots, the trees at the cap among them, were proven by their nodes.
    EXPECT_GE(m_readNodeByNode, 3);
    // The set is only worth its name if it holds both outcomes in numbers.
    EXPECT_GE(m_accepted, 20);
    // Agreement alone could be had from a set in which a broken edit makes every frame fail the
    // same way. Requiring both many acceptances and many refusals shows that the cases still reach
    // the rules they aim at.
    EXPECT_GE(m_refused, 30);
}

TEST_F(WireCheckDifferential, pageTreesReadNodeByNodeGetTheSameVerdictAndSentence)
{
    for (const auto& frame : pageTreeFrames()) {
        expectSameVerdicts(frame);
    }
    // At least eight frames must be proven by their nodes. The refused ones cannot add to this
    // count without also failing the comparison, so it rests on accepted frames.
    EXPECT_GE(m_readNodeByNode, 8);
    EXPECT_GE(m_refused, 15);
}

// Every byte of the sample's image and page tree replaced in turn by a character that means something to a JSON reader.
TEST_F(WireCheckDifferential, pageTreesWithOneByteChangedGetTheSameVerdictAndSentence)
{
    // Parsing and writing again changes the spelling of the slashes but not the order of the keys,
    // as nlohmann's default object keeps them sorted. The markers searched for below therefore
    // still stand in the same sequence.
    const std::string snapshot =
        writeJson(nlohmann::json::parse(sample("response with snapshot")), {.escapeSlashes = false});
    // This is the position of the key's opening quote, not of the image text, so the loop also
    // damages the key, the colon and the value's opening quote. It stops before the value's
    // closing quote.
    const std::size_t image = snapshot.find(R"("imageBase64":")");
    for (std::size_t at = image; at < snapshot.find(R"(","imageHeight")"); ++at) {
        std::string frame = snapshot;
        // Picks one of six characters by position, so a byte at offset 100 becomes "/", as 100 % 6
        // is 4. Where the image already has that character the frame stays as it was and has to be
        // accepted.
        frame[at] = "\"\\A=/\x01"[at % 6];
        expectSameVerdicts({"image byte " + std::to_string(at), frame});
    }
    // The range runs from the nodes key through the whole array and the reasons after it, up to
    // the tree's snapshotId. The marker for its end includes startedAt, which ties it to the
    // tree's own member.
    const std::size_t from = snapshot.find(R"("nodes":[)");
    const std::size_t to = snapshot.find(R"("snapshotId":"snapshot-1","startedAt")");
    ASSERT_LT(from, to);
    // Besides the structural characters there is a space, a digit, the first letter of null, and
    // 0x80, a continuation byte that is not valid UTF-8 after an ASCII character.
    const std::string_view replacements[] = {"\"", ",", "]", "}", "[", "{", "\\", " ", "0", ":", "\x80", "n"};
    std::size_t round = 0;
    for (std::size_t at = from; at < to; ++at) {
        std::string frame = snapshot;
        // Changes one byte for one byte, so the frame keeps its length. The twelve replacements
        // are taken in turn from the start of the range: the byte 13 places in gets entry 13 % 12
        // = 1, the comma.
        frame.replace(at, 1, replacements[round++ % std::size(replacements)]);
        expectSameVerdicts({"byte " + std::to_string(at) + " as " + frame.substr(at, 1), frame});
    }
    // Some changes leave a valid message, such as a letter of a free text turned into a space, so
    // a few acceptances are expected among the many refusals. Both counts include the frames of
    // the image loop.
    EXPECT_GE(m_accepted, 20);
    EXPECT_GE(m_refused, 1000);
}

} // namespace
} // namespace tavlen
