/*
 * Keeps two views of the same widths in step, one by check and one sorted, so that each check owns
 * exactly one element of the multiset.
 */
#include "HistoryRowWidths.h"

namespace tavlen::ui {

void HistoryRowWidths::note(const Uuid& checkID, int width)
{
    const auto [entry, added] = m_byCheck.try_emplace(checkID, width);
    if (!added) {
        if (entry->second == width) {
            return;
        }
        // Erased by iterator to remove one copy; by value, equal widths of other checks would go
        // too.
        m_widths.erase(m_widths.find(entry->second));
        entry->second = width;
    }
    m_widths.insert(width);
}

void HistoryRowWidths::keepListed(const std::function<bool(const Uuid&)>& isListed)
{
    for (auto entry = m_byCheck.begin(); entry != m_byCheck.end();) {
        if (isListed(entry->first)) {
            ++entry;
        } else {
            m_widths.erase(m_widths.find(entry->second));
            entry = m_byCheck.erase(entry);
        }
    }
}

void HistoryRowWidths::clear()
{
    m_byCheck.clear();
    m_widths.clear();
}

} // namespace tavlen::ui
