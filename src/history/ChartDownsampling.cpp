#include "ChartDownsampling.h"

#include "ChartWritableRoom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace tavlen {

namespace {

// The reading's bucket: -1 before the window, buckets at or after its end, and buckets for a quotient that is
// not a number (an empty window and a reading at its start).
std::int64_t bucketIndex(std::int64_t time, std::int64_t start, std::int64_t end, std::int64_t buckets)
{
    const double quotient = (static_cast<double>(time) - static_cast<double>(start)) /
                            (static_cast<double>(end) - static_cast<double>(start)) * static_cast<double>(buckets);
    const double index = std::floor(quotient);
    if (std::isnan(index) || index > static_cast<double>(buckets)) {
        return buckets;
    }
    if (index < -1) {
        return -1;
    }
    return static_cast<std::int64_t>(index);
}

} // namespace

bool downsamplingKeepsAll(std::size_t readings, std::int64_t buckets)
{
    // At most 4 x buckets, without overflow.
    return (readings + 3) / 4 <= static_cast<std::uint64_t>(std::max<std::int64_t>(buckets, 1));
}

namespace {

std::vector<ChartReading> allOf(const std::vector<ChartReading>& readings)
{
    return readings;
}

std::vector<ChartReading> allOf(const ChartNumbers& readings)
{
    return readings.readings();
}

// A list of readings and compact numbers read alike, a field at a time: only the readings kept are read back whole.
std::int64_t timeAt(const std::vector<ChartReading>& readings, std::size_t i)
{
    return readings[i].timeMilliseconds;
}

std::int64_t timeAt(const ChartNumbers& readings, std::size_t i)
{
    return readings.timeAt(i);
}

double numberAt(const std::vector<ChartReading>& readings, std::size_t i)
{
    return readings[i].value.number();
}

double numberAt(const ChartNumbers& readings, std::size_t i)
{
    return readings.valueAt(i);
}

std::int64_t ordinalAt(const std::vector<ChartReading>& readings, std::size_t i)
{
    return readings[i].ordinal;
}

std::int64_t ordinalAt(const ChartNumbers& readings, std::size_t i)
{
    return readings.ordinalAt(i);
}

const Uuid& checkIDAt(const std::vector<ChartReading>& readings, std::size_t i)
{
    return readings[i].checkID;
}

const Uuid& checkIDAt(const ChartNumbers& readings, std::size_t i)
{
    return readings.checkIDAt(i);
}

// Appends the first, lowest, highest and last of readings [first, end) to output, by ordinal and each check once.
template <class Readings>
void appendExtremesOf(const Readings& readings, std::size_t first, std::size_t end, std::vector<ChartReading>& output)
{
    if (first == end) {
        return;
    }
    // The first smallest and the first largest.
    std::size_t lowest = first;
    std::size_t highest = first;
    for (std::size_t i = first + 1; i < end; ++i) {
        if (numberAt(readings, i) < numberAt(readings, lowest)) {
            lowest = i;
        }
        if (numberAt(readings, highest) < numberAt(readings, i)) {
            highest = i;
        }
    }
    std::array<std::size_t, 4> picks{first, lowest, highest, end - 1};
    std::stable_sort(picks.begin(), picks.end(), [&](std::size_t a, std::size_t b) {
        return ordinalAt(readings, a) < ordinalAt(readings, b);
    });
    const std::size_t before = output.size();
    for (const std::size_t pick : picks) {
        const Uuid& check = checkIDAt(readings, pick);
        const bool appended = std::any_of(output.begin() + static_cast<std::ptrdiff_t>(before),
                                          output.end(),
                                          [&](const ChartReading& kept) { return kept.checkID == check; });
        if (!appended) {
            output.push_back(readings[pick]);
        }
    }
}

// For a list of readings or compact numbers alike; a bucket is a run of them, of which only the kept are copied.
template <class Readings>
std::vector<ChartReading> downsampleAny(const Readings& readings,
                                        std::int64_t startMilliseconds,
                                        std::int64_t endMilliseconds,
                                        std::int64_t buckets)
{
    const std::int64_t count = std::max<std::int64_t>(buckets, 1);
    if (downsamplingKeepsAll(readings.size(), buckets)) {
        return allOf(readings);
    }
    // At most four readings per bucket, and one bucket each before and after the window.
    std::vector<ChartReading> output;
    reserveWritable(output,
                    static_cast<std::size_t>(
                        std::min<std::uint64_t>(readings.size(), 4 * (static_cast<std::uint64_t>(count) + 2))));
    std::size_t bucketStart = 0;
    std::int64_t current = 0;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const std::int64_t index = bucketIndex(timeAt(readings, i), startMilliseconds, endMilliseconds, count);
        if (i > bucketStart && index != current) {
            appendExtremesOf(readings, bucketStart, i, output);
            bucketStart = i;
        }
        current = index;
    }
    appendExtremesOf(readings, bucketStart, readings.size(), output);
    return output;
}

} // namespace

std::vector<ChartReading> downsampleReadings(const std::vector<ChartReading>& readings,
                                             std::int64_t startMilliseconds,
                                             std::int64_t endMilliseconds,
                                             std::int64_t buckets)
{
    return downsampleAny(readings, startMilliseconds, endMilliseconds, buckets);
}

std::vector<ChartReading> downsampleReadings(const ChartNumbers& readings,
                                             std::int64_t startMilliseconds,
                                             std::int64_t endMilliseconds,
                                             std::int64_t buckets)
{
    return downsampleAny(readings, startMilliseconds, endMilliseconds, buckets);
}

void appendBucketExtremes(std::vector<ChartReading>& bucket, std::vector<ChartReading>& output)
{
    appendExtremesOf(bucket, 0, bucket.size(), output);
    bucket.clear();
}

} // namespace tavlen
