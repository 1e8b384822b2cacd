/*
 * Turns a model's tool call into readings or a thrown ReadingFailure. decodeToolCall checks the
 * arguments' kind, the tool name and the full key set before decodeReading takes the fields one by
 * one, and validateReadings has the last word. Readings are collected in the order of the
 * requested fields, whatever order the model used.
 */
#include "ReadingToolCall.h"

#include "ReadingFailure.h"
#include "ReadingTools.h"
#include "ReadingValidation.h"

namespace tavlen {
namespace {

// True when value is an object whose keys are exactly these (a parsed object never holds two equivalent keys).
bool hasExactlyKeys(const ProviderJSON& value, const std::vector<std::string>& keys)
{
    const ProviderJSON::Object* object = value.asObject();
    // With equal sizes, finding each key also rules out extra ones, as long as keys has no
    // repeats: an object with "value" and "note" fails as 2 against 1.
    if (!object || object->size() != keys.size()) {
        return false;
    }
    for (const std::string& key : keys) {
        if (!value.member(key)) {
            return false;
        }
    }
    return true;
}

[[noreturn]] void reportFailure(const ProviderJSON& arguments)
{
    if (!hasExactlyKeys(arguments, {"reason"})) {
        throw ReadingFailure::invalidReadings();
    }
    // The key check above makes this dereference valid, and the local copy keeps alive the payload
    // that reason points into.
    const ProviderJSON reasonValue = *arguments.member("reason");
    const std::string* reason = reasonValue.asString();
    if (reason && *reason == notFoundReason) {
        throw ReadingFailure::fieldsNotFound();
    }
    if (reason && *reason == uncertainReason) {
        throw ReadingFailure::fieldsUncertain();
    }
    // Reached for an unknown reason and for one that is not a string.
    throw ReadingFailure::invalidReadings();
}

} // namespace

std::vector<Reading>
decodeToolCall(std::string_view toolName, const ProviderJSON& arguments, const std::vector<ReadingField>& fields)
{
    if (!arguments.asObject()) {
        throw ReadingFailure::invalidReadings();
    }
    if (toolName == reportFailureTool.name) {
        // Does not return, so the code below runs for other tool names only.
        reportFailure(arguments);
    }
    if (toolName != submitReadingsTool.name) {
        throw ReadingFailure::invalidReadings();
    }
    std::vector<std::string> keys;
    keys.reserve(fields.size());
    for (const ReadingField& field : fields) {
        keys.push_back(fieldKey(field));
    }
    if (!hasExactlyKeys(arguments, keys)) {
        throw ReadingFailure::invalidReadings();
    }
    std::vector<Reading> readings;
    readings.reserve(fields.size());
    for (const ReadingField& field : fields) {
        readings.push_back(decodeReading(field, arguments));
    }
    return validateReadings(readings, fields);
}

Reading decodeReading(const ReadingField& field, const ProviderJSON& arguments)
{
    const std::optional<ProviderJSON> member = arguments.member(fieldKey(field));
    if (!member || !hasExactlyKeys(*member, {"value"})) {
        throw ReadingFailure::invalidReadings();
    }
    const ProviderJSON value = *member->member("value");
    // The condition tests presence, not the number, so 0 is accepted. The JSON kind alone decides:
    // 7 becomes a number and "7" stays text.
    if (const std::optional<double> number = value.asNumber()) {
        return Reading{field.id, field.name, ReadingValue::ofNumber(*number)};
    }
    if (const std::string* text = value.asString()) {
        return Reading{field.id, field.name, ReadingValue::ofText(*text)};
    }
    // Null, a boolean, an array or an object ends here.
    throw ReadingFailure::invalidReadings();
}

} // namespace tavlen
