/*
 * Checks the way from a model's tool call to readings that can be used. decodeToolCall takes the
 * tool's name and its parsed arguments and either gives readings or throws a ReadingFailure, whose
 * sentence tells a reported failure from an answer of the wrong form. validateReadings then
 * matches readings to fields by id and limits their size, and validateReadingFields checks the
 * fields themselves. The decoding tests and the first validation tests share the two fields
 * declared at the top, a number and a text.
 */
#include "ReadingToolCall.h"

#include "ProviderJSON.h"
#include "ProviderText.h"
#include "ReadingFailure.h"
#include "ReadingValidation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tavlen {
namespace {

// Written in upper case here, while the arguments below name the fields in lower case, the only
// spelling that is accepted as a key.
const Uuid priceID = *Uuid::parse("A0000000-0000-4000-8000-00000000000A");
const Uuid titleID = *Uuid::parse("B0000000-0000-4000-8000-00000000000B");

const std::vector<ReadingField> fields = {
    {priceID, "Price", ReadingFieldType::number, ""},
    {titleID, "Title", ReadingFieldType::text, ""},
};

// Arguments with the price and title members written as given.
std::string submitted(const std::string& price, const std::string& title)
{
    // Both parts are inserted as raw JSON, so a caller writes the value's wrapper object itself
    // and can also leave it out or spoil it.
    return R"({"a0000000-0000-4000-8000-00000000000a":)" + price + R"(,"b0000000-0000-4000-8000-00000000000b":)" +
           title + "}";
}

TEST(ReadingToolCallTest, answersOfTheModelBecomeReadingsOrTheirFailure)
{
    const std::string invalid(provider_text::invalidReadings);

    struct Row
    {
        const char* name;
        const char* tool;
        std::string arguments;
        std::string failure; // empty: readings 12.5 and "Blue / 42 "
    };

    // The accepted rows differ only in member order, spacing and the spelling of the number,
    // 1.25e1 being 12.5. A call is taken as a whole: one extra key or one wrong type refuses it
    // even if the other field was answered properly. A value is not converted to the declared type
    // either, so "12.5" does not do for a number. Tool names and reasons must match exactly,
    // including case and trailing spaces.
    const Row rows[] = {
        {"valid readings", "submit_readings", submitted(R"({"value":12.5})", R"({"value":"Blue / 42 "})"), ""},
        {"members in another order, spaced",
         "submit_readings",
         R"( { "b0000000-0000-4000-8000-00000000000b" : {"value":"Blue / 42 "}, )"
         R"("a0000000-0000-4000-8000-00000000000a": {"value": 1.25e1} } )",
         ""},
        {"one extra key",
         "submit_readings",
         R"({"a0000000-0000-4000-8000-00000000000a":{"value":12.5},)"
         R"("b0000000-0000-4000-8000-00000000000b":{"value":"x"},"c":{"value":1}})",
         invalid},
        {"upper-case UUID keys",
         "submit_readings",
         R"({"A0000000-0000-4000-8000-00000000000A":{"value":12.5},)"
         R"("B0000000-0000-4000-8000-00000000000B":{"value":"x"}})",
         invalid},
        {"a field missing", "submit_readings", R"({"a0000000-0000-4000-8000-00000000000a":{"value":12.5}})", invalid},
        {"no members", "submit_readings", "{}", invalid},
        {"number field answered with a string of digits",
         "submit_readings",
         submitted(R"({"value":"12.5"})", R"({"value":"x"})"),
         invalid},
        {"text field answered with a number",
         "submit_readings",
         submitted(R"({"value":12})", R"({"value":42})"),
         invalid},
        {"value null", "submit_readings", submitted(R"({"value":null})", R"({"value":"x"})"), invalid},
        {"value boolean", "submit_readings", submitted(R"({"value":true})", R"({"value":"x"})"), invalid},
        {"value array", "submit_readings", submitted(R"({"value":[1]})", R"({"value":"x"})"), invalid},
        {"value object", "submit_readings", submitted(R"({"value":{"n":1}})", R"({"value":"x"})"), invalid},
        {"a second member beside value",
         "submit_readings",
         submitted(R"({"value":1,"unit":"EUR"})", R"({"value":"x"})"),
         invalid},
        {"a bare value without its wrapper", "submit_readings", submitted("12.5", R"({"value":"x"})"), invalid},
        {"reason not_found", "report_failure", R"({"reason":"not_found"})", std::string(provider_text::fieldsNotFound)},
        {"reason uncertain",
         "report_failure",
         R"({"reason":"uncertain"})",
         std::string(provider_text::fieldsUncertain)},
        {"reason of another spelling", "report_failure", R"({"reason":"Not_Found"})", invalid},
        {"reason outside the two", "report_failure", R"({"reason":"blocked"})", invalid},
        {"reason not a string", "report_failure", R"({"reason":1})", invalid},
        {"reason beside a second key", "report_failure", R"({"reason":"not_found","detail":"x"})", invalid},
        {"report without reason", "report_failure", "{}", invalid},
        {"arguments an array", "submit_readings", "[]", invalid},
        {"arguments a string", "report_failure", R"("not_found")", invalid},
        {"tool name in another case",
         "Submit_readings",
         submitted(R"({"value":12.5})", R"({"value":"Blue / 42 "})"),
         invalid},
        {"tool name with a trailing space", "report_failure ", R"({"reason":"not_found"})", invalid},
        {"unknown tool", "submit", submitted(R"({"value":12.5})", R"({"value":"Blue / 42 "})"), invalid},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Parsed outside the try block, so arguments that are not valid JSON fail the test as an
        // error in the table and are not mistaken for a refusal by the decoder.
        const ProviderJSON arguments = ProviderJSON::parse(row.arguments);
        try {
            const std::vector<Reading> readings = decodeToolCall(row.tool, arguments, fields);
            // Reached only when nothing was thrown, so a row that expects a failure is reported
            // here.
            EXPECT_TRUE(row.failure.empty()) << "accepted";
            const std::vector<Reading> expected = {{priceID, "Price", ReadingValue::ofNumber(12.5)},
                                                   {titleID, "Title", ReadingValue::ofText("Blue / 42 ")}};
            EXPECT_TRUE(readingsEqual(readings, expected));
        } catch (const ReadingFailure& failure) {
            // For a row that should have been accepted, the placeholder differs from any failure
            // sentence, and the report then shows the sentence that came instead.
            EXPECT_EQ(failure.message(), row.failure.empty() ? "(accepted)" : row.failure);
        }
    }
}

TEST(ReadingValidationTest, readingsComeBackInFieldOrderWithTheCurrentNames)
{
    // Given in reverse order and with outdated names. Only the id ties a reading to its field; the
    // order and the names are taken from the fields. Zero and an empty text are proper values here
    // and not missing ones.
    const std::vector<Reading> answered = {{titleID, "Old title", ReadingValue::ofText("")},
                                           {priceID, "Old price", ReadingValue::ofNumber(0)}};
    const std::vector<Reading> expected = {{priceID, "Price", ReadingValue::ofNumber(0)},
                                           {titleID, "Title", ReadingValue::ofText("")}};
    EXPECT_TRUE(readingsEqual(validateReadings(answered, fields), expected));
}

TEST(ReadingValidationTest, refusesReadingsThatDoNotMatchTheFields)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const Reading price{priceID, "Price", ReadingValue::ofNumber(1)};
    const Reading title{titleID, "Title", ReadingValue::ofText("x")};
    // A random id belongs to neither of the two fields.
    const Reading stranger{Uuid::random(), "Other", ReadingValue::ofText("x")};

    struct Row
    {
        const char* name;
        std::vector<Reading> readings;
    };

    // Comparing the counts is not enough: price twice, or price with the stranger, makes two
    // readings for two fields and still leaves the title without an answer.
    const Row rows[] = {
        {"one reading short", {price}},
        {"one reading more", {price, title, stranger}},
        {"one id twice", {price, price}},
        {"a reading for another field", {price, stranger}},
        {"an infinite number", {{priceID, "Price", ReadingValue::ofNumber(infinity)}, title}},
        {"not a number", {{priceID, "Price", ReadingValue::ofNumber(std::nan(""))}, title}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(validateReadings(row.readings, fields), ReadingFailure);
    }
}

TEST(ReadingValidationTest, textReadingsStayWithinTheirByteLimits)
{
    std::vector<ReadingField> sixteen;
    std::vector<Reading> readings;
    // Sixteen texts of 65,536 bytes reach both limits exactly: the one for a single text and,
    // together, the total of 1,048,576.
    for (int i = 0; i < 16; ++i) {
        sixteen.push_back({Uuid::random(), "Field", ReadingFieldType::text, ""});
        readings.push_back({sixteen.back().id, "Field", ReadingValue::ofText(std::string(65'536, 'a'))});
    }
    EXPECT_EQ(validateReadings(readings, sixteen).size(), 16u) << "1,048,576 bytes in all";

    std::vector<Reading> oneMore = readings;
    // The é takes two bytes in UTF-8, so this text has 65,536 characters but 65,537 bytes. The
    // limit counts bytes.
    oneMore[15] = {sixteen[15].id, "Field", ReadingValue::ofText(std::string(65'535, 'a') + "é")};
    EXPECT_THROW(validateReadings(oneMore, sixteen), ReadingFailure) << "65,537 bytes in one reading";

    std::vector<ReadingField> seventeen = sixteen;
    seventeen.push_back({Uuid::random(), "Field", ReadingFieldType::text, ""});
    // This text is far below the limit for one reading, so only the total, now 1,048,577 bytes,
    // can refuse it.
    readings.push_back({seventeen.back().id, "Field", ReadingValue::ofText("a")});
    EXPECT_THROW(validateReadings(readings, seventeen), ReadingFailure) << "one byte past the total";

    // The total is back at exactly 1,048,576, which also shows that seventeen fields are not too
    // many in themselves.
    readings.back() = {seventeen.back().id, "Field", ReadingValue::ofText("")};
    EXPECT_EQ(validateReadings(readings, seventeen).size(), 17u) << "an empty text adds nothing";
}

TEST(ReadingValidationTest, fieldsNeedAnIdentityFirstAndThenANameEach)
{
    const Uuid shared = Uuid::random();

    struct Row
    {
        const char* name;
        std::vector<ReadingField> fields;
        std::string failure; // empty: accepted
    };

    // The second row breaks both rules, with a repeated id and a blank name, and must report the
    // id, so identities are checked before names. A name counts as blank when it holds nothing but
    // white space, while spaces around a real name are allowed.
    const Row rows[] = {
        {"no field", {}, std::string(provider_text::fieldIdentity)},
        {"one id twice, also with a blank name",
         {{shared, "Price", ReadingFieldType::number, ""}, {shared, " ", ReadingFieldType::text, ""}},
         std::string(provider_text::fieldIdentity)},
        {"a name of spaces and line feeds",
         {{Uuid::random(), "Price", ReadingFieldType::number, ""},
          {Uuid::random(), " \n\t\n ", ReadingFieldType::text, ""}},
         std::string(provider_text::fieldName)},
        {"an empty name", {{Uuid::random(), "", ReadingFieldType::text, ""}}, std::string(provider_text::fieldName)},
        {"names with spaces around them", {{Uuid::random(), " Price ", ReadingFieldType::number, ""}}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            validateReadingFields(row.fields);
            // Reached only when the fields were accepted. A row that expects a failure then fails,
            // because its sentence is not empty.
            EXPECT_EQ(row.failure, "");
        } catch (const ReadingFailure& failure) {
            EXPECT_EQ(failure.message(), row.failure);
        }
    }
}

TEST(ReadingFailureTest, aMissingKeyNamesTheProviderAndFailuresCompareBySentence)
{
    EXPECT_EQ(ReadingFailure::missingAPIKey(ModelSelection::Provider::anthropic).message(),
              "Save your Anthropic API key in Settings to execute Read.");
    EXPECT_EQ(ReadingFailure::missingAPIKey(ModelSelection::Provider::gemini).message(),
              "Save your Gemini API key in Settings to execute Read.");
    // A failure built from the same sentence equals the named one, so the sentence alone decides
    // equality.
    EXPECT_EQ(ReadingFailure::invalidReadings(), ReadingFailure(provider_text::invalidReadings));
    EXPECT_FALSE(ReadingFailure::fieldsNotFound() == ReadingFailure::fieldsUncertain());
}

} // namespace
} // namespace tavlen
