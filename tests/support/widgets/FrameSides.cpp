#include "FrameSides.h"

#include <algorithm>

namespace tavlen::test {

namespace {

// Darker than the background by about half of what the kit's frames are, so antialiasing at a corner is no frame.
constexpr int frameDarkening = 24;

} // namespace

QString missingFrameSides(const QImage& image, const QColor& background, int depth)
{
    const int width = image.width();
    const int height = image.height();

    const struct
    {
        const char* name;
        QPoint start;  // the side's outermost pixel next to its first corner
        QPoint along;  // towards its other corner
        QPoint inward; // towards the window's inside
        int length;
    } sides[]{{"left", {0, 0}, {0, 1}, {1, 0}, height},
              {"right", {width - 1, 0}, {0, 1}, {-1, 0}, height},
              {"top", {0, 0}, {1, 0}, {0, 1}, width},
              {"bottom", {0, height - 1}, {1, 0}, {0, -1}, width}};

    QString missing;
    for (const auto& side : sides) {
        // The corners are the other sides' ends.
        for (int place = depth; place < side.length - depth; ++place) {
            int darkest = 255;
            for (int in = 0; in < depth; ++in) {
                darkest =
                    std::min(darkest, image.pixelColor(side.start + side.along * place + side.inward * in).lightness());
            }
            if (darkest > background.lightness() - frameDarkening) {
                missing += QStringLiteral(" %1 at %2").arg(QString::fromLatin1(side.name)).arg(place);
                break;
            }
        }
    }
    return missing.trimmed();
}

} // namespace tavlen::test
