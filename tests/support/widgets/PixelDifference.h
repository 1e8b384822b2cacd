#pragma once

#include <QImage>
#include <QRect>

namespace tavlen::test {

// The largest difference of one channel (premultiplied) of one pixel in the area between two images of one size:
// 0 when they are equal there, a few steps where two ways of drawing the same thing round apart.
int largestChannelDifference(const QImage& first, const QImage& second, const QRect& area);

inline int largestChannelDifference(const QImage& first, const QImage& second)
{
    return largestChannelDifference(first, second, first.rect());
}

} // namespace tavlen::test
