/*
 * Guards both ends of a read: the fields before they are used in a request, and the readings that
 * come back. Both functions keep no state, work by id and throw at the first breach. For readings
 * the field list is the authority: order and names come from it, and the answer contributes only
 * ids and values.
 */
#include "ReadingValidation.h"

#include "ReadingFailure.h"
#include "Utf8.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace tavlen {

void validateReadingFields(const std::vector<ReadingField>& fields)
{
    if (fields.empty()) {
        throw ReadingFailure::fieldIdentity();
    }
    std::unordered_set<Uuid> ids;
    for (const ReadingField& field : fields) {
        if (!ids.insert(field.id).second) {
            throw ReadingFailure::fieldIdentity();
        }
    }
    // A second pass, so that a repeated id anywhere is reported before a blank name.
    for (const ReadingField& field : fields) {
        if (trimWhitespaceAndNewlines(field.name).empty()) {
            throw ReadingFailure::fieldName();
        }
    }
}

std::vector<Reading> validateReadings(const std::vector<Reading>& readings, const std::vector<ReadingField>& fields)
{
    if (readings.size() != fields.size()) {
        throw ReadingFailure::invalidReadings();
    }
    // The map points into the caller's vector, which outlives it.
    std::unordered_map<Uuid, const Reading*> byID;
    for (const Reading& reading : readings) {
        if (!byID.emplace(reading.id, &reading).second) {
            throw ReadingFailure::invalidReadings();
        }
    }
    std::unordered_set<Uuid> fieldIDs;
    for (const ReadingField& field : fields) {
        if (!byID.contains(field.id)) {
            throw ReadingFailure::invalidReadings();
        }
        fieldIDs.insert(field.id);
    }
    // Catches a field id listed twice. Fields A, A with readings A, B pass the size check and both
    // lookups, but leave one field id against two readings.
    if (fieldIDs.size() != byID.size()) {
        throw ReadingFailure::invalidReadings();
    }
    std::vector<Reading> result;
    result.reserve(fields.size());
    std::size_t textBytes = 0;
    for (const ReadingField& field : fields) {
        const ReadingValue& value = byID.at(field.id)->value;
        if (field.type == ReadingFieldType::number) {
            if (!value.isNumber() || !std::isfinite(value.number())) {
                throw ReadingFailure::invalidReadings();
            }
        } else {
            if (!value.isText() || value.text().size() > maximumReadingTextBytes) {
                throw ReadingFailure::invalidReadings();
            }
            // Sixteen texts of 65,536 bytes reach the total exactly and pass; one byte more is
            // refused.
            textBytes += value.text().size();
            if (textBytes > maximumReadingsTextBytes) {
                throw ReadingFailure::invalidReadings();
            }
        }
        result.push_back(Reading{field.id, field.name, value});
    }
    return result;
}

} // namespace tavlen
