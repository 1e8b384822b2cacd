#pragma once

#include "MonitorStoreError.h"
#include "Uuid.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// What the walks over a monitor's checks find of each field for a chart window, shared by the parts of its reader.
namespace tavlen::chart_window {

// A reading outside the window that a field shows at one of the window's edges.
struct EdgeReading
{
    std::string checkID; // as stored
    std::int64_t startedAt = 0;
    std::int64_t ordinal = 0;
};

// What the walks found of one field, keyed by its id as stored (two spellings of one UUID are two fields, as
// stored readings group them).
struct FieldTrail
{
    std::optional<EdgeReading> before;     // its last reading before the window
    std::optional<std::size_t> lastInside; // its last reading in the window, by index among all the samples
    std::optional<EdgeReading> after;      // its first reading at or after the window's end
    std::string latestCheck;               // the check of its latest reading at or after the end; empty for none
    // Where its readings before and after the window went among the samples of that edge.
    std::optional<std::size_t> beforeSample;
    std::optional<std::size_t> afterSample;
};

using FieldTrails = std::map<std::string, FieldTrail, std::less<>>;

inline Uuid parsedID(std::string_view text)
{
    const std::optional<Uuid> id = Uuid::parse(text);
    if (!id) {
        throw MonitorStoreError::invalidStoredData();
    }
    return *id;
}

// Walks checks in one time order and counts them; each row is a check with one of its fields (or none).
class CheckWalk
{
public:
    // True when the row starts another check than the one before.
    bool enter(std::string_view checkID)
    {
        if (m_count > 0 && checkID == m_current) {
            return false;
        }
        m_current.assign(checkID);
        ++m_count;
        return true;
    }

    const std::string& current() const { return m_current; }

    std::int64_t count() const { return m_count; }

private:
    std::string m_current;
    std::int64_t m_count = 0;
};

} // namespace tavlen::chart_window
