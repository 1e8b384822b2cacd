/*
 * Compares two images pixel by pixel and keeps the widest gap in a single channel.
 */
#include "PixelDifference.h"

#include <algorithm>
#include <cstdlib>

namespace tavlen::test {

int largestChannelDifference(const QImage& first, const QImage& second, const QRect& area)
{
    // One common format makes the channels comparable whatever the images came in.
    const QImage a = first.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = second.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Pixels outside either image are not compared, so an area that misses them gives 0, as equal
    // images do.
    const QRect shared = area & a.rect() & b.rect();
    int largest = 0;
    for (int y = shared.top(); y <= shared.bottom(); ++y) {
        for (int x = shared.left(); x <= shared.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // Channels are not summed: (10, 20, 30) against (12, 20, 25) gives 5.
            largest = std::max({largest,
                                std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)),
                                std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

} // namespace tavlen::test
