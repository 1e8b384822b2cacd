/*
 * Lists the window sizes for a resizing test to step through, and judges and reports what happened
 * at each. A test takes the sizes from one of the walks, hands each settling to faultOf and the
 * text to WalkFaults::note, and stops once that returns false.
 */
#include "SizeWalk.h"

#include <gtest/gtest.h>

#include <utility>

namespace tavlen::test {

std::vector<QSize>
widthsThereAndBack(int leastWidth, int mostWidth, std::initializer_list<int> heights, int widening, int narrowing)
{
    std::vector<QSize> sizes;
    for (const int height : heights) {
        for (int width = leastWidth; width <= mostWidth; width += widening) {
            sizes.emplace_back(width, height);
        }
        // From 100 to 130, widening by 20 and narrowing by 15, gives 100, 120, then 130, 115, 100.
        // Both steps must be positive for the loops to end.
        for (int width = mostWidth; width >= leastWidth; width -= narrowing) {
            sizes.emplace_back(width, height);
        }
    }
    return sizes;
}

std::vector<QSize>
heightsThereAndBack(int leastHeight, int mostHeight, std::initializer_list<int> widths, int growing, int shrinking)
{
    std::vector<QSize> sizes;
    for (const int width : widths) {
        // Walks the heights as if they were widths, then swaps each size back.
        for (const QSize& transposed : widthsThereAndBack(leastHeight, mostHeight, {width}, growing, shrinking)) {
            sizes.push_back(transposed.transposed());
        }
    }
    return sizes;
}

std::string faultOf(const Settling& settling)
{
    const std::string bars = settling.changedBars.toStdString();
    if (!settling.settled) {
        return "did not settle in " + std::to_string(settling.rounds) + " rounds; bars that came and went: " + bars;
    }
    if (settling.rounds > settlingRounds) {
        return "settled only after " + std::to_string(settling.rounds) + " rounds; bars that came and went: " + bars;
    }
    // Two changes of one bar pass; three are a fault.
    if (settling.mostChangesOfOneBar > 2) {
        return "settled, but a bar came and went " + std::to_string(settling.mostChangesOfOneBar) + " times: " + bars;
    }
    return {};
}

WalkFaults::WalkFaults(std::string what, std::string sized, int most)
    : m_what(std::move(what))
    , m_sized(std::move(sized))
    , m_most(most)
{}

bool WalkFaults::note(QSize size, const std::string& fault)
{
    if (fault.empty()) {
        return m_count < m_most;
    }
    ADD_FAILURE() << m_what << ", " << m_sized << " at " << size.width() << "x" << size.height() << ": " << fault;
    // The twelfth fault of twelve is still reported in full before the walk is called off.
    if (++m_count < m_most) {
        return true;
    }
    ADD_FAILURE() << m_what << ": the rest of the walk left out";
    return false;
}

} // namespace tavlen::test
