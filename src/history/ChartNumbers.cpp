/*
 * Stores chart readings as small points that refer to rows of a check table and a field table, and
 * builds full readings again when they are asked for. Building goes through rowOf, which gives a
 * check its row, and then append, which stores that row with the value and the field's row. Copies
 * and slices share one storage and differ only in offset and count, so push_back first makes a
 * private copy when others could see the change.
 */
#include "ChartNumbers.h"

#include "ChartBufferPool.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace tavlen {

namespace {

std::uint32_t nextRow(std::size_t size)
{
    // Refuses the largest 32-bit value itself, so the highest row handed out is 4294967294.
    if (size >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("too many chart readings");
    }
    return static_cast<std::uint32_t>(size);
}

} // namespace

std::uint32_t ChartCheckTable::rowOf(const Uuid& id, std::int64_t time, std::int64_t ordinal)
{
    // Only the last row is compared, so a check's readings must arrive together to share a row:
    // checks A, A, B, A get rows 0, 0, 1, 2.
    if (!ids.empty() && times.back() == time && ordinals.back() == ordinal && sameChartID(ids.back(), id)) {
        return nextRow(ids.size() - 1);
    }
    // Taken before the columns grow, so hitting the limit throws with all three still equally
    // long.
    const std::uint32_t row = nextRow(ids.size());
    ids.push_back(id);
    times.push_back(time);
    ordinals.push_back(ordinal);
    return row;
}

ChartCheckTable::~ChartCheckTable()
{
    ChartBufferPool::give(ids);
    ChartBufferPool::give(times);
    ChartBufferPool::give(ordinals);
}

ChartNumbers::Storage::~Storage()
{
    // Runs when the last copy or slice lets go; the check table may live on in other series.
    ChartBufferPool::give(points);
}

ChartNumbers::ChartNumbers()
    : ChartNumbers(std::make_shared<ChartCheckTable>())
{}

ChartNumbers::ChartNumbers(std::initializer_list<ChartReading> readings)
    : ChartNumbers(std::vector<ChartReading>(readings))
{}

ChartNumbers::ChartNumbers(const std::vector<ChartReading>& readings)
{
    auto checks = std::make_shared<ChartCheckTable>();
    std::vector<std::uint32_t> rows;
    rows.reserve(readings.size());
    for (const ChartReading& reading : readings) {
        rows.push_back(checks->rowOf(reading.checkID, reading.timeMilliseconds, reading.ordinal));
    }
    m_storage = std::make_shared<Storage>();
    m_storage->checks = std::move(checks);
    reserve(readings.size());
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const ReadingValue& value = readings[i].value;
        // A reading that isn't a number is stored as 0 and reads back as the number 0.
        append(rows[i], value.isNumber() ? value.number() : 0, readings[i].fieldID, readings[i].fieldName);
    }
}

ChartNumbers::ChartNumbers(std::shared_ptr<ChartCheckTable> checks)
    : m_storage(std::make_shared<Storage>())
{
    m_storage->checks = std::move(checks);
}

void ChartNumbers::reserve(std::size_t count)
{
    std::vector<Point>& points = m_storage->points;
    // The pool's buffer replaces the current one, which is only possible while there are no points
    // to lose.
    if (points.empty() && points.capacity() < count) {
        points = ChartBufferPool::take<Point>(count);
    } else {
        points.reserve(count);
    }
}

void ChartNumbers::append(std::uint32_t checkRow, double value, const Uuid& fieldID, const std::string& fieldName)
{
    std::vector<FieldRow>& fields = m_storage->fields;
    // A field's readings nearly always carry one name, so comparing with the last row keeps the table tiny.
    if (fields.empty() || !sameChartID(fields.back().id, fieldID) || fields.back().name != fieldName) {
        fields.push_back(FieldRow{fieldID, fieldName});
    }
    m_storage->points.push_back(Point{value, checkRow, nextRow(fields.size() - 1)});
    // Counts to the end of the storage, so appending to a slice that stops earlier would also take
    // in the readings after it.
    m_count = m_storage->points.size() - m_offset;
}

void ChartNumbers::push_back(const ChartReading& reading)
{
    // The offset and count matter even for a sole owner, since a slice can outlive the numbers it
    // was cut from.
    const bool ownsAll = m_storage.use_count() == 1 && m_storage->checks.use_count() == 1 && m_offset == 0 &&
                         m_count == m_storage->points.size();
    if (!ownsAll) {
        *this = ChartNumbers(readings());
    }
    const std::uint32_t row = m_storage->checks->rowOf(reading.checkID, reading.timeMilliseconds, reading.ordinal);
    append(row, reading.value.isNumber() ? reading.value.number() : 0, reading.fieldID, reading.fieldName);
}

ChartNumbers ChartNumbers::slice(std::size_t first, std::size_t last) const
{
    ChartNumbers part = *this;
    // Out-of-range bounds are clamped: of 10 readings, slice(8, 20) gives 2 and slice(5, 3) gives
    // none.
    last = std::min(last, m_count);
    first = std::min(first, last);
    // Offsets add up, so slice(2, 5) of a slice at offset 10 starts at point 12.
    part.m_offset = m_offset + first;
    part.m_count = last - first;
    return part;
}

ChartReading ChartNumbers::operator[](std::size_t index) const
{
    // The index isn't checked, so it must be below size().
    const Point& at = point(index);
    const FieldRow& field = m_storage->fields[at.fieldRow];
    const ChartCheckTable& checks = *m_storage->checks;
    return ChartReading{checks.ids[at.checkRow],
                        field.id,
                        checks.times[at.checkRow],
                        checks.ordinals[at.checkRow],
                        field.name,
                        ReadingValue::ofNumber(at.value)};
}

std::vector<ChartReading> ChartNumbers::readings() const
{
    std::vector<ChartReading> readings;
    readings.reserve(m_count);
    for (std::size_t i = 0; i < m_count; ++i) {
        readings.push_back((*this)[i]);
    }
    return readings;
}

ChartNumbers::Iterator ChartNumbers::begin() const
{
    // The iterator keeps a pointer to this object, which must outlive it.
    return Iterator(this, 0);
}

ChartNumbers::Iterator ChartNumbers::end() const
{
    return Iterator(this, size());
}

bool operator==(const ChartNumbers& a, const ChartNumbers& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Compares rebuilt readings, not rows, so equal readings match even when their tables
        // differ.
        if (!(a[i] == b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace tavlen
