#pragma once

#include "ChartMarksAccessible.h"

namespace tavlen::ui {

class ChartTextChart;

// What accessibility tools see of a text lane: the lane with its label, and below it one element per bar, named
// by its text ("Empty text" for none) with its times and duration as its value.
class ChartTextChartAccessible : public ChartMarksAccessible
{
public:
    explicit ChartTextChartAccessible(ChartTextChart* lane);

    // Makes every text lane's interface one of these; installed once, on the first call.
    static void install();

    std::size_t markCount() const override;
    std::optional<ChartMarkDescription> mark(std::size_t index, ChartMarkPart part) const override;

private:
    ChartTextChart* lane() const;
};

} // namespace tavlen::ui
