#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tavlen {

// The ids of many checks as stored, each with a number, for finding a reading's check by its check id in memory: an
// open-addressed table of the ids' hashes, so a look-up touches one or two slots instead of a node of its own. The
// ids are viewed, not copied: their text must outlive the index.
class StoredCheckIndex
{
public:
    // Room for count ids without growing.
    explicit StoredCheckIndex(std::size_t count);

    // Adds id with its number; an id added before keeps its first number.
    void add(std::string_view id, std::uint32_t number);

    // The number of id, or nothing.
    const std::uint32_t* find(std::string_view id) const;

private:
    struct Slot
    {
        std::uint32_t tag = 0;   // the upper half of the id's hash
        std::uint32_t entry = 0; // 1 + the entry's index; 0 for a free slot
    };

    struct Entry
    {
        std::string_view id;
        std::uint32_t number = 0;
    };

    std::vector<Slot> m_slots;
    std::vector<Entry> m_entries;
    std::size_t m_mask = 0;
};

} // namespace tavlen
