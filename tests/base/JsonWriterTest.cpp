/*
 * Checks a JSON writer whose output is fixed byte for byte, together with functions that compute
 * the length of that output without producing it. A table pins escaping, key order, number forms
 * and pretty printing. Further tests parse the output back, to show that doubles survive exactly
 * and that a second writing gives the same text, and compare the measured lengths with real
 * output. Values that JSON cannot express must throw std::invalid_argument from the writer, and
 * the measuring functions refuse infinity and broken UTF-8 likewise.
 */
#include "JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavlen {
namespace {

using nlohmann::json;

// One row of the table: the value, how to write it, and the exact bytes that must result.
struct WriteCase
{
    const char* name;
    json value;
    // Empty braces in a row mean the defaults: compact output with slashes escaped.
    JsonWriteOptions options;
    std::string expected;
};

TEST(JsonWriter, writesEachCase_asExpected)
{
    // Below 1e16 integral doubles are written out in full. From there the rows show the shorter
    // form winning: 5.5e16 is "5.5e+16", 7 characters against 17, while 12345678901234568 needs
    // all its digits and is shorter without an exponent. Pretty output indents by two spaces, puts
    // a space on both sides of the colon and keeps empty containers on one line. Keys sort by
    // bytes, so "B" (0x42) precedes "a" (0x61) and the two-byte letter comes last.
    const WriteCase cases[] = {
        {"quote, backslash and control characters are escaped",
         json("a\"b\\c\n\r\t\b\f\x01\x1f"),
         {},
         R"("a\"b\\c\n\r\t\b\f\u0001\u001f")"},
        {"slash escaped by default", json("https://x.org/a"), {}, R"("https:\/\/x.org\/a")"},
        {"slash kept when asked", json("https://x.org/a"), {.escapeSlashes = false}, R"("https://x.org/a")"},
        {"slash in a key escaped too", json{{"a/b", 1}}, {}, R"({"a\/b":1})"},
        {"non-ASCII written as raw UTF-8",
         json("caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x80\xA8"),
         {},
         "\"caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x80\xA8\""},
        {"DEL is not escaped", json("\x7f"), {}, "\"\x7f\""},
        {"keys sorted by byte order",
         json{{"b", 1}, {"B", 2}, {"a", 3}, {"\xC3\xA9", 4}, {"ab", 5}},
         {},
         "{\"B\":2,\"a\":3,\"ab\":5,\"b\":1,\"\xC3\xA9\":4}"},
        {"nested containers compact",
         json{{"k", json::array({1, json::object(), json::array(), nullptr, true, false})}},
         {},
         R"({"k":[1,{},[],null,true,false]})"},
        {"0.1 in shortest form", json(0.1), {}, "0.1"},
        {"sum that is not 0.3", json(0.1 + 0.2), {}, "0.30000000000000004"},
        {"integral double without fraction", json(3.0), {}, "3"},
        {"large integral double written out", json(1e15), {}, "1000000000000000"},
        {"largest integral double written out", json(9999999999999998.0), {}, "9999999999999998"},
        {"integral double of 1e16 in shortest form", json(1e16), {}, "1e+16"},
        {"negative integral double of 1e16 in shortest form", json(-1e16), {}, "-1e+16"},
        {"integral double between 1e16 and 1e17 in shortest form", json(5.5e16), {}, "5.5e+16"},
        {"integral double just below 1e17 in shortest form", json(9.9e16), {}, "9.9e+16"},
        {"integral double between 1e16 and 1e17 needing every digit",
         json(12345678901234568.0),
         {},
         "12345678901234568"},
        {"huge double in exponent form", json(1e21), {}, "1e+21"},
        {"tiny double", json(1e-7), {}, "1e-07"},
        {"negative zero as zero, which reads back and writes again the same", json(-0.0), {}, "0"},
        {"negative fraction", json(-2.5), {}, "-2.5"},
        {"largest double", json(std::numeric_limits<double>::max()), {}, "1.7976931348623157e+308"},
        {"int64 extremes",
         json::array({std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}),
         {},
         "[-9223372036854775808,9223372036854775807]"},
        {"uint64 max", json(std::numeric_limits<std::uint64_t>::max()), {}, "18446744073709551615"},
        {"pretty object and array",
         json{{"b", json::array({1, "x/y"})}, {"a", json::object()}},
         {.pretty = true},
         "{\n  \"a\" : {},\n  \"b\" : [\n    1,\n    \"x\\/y\"\n  ]\n}"},
        {"pretty scalar", json(1), {.pretty = true}, "1"},
        {"stored schedule state with dates as seconds since 2001",
         json{{"token", 3}, {"enabledAt", 794131200.25}, {"nextDue", 794163600.5}, {"cursor", "202603021700"}},
         {},
         R"({"cursor":"202603021700","enabledAt":794131200.25,"nextDue":794163600.5,"token":3})"},
        {"distant-future date (year 4001) as an integral double", json(63113904000.0), {}, "63113904000"},
        {"date before 2001 with a fraction", json(-86400.125), {}, "-86400.125"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(writeJson(row.value, row.options), row.expected);
    }
}

TEST(JsonWriter, doublesRoundTripThroughParser)
{
    // The set includes the smallest subnormal, 5e-324, and the smallest normal double. The literal
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; it is already 9007199254740992
    // when the writer sees it.
    const double values[] = {
        0.1, 1.0 / 3.0, 123456.789, 5e-324, 2.2250738585072014e-308, 9007199254740993.0, 1e300, -7.25};
    for (double value : values) {
        SCOPED_TRACE(value);
        // Integral doubles are written without a fraction and so parse as integers; get<double>()
        // converts them back. The comparison is exact, since a tolerance would hide a lost last
        // digit.
        const double back = json::parse(writeJson(json(value))).get<double>();
        EXPECT_EQ(back, value);
    }
}

// What is written reads back as a value that is written the same way again.
TEST(JsonWriter, writingWhatWasReadBack_isIdempotent)
{
    // Negative zero is the delicate one: it is written as "0", reads back as the integer 0 and is
    // written as "0" again. Writing "-0" the first time could change the text on the second pass.
    const json values[] = {json(-0.0),
                           json(0.0),
                           json::array({-0.0, 1.0, -1e16, 1e16, 0.1}),
                           json::object({{"a", -0.0}, {"b", 3.0}}),
                           json(-5e-324),
                           json(9007199254740993.0)};
    for (const json& value : values) {
        const std::string once = writeJson(value);
        SCOPED_TRACE(once);
        EXPECT_EQ(writeJson(json::parse(once)), once);
    }
}

// The lengths are measured without writing: each must be the length of what the writer writes, for texts whose runs
// of plain bytes end anywhere in and around a block of sixteen, and for doubles on both sides of the plain integers.
TEST(JsonWriter, writtenLengths_areTheLengthsOfWhatIsWritten)
{
    std::vector<std::string> texts = {"",
                                      "a",
                                      "quote \"",
                                      "tab\t",
                                      "\x01",
                                      "caf\xC3\xA9",
                                      "\xF0\x9F\x98\x80 emoji",
                                      "a/b",
                                      "\x7F",
                                      std::string(40, 'x')};
    // 34 bytes are two blocks of sixteen and two more, so the special character visits each place
    // in both blocks, their edges at 15, 16, 31 and 32, and the tail.
    for (std::size_t at = 0; at < 34; ++at) {
        for (const char special : {'"', '\\', '\n', '\x1F', '/', '\xC3'}) {
            std::string text(34, 'p');
            text[at] = special;
            // C3 alone is invalid UTF-8 and would make the writer throw, so its continuation byte
            // is put in after it and the text grows to 35 bytes.
            if (special == '\xC3') {
                text.insert(at + 1, 1, '\xA9');
            }
            texts.push_back(text);
        }
    }
    for (const auto& text : texts) {
        for (const bool escapeSlashes : {false, true}) {
            // PrintToString makes quotes and control characters readable in a failure message.
            SCOPED_TRACE(testing::PrintToString(text) + (escapeSlashes ? " escaping slashes" : ""));
            const JsonWriteOptions options{.escapeSlashes = escapeSlashes};
            // The length includes the surrounding quotes: a/b measures 5 plain and 6 with its
            // slash escaped.
            EXPECT_EQ(writtenJsonLength(text, options), writeJson(json(text), options).size());
        }
    }
    // Many of these sit where the printed form changes: sign, digit count, the step to an exponent
    // at 1e16, and fractions of nearly full precision such as 999999999999999.9.
    const double numbers[] = {0.0,
                              -0.0,
                              1.0,
                              -1.0,
                              9.0,
                              10.0,
                              -10.0,
                              18.5,
                              240.25,
                              0.1,
                              1e-7,
                              123456789.0,
                              1e15,
                              9007199254740993.0,
                              -9999999999999998.0,
                              1e16,
                              -1e16,
                              1.5e300,
                              5e-324,
                              1.005,
                              -2.5,
                              123456.789,
                              99999999999999.9,
                              999999999999999.9,
                              1.0001,
                              0.5,
                              1.1,
                              3.3000000000000003,
                              1234.5678,
                              1e15 + 0.5};
    for (const double number : numbers) {
        SCOPED_TRACE(number);
        EXPECT_EQ(writtenJsonLength(number), writeJson(json(number)).size());
    }
    EXPECT_THROW(writtenJsonLength(std::numeric_limits<double>::infinity()), std::invalid_argument);
    // The bad byte follows 21 good ones, so it lies beyond the first block of sixteen, and it is a
    // lead byte with nothing after it.
    EXPECT_THROW(writtenJsonLength(std::string_view("plain text, then bad \xC3")), std::invalid_argument);
}

TEST(JsonWriter, unrepresentableValues_throw)
{
    EXPECT_THROW(writeJson(json(std::nan(""))), std::invalid_argument);
    // The infinity sits inside an array, so the check has to reach nested values and not just the
    // outermost one.
    EXPECT_THROW(writeJson(json::array({std::numeric_limits<double>::infinity()})), std::invalid_argument);
    EXPECT_THROW(writeJson(json("bad \xC3")), std::invalid_argument);
    // ED A0 80 would decode to the surrogate U+D800, and C0 AF in the next line is a two-byte
    // spelling of "/"; UTF-8 forbids both. Keys are held to the same rule as values.
    EXPECT_THROW(writeJson(json("surrogate \xED\xA0\x80")), std::invalid_argument);
    EXPECT_THROW(writeJson(json("overlong \xC0\xAF")), std::invalid_argument);
    EXPECT_THROW(writeJson(json{{"\xFF", 1}}), std::invalid_argument);
    EXPECT_THROW(writeJson(json::binary({1, 2})), std::invalid_argument);
}

} // namespace
} // namespace tavlen
