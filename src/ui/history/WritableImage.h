#pragma once

#include "ChartWritableRoom.h"

#include <QImage>

namespace tavlen::ui {

// A new image of the size and format, its pages backed with memory at once rather than by a fault each as it is
// first filled: a lane's image at twice the scale is megabytes, fresh in the first chart a process draws (see
// reserveWritable).
inline QImage makeWritableImage(QSize size, QImage::Format format)
{
    QImage image(size, format);
    const auto bytes = static_cast<std::size_t>(image.sizeInBytes());
    if (bytes >= smallestWritableRoom) {
        populatePages(image.bits(), bytes);
    }
    return image;
}

} // namespace tavlen::ui
