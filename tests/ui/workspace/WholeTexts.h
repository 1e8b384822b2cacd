#pragma once

#include <QRect>

#include <string>
#include <vector>

class QWidget;

namespace tavlen::ui::test {

// A text a window shows that a user cannot read whole.
struct TextFault
{
    enum class Kind
    {
        cut,       // shorter than its text (a button or a one-line label: also narrower); painted past its widget
        clipped,   // reaching past a widget around it, where no scroll area lets it be scrolled to
        overlapped // lying over another text (a field is one), or under a chart's lane or a banner
    };

    const QWidget* widget;
    Kind kind;
    std::string description;
};

// The faults of every text shown in the window (not in windows over it): its labels (with their symbols), elided lines,
// buttons with a title, tab bars, fields (line edits, combo boxes, spin boxes and time edits, text edits: as tall as
// their text) and the texts its charts paint. Inside a scroll area a text may lie outside the view along an axis the
// area scrolls; what clips the view clips it.
std::vector<TextFault> textFaults(const QWidget& window);

// Where the widget lies in its window.
QRect inWindow(const QWidget* widget);

} // namespace tavlen::ui::test
