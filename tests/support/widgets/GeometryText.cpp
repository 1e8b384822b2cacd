/*
 * Formats Qt geometry as short text, the rectangle's overload leaving its size to the one for
 * QSize.
 */
#include "GeometryText.h"

namespace tavlen::test {

std::string describe(const QRect& rect)
{
    // A 300 by 200 rectangle at 10,20 gives "10,20 300x200".
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " + describe(rect.size());
}

std::string describe(QSize size)
{
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

std::string describe(const QMargins& frame)
{
    return std::to_string(frame.left()) + "," + std::to_string(frame.top()) + "," + std::to_string(frame.right()) +
           "," + std::to_string(frame.bottom());
}

} // namespace tavlen::test
