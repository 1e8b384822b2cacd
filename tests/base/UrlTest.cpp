#include "Url.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tavlen {
namespace {

TEST(Url, componentsOfAcceptedAddresses)
{
    struct Row
    {
        const char* name;
        std::string text;
        UrlComponents expected;
    };

    using S = std::string;
    const std::vector<Row> rows = {
        {"full address",
         "HTTPS://ann:secret@Example.com:8443/a/b%20c?x=1&y#top",
         {"HTTPS", S("ann"), S("secret"), S("Example.com"), 8443, "/a/b%20c", S("x=1&y"), S("top")}},
        {"host only", "http://example.com", {"http", {}, {}, S("example.com"), {}, "", {}, {}}},
        {"user without password", "http://ann@h/", {"http", S("ann"), {}, S("h"), {}, "/", {}, {}}},
        {"empty password", "http://ann:@h/", {"http", S("ann"), S(""), S("h"), {}, "/", {}, {}}},
        {"empty host", "http:///path", {"http", {}, {}, S(""), {}, "/path", {}, {}}},
        {"empty host with user and port", "http://ann@:81/p", {"http", S("ann"), {}, S(""), 81, "/p", {}, {}}},
        {"empty authority", "file:///etc/hosts", {"file", {}, {}, S(""), {}, "/etc/hosts", {}, {}}},
        {"empty port", "http://h:/p", {"http", {}, {}, S("h"), {}, "/p", {}, {}}},
        {"port zero", "http://h:0", {"http", {}, {}, S("h"), 0, "", {}, {}}},
        {"port above 65535", "https://example.com:99999/", {"https", {}, {}, S("example.com"), 99999, "/", {}, {}}},
        {"port too long for any number",
         "http://h:99999999999999999999/",
         {"http", {}, {}, S("h"), std::numeric_limits<int>::max(), "/", {}, {}}},
        {"IPv6 literal", "http://[::1]:11434/", {"http", {}, {}, S("::1"), 11434, "/", {}, {}}},
        {"empty query and fragment", "http://h/?#", {"http", {}, {}, S("h"), {}, "/", S(""), S("")}},
        {"fragment without query", "http://h/p#f", {"http", {}, {}, S("h"), {}, "/p", {}, S("f")}},
        {"no authority", "mailto:ann@example.com", {"mailto", {}, {}, {}, {}, "ann@example.com", {}, {}}},
        {"relative reference", "a/b?q", {"", {}, {}, {}, {}, "a/b", S("q"), {}}},
        {"network-path reference", "//h/p", {"", {}, {}, S("h"), {}, "/p", {}, {}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<UrlComponents> parsed = parseURLComponents(row.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->scheme, row.expected.scheme);
        EXPECT_EQ(parsed->user, row.expected.user);
        EXPECT_EQ(parsed->password, row.expected.password);
        EXPECT_EQ(parsed->host, row.expected.host);
        EXPECT_EQ(parsed->port, row.expected.port);
        EXPECT_EQ(parsed->path, row.expected.path);
        EXPECT_EQ(parsed->query, row.expected.query);
        EXPECT_EQ(parsed->fragment, row.expected.fragment);
    }
}

TEST(Url, textsThatAreNotUris_giveNothing)
{
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"space", "http://exa mple.com/"},
        {"surrounding spaces", " http://example.com "},
        {"backslash", "http:\\\\example.com"},
        {"non-ASCII host",
         "http://b\xC3\xBC"
         "cher.example/"},
        {"port with letters", "http://h:80a/"},
        {"unclosed IPv6 literal", "http://[::1/"},
        {"bad percent escape", "http://h/%zz"},
        {"embedded nul", std::string("http://h/\0", 10)},
    };
    for (const auto& [name, text] : rows) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(parseURLComponents(text).has_value());
    }
}

} // namespace
} // namespace tavlen
