#pragma once

#include "Monitor.h"
#include "ScheduleState.h"
#include "StepsModelNeeds.h"
#include "Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tavlen {

class SqliteStatement;

// What the schedule refresh decoded of each enabled monitor in its last pass: the monitor under its schedule
// version, its runtime state and what its saved steps ask of the models, each with the stored text it came from.
// An entry serves only while the row still holds the same schedule version and the same texts, so a schedule,
// state or workflow written between passes (saved, reset, or rolled back with a failed pass) is always decoded
// afresh. Used on the database's thread only.
class ScheduleRowCache
{
public:
    // One monitor's decodings. Each is decoded before anything of the entry changes, so a row that fails leaves no
    // half-made entry behind.
    class Entry
    {
    public:
        // The monitor of the current row (a monitors row, columns by name), decoded unless the last pass saw it.
        const Monitor& monitor(const SqliteStatement& row, std::int64_t scheduleVersion, std::string_view scheduleJson);

        // The monitor's stored runtime state, decoded unless the last pass saw that text.
        const ScheduleState& state(std::string_view stateJson);

        // What the monitor's saved steps (stored in that format) ask of the models, decoded unless the last pass
        // saw that text.
        const StepsModelNeeds& steps(std::int64_t formatVersion, std::string_view workflowJson);

        // The state as just stored under that text.
        void remember(std::string stateJson, ScheduleState state);

    private:
        std::int64_t m_scheduleVersion = 0;
        std::string m_scheduleJson;
        std::optional<Monitor> m_monitor;
        std::string m_stateJson;
        std::optional<ScheduleState> m_state;
        std::int64_t m_stepsFormat = 0;
        std::string m_stepsJson;
        std::optional<StepsModelNeeds> m_steps;
    };

    // Starts a pass: the entries it does not ask for are dropped at its end.
    void beginPass() { ++m_pass; }

    // The monitor's entry, empty when new; it stays where it is until endPass drops it.
    Entry& entry(const Uuid& id)
    {
        Slot& slot = m_entries[id];
        slot.pass = m_pass;
        return slot.entry;
    }

    // Drops the entries of monitors the pass did not reach (disabled or deleted since).
    void endPass();

private:
    struct Slot
    {
        std::uint64_t pass = 0;
        Entry entry;
    };

    std::unordered_map<Uuid, Slot> m_entries;
    std::uint64_t m_pass = 0;
};

} // namespace tavlen
