#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

#include <string>

namespace tavlen::test {

// A geometry as failure messages give it: "x,y widthxheight", "widthxheight", a frame "left,top,right,bottom".
std::string describe(const QRect& rect);
std::string describe(QSize size);
std::string describe(const QMargins& frame);

} // namespace tavlen::test
