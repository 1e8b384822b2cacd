#include "GeometryText.h"

namespace tavlen::test {

std::string describe(const QRect& rect)
{
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " + describe(rect.size());
}

std::string describe(QSize size)
{
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

} // namespace tavlen::test
