/*
 * Builds the sidebar's summary of each monitor from one query over monitors, steps and latest
 * checks. Each row's workflow goes through the SidebarStepsCache, which yields the domain and the
 * models it needs; whether those models are configured is then asked of the database. After the
 * last row the cache is told which monitors still have steps.
 */
#include "MonitorSidebarSummary.h"

#include "ConfiguredModelLookup.h"
#include "MonitorStoreError.h"
#include "SidebarStepsCache.h"
#include "SqliteStatement.h"
#include "Utf8.h"

#include <unordered_set>

namespace tavlen {

namespace {

// The left joins keep a monitor without steps or checks, with nulls in those columns. The inner
// query yields a single check id, so a monitor with many checks doesn't come out once per check.
constexpr const char* summaryRows = "SELECT m.id, s.workflow_json, s.format_version, r.id AS check_id, r.error_code,\n"
                                    "       r.completed_at_ms\n"
                                    "FROM monitors m\n"
                                    "LEFT JOIN monitor_steps s ON s.monitor_id = m.id\n"
                                    "LEFT JOIN monitor_checks r ON r.id = (\n"
                                    "    SELECT id FROM monitor_checks WHERE monitor_id = m.id\n"
                                    "    ORDER BY started_at_ms DESC, id DESC LIMIT 1\n"
                                    ")";

} // namespace

// Comparing has_value first means that both domains are present whenever textEqual dereferences
// them.
bool operator==(const MonitorSidebarSummary& a, const MonitorSidebarSummary& b)
{
    return a.domain.has_value() == b.domain.has_value() && (!a.domain || textEqual(*a.domain, *b.domain)) &&
           a.outcome == b.outcome && a.modelsAvailable == b.modelsAvailable &&
           a.completedAtMilliseconds == b.completedAtMilliseconds;
}

// Uses a cache that lives for this call only, so every workflow is looked up in an empty one.
std::unordered_map<Uuid, MonitorSidebarSummary> readSidebarSummaries(SqliteConnection& connection)
{
    SidebarStepsCache once;
    return readSidebarSummaries(connection, once);
}

std::unordered_map<Uuid, MonitorSidebarSummary> readSidebarSummaries(SqliteConnection& connection,
                                                                     SidebarStepsCache& cache)
{
    SqliteStatement statement(connection, summaryRows);
    std::unordered_map<Uuid, MonitorSidebarSummary> summaries;
    std::unordered_set<Uuid> withSteps;
    while (statement.step()) {
        const std::optional<Uuid> id = Uuid::parse(statement.columnText(0));
        if (!id) {
            throw MonitorStoreError::invalidStoredData();
        }
        MonitorSidebarSummary summary;
        if (const std::optional<std::string> workflow = statement.columnOptionalText(1)) {
            const SidebarStepsCache::Entry steps = cache.entry(*id, *workflow, statement.columnInt64(2));
            summary.domain = steps.domain;
            // Asked anew for each row even when the workflow comes from the cache, because the set
            // of configured models can change while the workflow text stays the same.
            summary.modelsAvailable =
                steps.models.areMet([&connection](const Uuid& model) { return isModelConfigured(connection, model); });
            withSteps.insert(*id);
        }
        // The check's id tells whether a check exists. A null error_code can't, since a check
        // stored without a failure has one too.
        if (!statement.isNull(3)) {
            const std::optional<std::string> code = statement.columnOptionalText(4);
            summary.outcome = outcomeOfCode(code ? std::optional<std::string_view>(*code) : std::nullopt);
            summary.completedAtMilliseconds = statement.columnInt64(5);
        }
        summaries.insert_or_assign(*id, std::move(summary));
    }
    cache.keepOnly(withSteps);
    return summaries;
}

} // namespace tavlen
