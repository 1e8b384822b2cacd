#include "ChartNumberLaneModel.h"

#include "ChartDownsampling.h"
#include "ChartWritableRoom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tavlen::ui {

namespace {

// A reading that may be drawn as a dot, where it is: in a list of readings or among compact numbers. Tens of
// thousands of segment ends are candidates, of which a few become dots; only those are read back whole.
class DotCandidate
{
public:
    explicit DotCandidate(const ChartReading& reading)
        : m_reading(&reading)
    {}

    DotCandidate(const ChartNumbers& numbers, std::size_t index)
        : m_numbers(&numbers)
        , m_index(index)
    {}

    std::int64_t time() const { return m_reading ? m_reading->timeMilliseconds : m_numbers->timeAt(m_index); }

    std::int64_t ordinal() const { return m_reading ? m_reading->ordinal : m_numbers->ordinalAt(m_index); }

    const Uuid& checkID() const { return m_reading ? m_reading->checkID : m_numbers->checkIDAt(m_index); }

    ChartReading reading() const { return m_reading ? *m_reading : (*m_numbers)[m_index]; }

private:
    const ChartReading* m_reading = nullptr;
    const ChartNumbers* m_numbers = nullptr;
    std::size_t m_index = 0;
};

// The positions of the numbers, in order, whose check has no reading on any of the segments. Where the segments'
// readings and the numbers share a table of checks (a built series), a number whose row a segment has is on one
// without comparing ids; only the others are looked up among the segments' check ids, sorted once when first
// needed: a year of checks sorted and searched by id costs more than the rest of the drawing.
std::vector<std::size_t> numbersOffSegments(const ChartNumbers& numbers,
                                            const std::vector<ChartNumericSegment>& segments)
{
    const ChartCheckTable* table = numbers.checkTable();
    const bool sharesTable = std::all_of(segments.begin(), segments.end(), [&](const ChartNumericSegment& segment) {
        return segment.points.checkTable() == table;
    });
    std::vector<bool> rowOnSegment;
    if (sharesTable) {
        rowOnSegment.assign(table->ids.size(), false);
        for (const ChartNumericSegment& segment : segments) {
            for (std::size_t i = 0; i < segment.points.size(); ++i) {
                rowOnSegment[segment.points.checkRowAt(i)] = true;
            }
        }
    }
    const auto isBefore = [](const Uuid& a, const Uuid& b) { return chartIDBefore(a, b); };
    std::optional<std::vector<Uuid>> segmentChecks;
    const auto isOnSegment = [&](std::size_t index) {
        if (sharesTable && rowOnSegment[numbers.checkRowAt(index)]) {
            return true;
        }
        if (!segmentChecks) {
            segmentChecks.emplace();
            for (const ChartNumericSegment& segment : segments) {
                for (std::size_t i = 0; i < segment.points.size(); ++i) {
                    segmentChecks->push_back(segment.points.checkIDAt(i));
                }
            }
            std::sort(segmentChecks->begin(), segmentChecks->end(), isBefore);
        }
        return std::binary_search(segmentChecks->begin(), segmentChecks->end(), numbers.checkIDAt(index), isBefore);
    };
    std::vector<std::size_t> loose;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (!isOnSegment(i)) {
            loose.push_back(i);
        }
    }
    return loose;
}

// The candidates of the window, each check's first one only, by ordinal and, among equal ordinals, in candidate
// order. Tens of thousands of segment ends are candidates: found once each through a table of their check ids, and
// sorted by keys held side by side, they cost a fraction of sorting positions that look each candidate up.
std::vector<std::size_t> firstOfEachCheckByOrdinal(const std::vector<DotCandidate>& candidates,
                                                   const ChartWindow& window)
{
    int bits = 4;
    while ((std::size_t{1} << bits) < 2 * candidates.size()) {
        ++bits;
    }
    const std::size_t mask = (std::size_t{1} << bits) - 1;
    // The id's hash spread over the top bits, as ids that differ only in a few bytes hash alike in the low ones.
    const auto slotOf = [bits](const Uuid& id) {
        const std::uint64_t hash = std::hash<Uuid>{}(id);
        return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
    };
    constexpr std::uint32_t free = 0;
    std::vector<std::uint32_t> slots(mask + 1, free); // a candidate's position plus one

    struct Keyed
    {
        std::int64_t ordinal;
        std::size_t index;
    };

    std::vector<Keyed> kept;
    reserveWritable(kept, candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!window.contains(candidates[i].time())) {
            continue;
        }
        const Uuid& id = candidates[i].checkID();
        std::size_t at = slotOf(id);
        while (slots[at] != free && !sameChartID(candidates[slots[at] - 1].checkID(), id)) {
            at = (at + 1) & mask;
        }
        if (slots[at] == free) {
            slots[at] = static_cast<std::uint32_t>(i + 1);
            kept.push_back({candidates[i].ordinal(), i});
        }
    }
    std::sort(kept.begin(), kept.end(), [](const Keyed& a, const Keyed& b) {
        return a.ordinal != b.ordinal ? a.ordinal < b.ordinal : a.index < b.index;
    });
    std::vector<std::size_t> shown;
    reserveWritable(shown, kept.size());
    for (const Keyed& candidate : kept) {
        shown.push_back(candidate.index);
    }
    return shown;
}

} // namespace

ChartNumberLaneDrawing makeNumberLaneDrawing(const ChartSeries& series, int buckets)
{
    const ChartWindow& window = series.window;
    ChartNumberLaneDrawing drawing;
    drawing.segments.reserve(series.numericSegments.size());
    std::vector<DotCandidate> endpoints;
    endpoints.reserve(2 * series.numericSegments.size());
    for (const ChartNumericSegment& segment : series.numericSegments) {
        // A segment kept whole shares its readings with the series rather than being copied out and back.
        const ChartNumbers& points = segment.points;
        drawing.segments.push_back(
            {segment.id,
             downsamplingKeepsAll(points.size(), buckets)
                 ? points
                 : ChartNumbers(downsampleReadings(points, window.startMilliseconds, window.endMilliseconds, buckets)),
             segment.interrupted});
        endpoints.emplace_back(points, 0);
        endpoints.emplace_back(points, points.size() - 1);
    }

    const ChartNumbers& numbers = series.numbers;
    // The numbers come by time, so those of the window are one run of them, thinned where they lie.
    std::size_t firstInside = numbers.size();
    std::size_t endInside = 0;
    std::size_t insideCount = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (window.contains(numbers.timeAt(i))) {
            firstInside = std::min(firstInside, i);
            endInside = i + 1;
            ++insideCount;
        }
    }
    std::vector<ChartReading> thinned;
    if (insideCount > 0 && insideCount == endInside - firstInside) {
        thinned = downsampleReadings(
            numbers.slice(firstInside, endInside), window.startMilliseconds, window.endMilliseconds, buckets);
    } else {
        std::vector<ChartReading> inside;
        for (std::size_t i = firstInside; i < endInside; ++i) {
            if (window.contains(numbers.timeAt(i))) {
                inside.push_back(numbers[i]);
            }
        }
        thinned = downsampleReadings(inside, window.startMilliseconds, window.endMilliseconds, buckets);
    }
    const std::vector<std::size_t> loose = numbersOffSegments(numbers, series.numericSegments);
    // The thinned readings of the window, the segments' ends, then the numbers on no segment.
    // The drawing's buffers are fresh memory in the first chart a process draws: their pages are backed at once.
    std::vector<DotCandidate> candidates;
    reserveWritable(candidates, thinned.size() + endpoints.size() + loose.size());
    for (const ChartReading& reading : thinned) {
        candidates.emplace_back(reading);
    }
    candidates.insert(candidates.end(), endpoints.begin(), endpoints.end());
    for (const std::size_t i : loose) {
        candidates.emplace_back(numbers, i);
    }

    // Each check of the window once, its first candidate kept, then by ordinal, ties in candidate order.
    const std::vector<std::size_t> shown = firstOfEachCheckByOrdinal(candidates, window);
    reserveWritable(drawing.points, shown.size());
    for (const std::size_t i : shown) {
        drawing.points.push_back(candidates[i].reading());
    }
    return drawing;
}

bool hasDrawableNumbers(const ChartSeries& series)
{
    return !series.numericSegments.empty() ||
           std::any_of(series.numbers.begin(), series.numbers.end(), [&](const ChartReading& reading) {
               return series.window.contains(reading.timeMilliseconds);
           });
}

std::string numberLaneDrawingKey(const Uuid& snapshotID, int buckets)
{
    return snapshotID.uppercaseString() + "-" + std::to_string(buckets);
}

int numberLaneBucketCount(double blockWidth)
{
    constexpr double reserved = 70;
    const double whole = std::trunc(blockWidth);
    if (!(whole - reserved >= 1)) {
        return 1;
    }
    return static_cast<int>(std::min(whole - reserved, 1e9));
}

std::optional<ChartReading>
numberLaneHoverCandidate(const ChartSeries& series, const ChartTimeScale& scale, const QRectF& plot, QPointF point)
{
    // The plot's right and bottom edges are outside it, as with every rectangle of the lanes.
    if (!(point.x() >= plot.left() && point.x() < plot.right() && point.y() >= plot.top() &&
          point.y() < plot.bottom())) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> time = scale.time(point.x());
    if (!time) {
        return std::nullopt;
    }
    return series.nearestNumber(*time);
}

bool isNewNumberHover(const std::optional<ChartReading>& hovered, const std::optional<ChartReading>& candidate)
{
    if (!hovered || !candidate) {
        return hovered.has_value() != candidate.has_value();
    }
    return hovered->checkID != candidate->checkID;
}

std::size_t numberLaneMarkCount(const std::vector<ChartNumericSegment>& segments,
                                const std::vector<ChartReading>& points)
{
    std::size_t count = points.size();
    for (const ChartNumericSegment& segment : segments) {
        count += segment.points.size() >= 2 ? segment.points.size() : 0;
    }
    return count;
}

std::optional<ChartNumberMark> numberLaneMark(const std::vector<ChartNumericSegment>& segments,
                                              const std::vector<ChartReading>& points,
                                              std::size_t index)
{
    for (const ChartNumericSegment& segment : segments) {
        if (segment.points.size() < 2) {
            continue; // drawn as a dot only
        }
        if (index < segment.points.size()) {
            return ChartNumberMark{segment.points.timeAt(index), segment.points.valueAt(index), false};
        }
        index -= segment.points.size();
    }
    if (index < points.size()) {
        return ChartNumberMark{points[index].timeMilliseconds, points[index].value.number(), true};
    }
    return std::nullopt;
}

double numberValueLabelLeft(double hoveredX, double labelWidth, double chartWidth)
{
    const double left = hoveredX - labelWidth / 2;
    if (left < 0) {
        return 0;
    }
    const double rightmost = std::max(chartWidth - labelWidth, 0.0);
    return left > rightmost ? rightmost : left;
}

std::optional<ChartHoverInsertion> numberLaneHoverInsertion(const std::vector<ChartNumericSegment>& thinned,
                                                            const std::optional<ChartReading>& hovered)
{
    if (!hovered) {
        return std::nullopt;
    }
    // Segments follow each other in ordinal order, sharing at most an end, so only the last one that starts
    // before the reading can hold it inside.
    const auto after = std::partition_point(thinned.begin(), thinned.end(), [&](const ChartNumericSegment& segment) {
        return segment.points.empty() || segment.points.ordinalAt(0) < hovered->ordinal;
    });
    if (after == thinned.begin()) {
        return std::nullopt;
    }
    const auto candidate = std::prev(after);
    ChartNumericSegment drawn = candidate->including(hovered);
    if (drawn.points.size() == candidate->points.size()) {
        return std::nullopt;
    }
    return ChartHoverInsertion{static_cast<std::size_t>(candidate - thinned.begin()), std::move(drawn)};
}

std::vector<ChartNumericSegment> numberLaneSegments(const std::vector<ChartNumericSegment>& thinned,
                                                    const std::optional<ChartReading>& hovered)
{
    std::vector<ChartNumericSegment> segments;
    segments.reserve(thinned.size());
    for (const ChartNumericSegment& segment : thinned) {
        segments.push_back(segment.including(hovered));
    }
    return segments;
}

} // namespace tavlen::ui
