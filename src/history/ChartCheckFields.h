#pragma once

#include "Uuid.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace tavlen {

// The fields a check has a reading of, as a set: its few ids sorted in one block, held in place up to a few and in
// an allocation of their own beyond. A year of checks holds hundreds of thousands of them, where an allocation
// apiece cost more to make, first touch and free than the ids themselves.
class ChartCheckFields
{
public:
    // How many ids are held in place.
    static constexpr std::size_t inPlace = 3;

    ChartCheckFields() = default;

    ChartCheckFields(const ChartCheckFields& other)
        : m_size(other.m_size)
        , m_inPlace(other.m_inPlace)
    {
        if (other.m_spilled) {
            m_spilled = std::make_unique_for_overwrite<Uuid[]>(m_size);
            std::copy(other.begin(), other.end(), m_spilled.get());
        }
    }

    // A moved-from set is empty: its size goes with the ids, which may have been in the spilled block it gave up.
    ChartCheckFields(ChartCheckFields&& other) noexcept
        : m_size(std::exchange(other.m_size, 0))
        , m_inPlace(other.m_inPlace)
        , m_spilled(std::move(other.m_spilled))
    {}

    ChartCheckFields& operator=(const ChartCheckFields& other)
    {
        if (this != &other) {
            *this = ChartCheckFields(other);
        }
        return *this;
    }

    ChartCheckFields& operator=(ChartCheckFields&& other) noexcept
    {
        if (this != &other) {
            m_size = std::exchange(other.m_size, 0);
            m_inPlace = other.m_inPlace;
            m_spilled = std::move(other.m_spilled);
        }
        return *this;
    }

    ~ChartCheckFields() = default;

    ChartCheckFields(std::initializer_list<Uuid> ids)
        : ChartCheckFields(std::span<const Uuid>(ids.begin(), ids.size()))
    {}

    // The ids in any order, each kept once.
    explicit ChartCheckFields(std::span<const Uuid> ids)
    {
        if (ids.size() <= inPlace) {
            std::copy(ids.begin(), ids.end(), m_inPlace.begin());
            std::sort(m_inPlace.begin(), m_inPlace.begin() + static_cast<std::ptrdiff_t>(ids.size()));
            const auto end =
                std::unique(m_inPlace.begin(), m_inPlace.begin() + static_cast<std::ptrdiff_t>(ids.size()));
            m_size = static_cast<std::uint32_t>(end - m_inPlace.begin());
            return;
        }
        std::vector<Uuid> sorted(ids.begin(), ids.end());
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        assign(std::move(sorted));
    }

    explicit ChartCheckFields(const std::vector<Uuid>& ids)
        : ChartCheckFields(std::span<const Uuid>(ids))
    {}

    // Adds the id unless it is there.
    void insert(const Uuid& id)
    {
        const auto at = std::lower_bound(begin(), end(), id);
        if (at != end() && *at == id) {
            return;
        }
        std::vector<Uuid> ids(begin(), end());
        ids.insert(ids.begin() + (at - begin()), id);
        assign(std::move(ids));
    }

    void insert(std::initializer_list<Uuid> ids)
    {
        for (const Uuid& id : ids) {
            insert(id);
        }
    }

    bool contains(const Uuid& id) const { return std::binary_search(begin(), end(), id); }

    std::size_t size() const { return m_size; }

    bool empty() const { return m_size == 0; }

    // In the order of the ids.
    const Uuid* begin() const { return m_size <= inPlace ? m_inPlace.data() : m_spilled.get(); }

    const Uuid* end() const { return begin() + m_size; }

    friend bool operator==(const ChartCheckFields& a, const ChartCheckFields& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    // Sorted and unique.
    void assign(std::vector<Uuid> ids)
    {
        m_size = static_cast<std::uint32_t>(ids.size());
        if (ids.size() <= inPlace) {
            m_inPlace = {};
            std::copy(ids.begin(), ids.end(), m_inPlace.begin());
            m_spilled.reset();
        } else {
            m_spilled = std::make_unique_for_overwrite<Uuid[]>(ids.size());
            std::copy(ids.begin(), ids.end(), m_spilled.get());
        }
    }

    std::uint32_t m_size = 0;
    std::array<Uuid, inPlace> m_inPlace{};
    // The ids when more than inPlace: one pointer, not a vector, as a year of checks holds a set apiece.
    std::unique_ptr<Uuid[]> m_spilled;
};

} // namespace tavlen
