/*
 * Keeps entries in the order they were added and a power-of-two table of slots pointing into them.
 * Adding and finding walk the same path, from the slot given by the hash's low bits onwards and
 * around the end, until the id or a free slot turns up. Because the table stays at most half full,
 * a free slot exists and each walk ends.
 */
#include "StoredCheckIndex.h"

#include "ChartWritableRoom.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tavlen {

namespace {

constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ULL;

// A check id is usually 36 characters: hashed eight bytes at a time.
std::uint64_t hashID(std::string_view id)
{
    // The length seeds the hash because the tail below is padded with zeros: ids differing only in
    // trailing zero bytes still start apart.
    std::uint64_t hash = id.size() * multiplier;
    std::size_t at = 0;
    for (; at + 8 <= id.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, id.data() + at, 8);
        hash = (hash ^ word) * multiplier;
        hash ^= hash >> 29;
    }
    std::uint64_t rest = 0;
    std::memcpy(&rest, id.data() + at, id.size() - at);
    hash = (hash ^ rest) * multiplier;
    return hash ^ (hash >> 32);
}

} // namespace

StoredCheckIndex::StoredCheckIndex(std::size_t count)
{
    // At most half full, so probes stay short.
    const std::size_t slots = std::bit_ceil(std::max<std::size_t>(count * 2, 16));
    reserveWritable(m_entries, count);
    reserveWritable(m_slots, slots);
    m_slots.resize(slots);
    m_mask = slots - 1;
}

void StoredCheckIndex::add(std::string_view id, std::uint32_t number)
{
    // Passing the slot count as the new capacity doubles the table: with 16 slots, the ninth add
    // finds 18 > 16 and rebuilds with 32.
    if ((m_entries.size() + 1) * 2 > m_slots.size()) {
        StoredCheckIndex grown(m_slots.size());
        for (const Entry& entry : m_entries) {
            grown.add(entry.id, entry.number);
        }
        *this = std::move(grown);
    }
    const std::uint64_t hash = hashID(id);
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
        Slot& slot = m_slots[at];
        if (slot.entry == 0) {
            m_entries.push_back(Entry{id, number});
            slot = Slot{tag, static_cast<std::uint32_t>(m_entries.size())};
            return;
        }
        if (slot.tag == tag && m_entries[slot.entry - 1].id == id) {
            return;
        }
    }
}

const std::uint32_t* StoredCheckIndex::find(std::string_view id) const
{
    const std::uint64_t hash = hashID(id);
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
        const Slot& slot = m_slots[at];
        if (slot.entry == 0) {
            return nullptr;
        }
        if (slot.tag == tag && m_entries[slot.entry - 1].id == id) {
            // Points into m_entries, so a later add may invalidate it.
            return &m_entries[slot.entry - 1].number;
        }
    }
}

} // namespace tavlen
