/*
 * Keeps the rows of one history read and cuts later pages out of them. keep() replaces everything
 * at once, and page() answers only when the write count and monitor match and the rows suffice.
 * Both queries locate the cursor through firstAfter().
 */
#include "MonitorCheckReadAhead.h"

#include <algorithm>

namespace tavlen {

void MonitorCheckReadAhead::keep(const Uuid& monitorID,
                                 const MonitorCheckCursor& cursor,
                                 std::vector<MonitorCheck> rows,
                                 bool reachedEnd,
                                 std::uint64_t writeCount)
{
    m_monitorID = monitorID;
    m_cursor = cursor;
    m_rows = std::move(rows);
    m_reachedEnd = reachedEnd;
    m_writeCount = writeCount;
}

std::optional<std::vector<MonitorCheck>> MonitorCheckReadAhead::page(const Uuid& monitorID,
                                                                     const MonitorCheckCursor& cursor,
                                                                     int limit,
                                                                     std::uint64_t writeCount) const
{
    // With nothing kept, m_writeCount is empty and differs from every number, so the request is
    // refused here.
    if (m_writeCount != writeCount || monitorID != m_monitorID || limit <= 0) {
        return std::nullopt;
    }
    const std::optional<std::size_t> first = firstAfter(cursor);
    if (!first) {
        return std::nullopt;
    }
    const std::size_t end = *first + static_cast<std::size_t>(limit);
    // With 50 rows kept and first at 40, a limit of 20 gives end 60: no answer, unless the read
    // reached the end, when the last 10 rows are the page. An empty page is then a real answer
    // too, unlike nullopt.
    if (end > m_rows.size() && !m_reachedEnd) {
        return std::nullopt;
    }
    const auto begin = m_rows.begin() + static_cast<std::ptrdiff_t>(*first);
    return std::vector<MonitorCheck>(begin, m_rows.begin() + static_cast<std::ptrdiff_t>(std::min(end, m_rows.size())));
}

bool MonitorCheckReadAhead::isFollowedBy(const Uuid& monitorID, const MonitorCheckCursor& cursor) const
{
    // Only the presence of a write count matters here, not its value.
    return m_writeCount && monitorID == m_monitorID && firstAfter(cursor);
}

std::optional<std::size_t> MonitorCheckReadAhead::firstAfter(const MonitorCheckCursor& cursor) const
{
    if (cursor == m_cursor) {
        return 0;
    }
    // Paging goes on from the last rows, so they are looked at first.
    const auto at = std::find_if(m_rows.rbegin(), m_rows.rend(), [&](const MonitorCheck& check) {
        return check.startedAtMilliseconds == cursor.startedAtMilliseconds && check.id == cursor.id;
    });
    if (at == m_rows.rend()) {
        return std::nullopt;
    }
    // The distance to rend() is the matching row's index plus one, the row after the cursor: with
    // 5 rows and a match at index 1 it is 2.
    return static_cast<std::size_t>(m_rows.rend() - at);
}

} // namespace tavlen
