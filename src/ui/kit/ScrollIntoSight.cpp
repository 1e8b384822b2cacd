/*
 * Adds each bar's value to the viewport rectangle to get content coordinates, then sets the two
 * bars independently of each other.
 */
#include "ScrollIntoSight.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace tavlen::ui {

int valueShowing(int value, int viewLength, int first, int end)
{
    // The start wins because min comes last: value 0, view 100, span 50 to 300 gives 200, then 50.
    return std::min(std::max(value, end - viewLength), first);
}

void scrollIntoSight(QAbstractScrollArea& area, const QRect& inViewport)
{
    const QSize view = area.viewport()->size();
    QScrollBar* vertical = area.verticalScrollBar();
    const int down = vertical->value();
    vertical->setValue(valueShowing(down, view.height(), down + inViewport.top(), down + inViewport.bottom() + 1));
    QScrollBar* horizontal = area.horizontalScrollBar();
    const int across = horizontal->value();
    horizontal->setValue(
        valueShowing(across, view.width(), across + inViewport.left(), across + inViewport.right() + 1));
}

} // namespace tavlen::ui
