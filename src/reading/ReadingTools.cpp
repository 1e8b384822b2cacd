/*
 * Builds the JSON that tells a model which fields to read and what shape its answer must have.
 * fieldKey names a field in both the field list and the submit schema, and decodeToolCall looks
 * the readings up by the same key, so a change to it affects all three.
 */
#include "ReadingTools.h"

namespace tavlen {
namespace {

ProviderJSON text(std::string_view value)
{
    return ProviderJSON::string(std::string(value));
}

ProviderJSON typeSchema(std::string_view type)
{
    return ProviderJSON::object({{"type", text(type)}});
}

} // namespace

std::string fieldKey(const ReadingField& field)
{
    return field.id.lowercaseString();
}

std::string readingFieldListJSON(const std::vector<ReadingField>& fields)
{
    ProviderJSON::Array list;
    list.reserve(fields.size());
    for (const ReadingField& field : fields) {
        // The members are held sorted by key (id, instruction, name, type), whatever order they
        // are listed in here.
        list.push_back(ProviderJSON::object({
            {"id", ProviderJSON::string(fieldKey(field))},
            {"name", ProviderJSON::string(field.name)},
            {"type", text(displayText(field.type))},
            {"instruction", ProviderJSON::string(field.instruction)},
        }));
    }
    return ProviderJSON::array(std::move(list)).encoded({.escapeSlashes = true});
}

// Makes each property required and forbids others. For a lone "value" property, required is
// ["value"], the same exact key set the decoder later demands.
ProviderJSON strictObjectSchema(const ProviderJSON::Object& properties)
{
    ProviderJSON::Array required;
    required.reserve(properties.size());
    for (const auto& [key, schema] : properties) { // the map keeps its keys in ascending order
        required.push_back(ProviderJSON::string(key));
    }
    return ProviderJSON::object({
        {"type", text("object")},
        {"properties", ProviderJSON::object(properties)},
        {"required", ProviderJSON::array(std::move(required))},
        {"additionalProperties", ProviderJSON::boolean(false)},
    });
}

ProviderJSON submitReadingsSchema(const std::vector<ReadingField>& fields)
{
    ProviderJSON::Object properties;
    for (const ReadingField& field : fields) {
        const std::string_view type = field.type == ReadingFieldType::number ? "number" : "string";
        // emplace keeps the first entry for a key, so field ids must be distinct for each field to
        // get its own property.
        properties.emplace(fieldKey(field), strictObjectSchema({{"value", typeSchema(type)}}));
    }
    return strictObjectSchema(properties);
}

const ProviderJSON& reportFailureSchema()
{
    // Independent of the fields, so one shared instance is built on first use and returned by
    // reference.
    static const ProviderJSON schema = strictObjectSchema({
        {"reason",
         ProviderJSON::object({
             {"type", text("string")},
             {"enum", ProviderJSON::array({text(notFoundReason), text(uncertainReason)})},
         })},
    });
    return schema;
}

} // namespace tavlen
