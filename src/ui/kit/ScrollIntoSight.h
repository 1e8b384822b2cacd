#pragma once

class QAbstractScrollArea;
class QRect;

namespace tavlen::ui {

// The value of a scroll bar at `value` over a view `viewLength` long that brings the span from `first` to before
// `end` of what it scrolls into sight, moving it the least; both ends in the content's coordinates. Where the span is
// longer than the view, its start comes to the view's start. Setting it bounds it by the bar's range.
int valueShowing(int value, int viewLength, int first, int end);

// Scrolls the area the least that brings the rectangle, in its viewport's coordinates, into sight; where it is larger
// than the viewport, its top left corner.
void scrollIntoSight(QAbstractScrollArea& area, const QRect& inViewport);

} // namespace tavlen::ui
