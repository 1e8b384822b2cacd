#pragma once

#include "ChartField.h"
#include "StoredChartField.h"
#include "Uuid.h"

#include <vector>

namespace tavlen {

class SqliteConnection;

// The fields of the saved workflow's Read steps in workflow order, with their current names, inside the caller's
// read access; none without a saved workflow. Throws MonitorStoreError: unsupportedStepsFormat for a workflow of
// another format, and invalidStoredData for an undecodable workflow, a field id used twice in it or a blank field
// name.
std::vector<ChartField> readWorkflowChartFields(SqliteConnection& connection, const Uuid& monitorID);

// The fields to chart: the workflow's fields, then every stored field that is not one of them (no longer tracked,
// with its latest stored name and type), ordered by name in the user's locale, ignoring case (equal names by the
// lower-case id).
std::vector<ChartField> withFormerFields(std::vector<ChartField> workflowFields,
                                         const std::vector<StoredChartField>& storedFields);

} // namespace tavlen
