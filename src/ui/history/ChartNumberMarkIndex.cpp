/*
 * Finds the mark at a flat index through tables built once from the segments, without walking
 * them. The tables keep positions only, so a lookup must be given the same segments and dots they
 * were built from.
 */
#include "ChartNumberMarkIndex.h"

namespace tavlen::ui {

ChartNumberMarkIndex::ChartNumberMarkIndex(const std::vector<ChartNumericSegment>& segments, std::size_t dots)
    : m_dots(dots)
{
    m_lineStart.reserve(segments.size());
    for (std::size_t segment = 0; segment < segments.size(); ++segment) {
        m_lineStart.push_back(m_lineOf.size());
        const std::size_t readings = segments[segment].points.size();
        if (readings >= 2) { // one reading is drawn as a dot only
            m_lineOf.insert(m_lineOf.end(), readings, static_cast<std::uint32_t>(segment));
        }
    }
}

std::optional<ChartNumberMark> ChartNumberMarkIndex::mark(const std::vector<ChartNumericSegment>& segments,
                                                          const std::vector<ChartReading>& points,
                                                          std::size_t index) const
{
    if (index < m_lineOf.size()) {
        const std::uint32_t segment = m_lineOf[index];
        const ChartNumbers& readings = segments[segment].points;
        const std::size_t at = index - m_lineStart[segment];
        return ChartNumberMark{readings.timeAt(at), readings.valueAt(at), false};
    }
    // Cannot wrap below zero, as the branch above took the smaller indexes.
    const std::size_t dot = index - m_lineOf.size();
    if (dot < m_dots && dot < points.size()) {
        return ChartNumberMark{points[dot].timeMilliseconds, points[dot].value.number(), true};
    }
    return std::nullopt;
}

} // namespace tavlen::ui
