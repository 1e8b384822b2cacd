#pragma once

#include "ChartCheckEvent.h"
#include "ChartReading.h"
#include "ChartWindow.h"
#include "StoredChartField.h"
#include "Uuid.h"

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <vector>

namespace tavlen {

class SqliteConnection;

// How a long window's checks are read in runs side by side, each on a thread and a read-only connection of its own.
struct ChartWindowSlicing
{
    // Fewer checks than this are read in one walk, which is then the fastest.
    std::int64_t smallestSlicedWindow = 5000;
    // How many runs at most; 0 for as many as the processors this process may run on, at most eight.
    std::size_t slices = 0;
};

// The stored readings of a monitor that a chart of one window needs, read inside the caller's read access.
struct ChartWindowReadings
{
    // The readings in the window and, per field, the last one before it and the first one at or after its end; by
    // check start, check id, then position in the check. Each reading's ordinal counts every stored check of the
    // monitor by start, then id.
    std::vector<ChartReading> samples;
    // Every field the monitor has readings of, with its latest reading's name and type (by start, then check id),
    // in the order of the field ids as stored.
    std::vector<StoredChartField> latestFields;
    // The checks that started in the window, by start and id, each with the fields it has a reading of there.
    std::vector<ChartCheckEvent> checks;

    // Reads them. Throws MonitorStoreError::invalidStoredData for a returned reading that breaks a reading rule
    // (ids that are not UUIDs, a blank or unreadable name, a value that does not fit its type), for a field whose
    // stored id is not a UUID or whose latest reading has no readable name or an unknown type, and for a check of the
    // window whose id is not a UUID, whose failure lacks its code or its message, or that failed and holds readings.
    // A stop request interrupts the runs read side by side too (SQLITE_INTERRUPT, as on the caller's connection).
    static ChartWindowReadings read(SqliteConnection& connection,
                                    const Uuid& monitorID,
                                    const ChartWindow& window,
                                    const std::stop_token& token = {},
                                    const ChartWindowSlicing& slicing = {});
};

} // namespace tavlen
