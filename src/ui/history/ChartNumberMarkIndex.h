#pragma once

#include "ChartNumberLaneModel.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavlen::ui {

// Where each mark of a drawing is (the readings of the lines, segment by segment, then the dots; see
// numberLaneMark): made once for the drawn segments, so a screen reader walking every mark reads each one directly
// instead of counting through the segments before it, which made a walk of a long lane quadratic.
class ChartNumberMarkIndex
{
public:
    ChartNumberMarkIndex() = default;
    ChartNumberMarkIndex(const std::vector<ChartNumericSegment>& segments, std::size_t dots);

    std::size_t count() const { return m_lineOf.size() + m_dots; }

    // The mark at an index of the segments and dots it was made for; none past the end.
    std::optional<ChartNumberMark> mark(const std::vector<ChartNumericSegment>& segments,
                                        const std::vector<ChartReading>& points,
                                        std::size_t index) const;

private:
    std::vector<std::size_t> m_lineStart; // of each segment: the index of its first mark
    std::vector<std::uint32_t> m_lineOf;  // of each mark of a line: its segment
    std::size_t m_dots = 0;
};

} // namespace tavlen::ui
