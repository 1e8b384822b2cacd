/*
 * Builds the list of fields to chart in two steps. The saved workflow is decoded and the fields of
 * its Read steps are collected in order, where one bad field rejects the whole workflow. Stored
 * fields with ids outside that list are then marked as no longer tracked, sorted among themselves
 * and put after it, so the workflow's own order is never disturbed.
 */
#include "ChartFieldReader.h"

#include "ChartSnapshotStatements.h"
#include "MonitorStoreError.h"
#include "SqliteStatement.h"
#include "StepsDocument.h"
#include "UserCollator.h"
#include "Utf8.h"

#include <unicode/coll.h>

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace tavlen {

namespace {

bool isBlank(std::string_view text)
{
    return trimWhitespaceAndNewlines(text).empty();
}

} // namespace

std::vector<ChartField> readWorkflowChartFields(SqliteConnection& connection, const Uuid& monitorID)
{
    SqliteStatement statement(connection, chart_statements::savedWorkflow);
    statement.bind(1, monitorID.lowercaseString());
    std::vector<ChartField> fields;
    if (!statement.step()) {
        return fields;
    }
    const StepsDocument document = StepsDocument::decodeStored(statement.columnText(0), statement.columnInt64(1));
    // One set spans all Read steps, so an id repeated in two different steps is rejected too.
    std::unordered_set<Uuid> seen;
    for (const StepsDocument::Entry& entry : document.steps) {
        const auto* read = std::get_if<StepsDocument::Read>(&entry.content);
        if (read == nullptr) {
            continue;
        }
        for (const StepsDocument::Field& field : read->fields) {
            if (!seen.insert(field.id).second || isBlank(field.name)) {
                throw MonitorStoreError::invalidStoredData();
            }
            // Any value type other than number charts as text.
            const auto type = field.type == StepsDocument::Field::ValueType::number ? ReadingFieldType::number
                                                                                    : ReadingFieldType::text;
            fields.push_back(ChartField{field.id, field.name, type, false});
        }
    }
    return fields;
}

namespace {

// Orders names as the user's locale does, ignoring case but not accents.
class NameOrder
{
public:
    NameOrder()
        : m_collator(makeUserCollator())
    {
        if (m_collator) {
            m_collator->setStrength(icu::Collator::SECONDARY);
        }
    }

    // Negative, zero or positive; byte order of the names when no collator could be made.
    int compare(std::string_view a, std::string_view b) const { return collateUTF8(m_collator.get(), a, b); }

private:
    std::unique_ptr<icu::Collator> m_collator;
};

void sortByName(std::vector<ChartField>& fields)
{
    const NameOrder order;
    std::stable_sort(fields.begin(), fields.end(), [&order](const ChartField& a, const ChartField& b) {
        const int byName = order.compare(a.name, b.name);
        // Names that compare equal, such as "Price" and "price", go by id, so their order does not
        // depend on that of the stored fields.
        return byName != 0 ? byName < 0 : a.id.lowercaseString() < b.id.lowercaseString();
    });
}

} // namespace

std::vector<ChartField> withFormerFields(std::vector<ChartField> workflowFields,
                                         const std::vector<StoredChartField>& storedFields)
{
    std::unordered_set<Uuid> current;
    for (const ChartField& field : workflowFields) {
        current.insert(field.id);
    }
    std::vector<ChartField> formerFields;
    for (const StoredChartField& stored : storedFields) {
        // Only the id decides: a stored field still in the workflow is dropped even when its
        // stored name or type differs, so the workflow's version is the one charted. Workflow ids
        // 1, 2 and stored ids 2, 3 give 1, 2, 3, with only 3 marked as no longer tracked.
        if (!current.contains(stored.id)) {
            formerFields.push_back(ChartField{stored.id, stored.name, stored.type, true});
        }
    }
    sortByName(formerFields);
    workflowFields.insert(workflowFields.end(), formerFields.begin(), formerFields.end());
    return workflowFields;
}

} // namespace tavlen
