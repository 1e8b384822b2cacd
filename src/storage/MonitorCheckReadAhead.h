#pragma once

#include "MonitorCheck.h"
#include "MonitorCheckCursor.h"
#include "Uuid.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tavlen {

// The checks one history read fetched beyond the page it was asked for, so that the pages after it are answered
// without another trip to the database thread. It answers a request only while the workspace's write count is
// the one taken before that read was queued, and only one that continues from the read's cursor or one of its
// rows. Holds one read at a time.
class MonitorCheckReadAhead
{
public:
    // Replaces what is kept: rows of the monitor after cursor, newest first; reachedEnd when the read found fewer
    // than it asked for, so no check lies past the last row.
    void keep(const Uuid& monitorID,
              const MonitorCheckCursor& cursor,
              std::vector<MonitorCheck> rows,
              bool reachedEnd,
              std::uint64_t writeCount);

    // The first limit checks of the monitor after cursor, when the kept rows hold them all (or every one left).
    std::optional<std::vector<MonitorCheck>>
    page(const Uuid& monitorID, const MonitorCheckCursor& cursor, int limit, std::uint64_t writeCount) const;

    // True when a request with this cursor goes on from the kept read (from its cursor or one of its rows),
    // whether or not the kept rows may still answer it.
    bool isFollowedBy(const Uuid& monitorID, const MonitorCheckCursor& cursor) const;

private:
    // Where the page after cursor starts among the kept rows; none when the cursor is not the read's own or one of
    // its rows.
    std::optional<std::size_t> firstAfter(const MonitorCheckCursor& cursor) const;

    Uuid m_monitorID;
    MonitorCheckCursor m_cursor;
    std::vector<MonitorCheck> m_rows;
    bool m_reachedEnd = false;
    std::optional<std::uint64_t> m_writeCount; // nothing kept without one
};

} // namespace tavlen
