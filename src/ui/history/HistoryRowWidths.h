#pragma once

#include "Uuid.h"

#include <functional>
#include <set>
#include <unordered_map>

namespace tavlen::ui {

// The least width of every row the history list has made, by its check, and the widest of them. The list is laid
// out at that width wherever it is scrolled: a width taken from the rows in view alone changes with the scroll
// offset, which a sideways bar coming or going changes at the list's foot, and the bar then follows the new width.
class HistoryRowWidths
{
public:
    // The widest row's least width; 0 with none.
    int widest() const { return m_widths.empty() ? 0 : *m_widths.rbegin(); }

    // The row of the check needs `width` now.
    void note(const Uuid& checkID, int width);

    // Drops the widths of the checks `isListed` denies.
    void keepListed(const std::function<bool(const Uuid&)>& isListed);

    // Drops every width, as a change of fonts or style changes them all.
    void clear();

private:
    std::unordered_map<Uuid, int> m_byCheck;
    std::multiset<int> m_widths;
};

} // namespace tavlen::ui
