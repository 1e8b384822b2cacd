/*
 * Lines up texts of different sizes in a row by turning each baseline into a drop from the top,
 * applied as a margin.
 */
#include "FirstBaseline.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace tavlen::ui {

int firstBaseline(const QLabel& label)
{
    return label.contentsMargins().top() + QFontMetrics(label.font()).ascent();
}

std::vector<int> baselineAlignedTops(const std::vector<int>& baselines)
{
    // An empty list has no largest element to dereference.
    const int lowest = baselines.empty() ? 0 : *std::max_element(baselines.begin(), baselines.end());
    std::vector<int> tops;
    tops.reserve(baselines.size());
    for (const int baseline : baselines) {
        // Baselines 12 and 20 give tops 8 and 0.
        tops.push_back(lowest - baseline);
    }
    return tops;
}

void addLowered(QBoxLayout* row, QWidget* widget, int offset, int stretch)
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, offset, 0, 0);
    column->setSpacing(0);
    column->addWidget(widget);
    // Takes the spare height of a taller row, which would otherwise move or stretch the widget.
    column->addStretch(1);
    row->addLayout(column, stretch);
}

} // namespace tavlen::ui
