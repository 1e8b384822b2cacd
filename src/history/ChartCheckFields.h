#pragma once

#include "Uuid.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace tavlen {

// The fields a check has a reading of, as a set: its few ids sorted in one block. A year of checks holds hundreds of
// thousands of them, where a node apiece would cost more to allocate and first touch than the ids themselves.
class ChartCheckFields
{
public:
    ChartCheckFields() = default;

    ChartCheckFields(std::initializer_list<Uuid> ids)
        : ChartCheckFields(std::vector<Uuid>(ids))
    {}

    // The ids in any order, each kept once.
    explicit ChartCheckFields(std::vector<Uuid> ids)
        : m_ids(std::move(ids))
    {
        std::sort(m_ids.begin(), m_ids.end());
        m_ids.erase(std::unique(m_ids.begin(), m_ids.end()), m_ids.end());
    }

    // Adds the id unless it is there.
    void insert(const Uuid& id)
    {
        const auto at = std::lower_bound(m_ids.begin(), m_ids.end(), id);
        if (at == m_ids.end() || *at != id) {
            m_ids.insert(at, id);
        }
    }

    void insert(std::initializer_list<Uuid> ids)
    {
        for (const Uuid& id : ids) {
            insert(id);
        }
    }

    bool contains(const Uuid& id) const { return std::binary_search(m_ids.begin(), m_ids.end(), id); }

    std::size_t size() const { return m_ids.size(); }

    bool empty() const { return m_ids.empty(); }

    // In the order of the ids.
    std::vector<Uuid>::const_iterator begin() const { return m_ids.begin(); }

    std::vector<Uuid>::const_iterator end() const { return m_ids.end(); }

    friend bool operator==(const ChartCheckFields&, const ChartCheckFields&) = default;

private:
    std::vector<Uuid> m_ids;
};

} // namespace tavlen
