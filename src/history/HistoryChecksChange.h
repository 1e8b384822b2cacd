#pragma once

#include <cstddef>

namespace tavlen {

// What one change of the history model's checks did to the list: count checks inserted at index first, or
// removed from there, when that is all it did; replaced for anything else (checks merged among listed ones, the
// list set anew), after which only the whole list says what it holds.
struct HistoryChecksChange
{
    enum class Kind
    {
        inserted,
        removed,
        replaced,
    };

    Kind kind = Kind::replaced;
    std::size_t first = 0;
    std::size_t count = 0;

    friend bool operator==(const HistoryChecksChange&, const HistoryChecksChange&) = default;
};

} // namespace tavlen
