#pragma once

#include "ChartMarksAccessible.h"

namespace tavlen::ui {

class ChartNumberChart;

// What accessibility tools see of a number lane: the lane with its labels, and below it one element per mark
// (each reading of a drawn line, then each dot) named by its time and value. Areas and the hover marks are
// left out. The elements follow the lane's latest drawing.
class ChartNumberChartAccessible : public ChartMarksAccessible
{
public:
    explicit ChartNumberChartAccessible(ChartNumberChart* lane);

    // Makes every number lane's interface one of these; installed once, on the first call.
    static void install();

    std::size_t markCount() const override;
    std::optional<ChartMarkDescription> mark(std::size_t index, ChartMarkPart part) const override;

private:
    ChartNumberChart* lane() const;
};

} // namespace tavlen::ui
