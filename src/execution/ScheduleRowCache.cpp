/*
 * Decodes a monitor's row, state and steps only when the stored text differs from the text kept
 * beside the last decoding. Callers go through monitor() first, since a changed schedule empties
 * the whole entry, then state() and steps() refill it.
 */
#include "ScheduleRowCache.h"

#include "MonitorLookup.h"

namespace tavlen {

const Monitor& ScheduleRowCache::Entry::monitor(const SqliteStatement& row,
                                                std::int64_t scheduleVersion,
                                                std::string_view scheduleJson)
{
    if (!m_monitor || m_scheduleVersion != scheduleVersion || m_scheduleJson != scheduleJson) {
        Monitor decoded = decodeMonitorRow(row);
        // Another schedule: what was decoded under the old one goes with it.
        *this = Entry();
        m_scheduleVersion = scheduleVersion;
        m_scheduleJson = std::string(scheduleJson);
        m_monitor = std::move(decoded);
    }
    return *m_monitor;
}

const ScheduleState& ScheduleRowCache::Entry::state(std::string_view stateJson)
{
    // An entry just reset by monitor() has no m_state, so even an identical text is decoded again.
    if (!m_state || m_stateJson != stateJson) {
        ScheduleState decoded = ScheduleState::decodeStored(stateJson);
        m_stateJson = std::string(stateJson);
        m_state = std::move(decoded);
    }
    return *m_state;
}

const StepsModelNeeds& ScheduleRowCache::Entry::steps(std::int64_t formatVersion, std::string_view workflowJson)
{
    if (!m_steps || m_stepsFormat != formatVersion || m_stepsJson != workflowJson) {
        StepsModelNeeds decoded = StepsModelNeeds::of(StepsDocument::decodeStored(workflowJson, formatVersion));
        m_stepsFormat = formatVersion;
        m_stepsJson = std::string(workflowJson);
        m_steps = std::move(decoded);
    }
    return *m_steps;
}

void ScheduleRowCache::Entry::remember(std::string stateJson, ScheduleState state)
{
    // The next pass reads this same text back from the row, so state() then returns without
    // decoding.
    m_stateJson = std::move(stateJson);
    m_state = std::move(state);
}

void ScheduleRowCache::endPass()
{
    // With m_pass at 5, an entry last asked for in pass 4 is erased, which ends references into
    // it.
    std::erase_if(m_entries, [this](const auto& entry) { return entry.second.pass != m_pass; });
}

} // namespace tavlen
