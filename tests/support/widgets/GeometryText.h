#pragma once

#include <QRect>
#include <QSize>

#include <string>

namespace tavlen::test {

// A geometry as failure messages give it: "x,y widthxheight", "widthxheight".
std::string describe(const QRect& rect);
std::string describe(QSize size);

} // namespace tavlen::test
