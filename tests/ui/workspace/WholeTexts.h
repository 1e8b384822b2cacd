#pragma once

#include <string>
#include <vector>

class QWidget;

namespace tavlen::ui::test {

// A text a window shows that a user cannot read whole.
struct TextFault
{
    enum class Kind
    {
        cut,       // shorter than its text (a button or a one-line label: also narrower)
        clipped,   // reaching past a widget around it, where no scroll area lets it be scrolled to
        overlapped // lying over another text
    };

    const QWidget* widget;
    Kind kind;
    std::string description;
};

// The faults of every text shown in the window (not in windows over it): its labels (with their symbols), elided lines,
// buttons with a title and tab bars. Inside a scroll area a text may lie outside the view, which scrolls to it; what
// clips the view clips it.
std::vector<TextFault> textFaults(const QWidget& window);

} // namespace tavlen::ui::test
