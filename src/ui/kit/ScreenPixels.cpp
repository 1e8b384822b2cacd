#include "ScreenPixels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

namespace tavlen::ui {

namespace {

// One axis: where the window itself (without its frame) may lie, from start to end (exclusive), in device pixels.
class Axis
{
public:
    Axis(qreal scale, int origin, int start, int end, int increment)
        : m_scale(scale > 0 ? scale : 1)
        , m_origin(origin)
        , m_start(start)
        , m_end(end)
        , m_increment(std::max(1, increment))
    {}

    // As Qt scales a position (around the screen's origin) and a length, each rounded on its own.
    int devicePosition(int logical) const { return qRound(qreal(logical - m_origin) * m_scale) + m_origin; }

    int deviceLength(int logical) const { return qRound(qreal(logical) * m_scale); }

    int logicalPosition(int device) const { return qRound(qreal(device - m_origin) * (qreal(1) / m_scale)) + m_origin; }

    int logicalLength(int device) const { return qRound(qreal(device) * (qreal(1) / m_scale)); }

    // The largest logical length from a device start that ends inside, in the desktop's steps; with no start given,
    // also one that some logical place puts inside.
    int room(std::optional<int> from = std::nullopt) const
    {
        int limit = m_end - from.value_or(m_start);
        if (limit <= 0) {
            return 0;
        }
        limit -= limit % m_increment;
        int length = static_cast<int>(std::floor(qreal(limit) / m_scale + 1e-9));
        while (length > 0 && (deviceLength(length) > limit || (!from && !placeInside(length, m_start)))) {
            --length;
        }
        return std::max(0, length);
    }

    // The logical start of a window of this logical length whose device start is wanted at `wanted`: the nearest
    // that puts it inside, else the first whose start is inside.
    int start(int length, int wanted) const
    {
        if (const auto inside = placeInside(length, wanted)) {
            return *inside;
        }
        int first = logicalPosition(m_start);
        while (devicePosition(first) < m_start) {
            ++first;
        }
        while (devicePosition(first - 1) >= m_start) {
            --first;
        }
        return first;
    }

private:
    std::optional<int> placeInside(int length, int wanted) const
    {
        const int last = m_end - deviceLength(length);
        if (last < m_start) {
            return std::nullopt;
        }
        const int target = std::clamp(wanted, m_start, last);
        const int near = logicalPosition(target);
        std::optional<int> best;
        // Logical pixels are at most a few device pixels apart: one of these lands on every run of that many.
        for (int candidate = near - 3; candidate <= near + 3; ++candidate) {
            const int device = devicePosition(candidate);
            if (device >= m_start && device <= last &&
                (!best || std::abs(device - target) < std::abs(devicePosition(*best) - target))) {
                best = candidate;
            }
        }
        return best;
    }

    qreal m_scale;
    int m_origin;
    int m_start;
    int m_end;
    int m_increment;
};

Axis across(const ScreenPixels& pixels)
{
    return {pixels.scale,
            pixels.origin.x(),
            pixels.area.left() + pixels.frame.left(),
            pixels.area.right() + 1 - pixels.frame.right(),
            pixels.increment.width()};
}

Axis down(const ScreenPixels& pixels)
{
    return {pixels.scale,
            pixels.origin.y(),
            pixels.area.top() + pixels.frame.top(),
            pixels.area.bottom() + 1 - pixels.frame.bottom(),
            pixels.increment.height()};
}

// The device pixels a logical span rounded from at the least: its start as late, and its end as early, as Qt's
// rounding of a start and a length, each on its own, allows.
std::pair<int, int> innerDeviceSpan(int start, int length, qreal scale)
{
    const auto logical = [scale](int device) { return qRound(qreal(device) * (qreal(1) / scale)); };
    const int reach = static_cast<int>(std::ceil(scale)) + 1;
    int latestStart = qRound(start * scale) + reach;
    while (logical(latestStart) > start) {
        --latestStart;
    }
    int earliestStart = qRound(start * scale) - reach;
    while (logical(earliestStart) < start) {
        ++earliestStart;
    }
    int shortest = std::max(0, qRound(length * scale) - reach);
    while (logical(shortest) < length) {
        ++shortest;
    }
    return {latestStart, std::max(0, earliestStart + shortest - latestStart)};
}

} // namespace

QRect ScreenPixels::toDevice(const QRect& logical) const
{
    const Axis x = across(*this);
    const Axis y = down(*this);
    return {x.devicePosition(logical.x()),
            y.devicePosition(logical.y()),
            x.deviceLength(logical.width()),
            y.deviceLength(logical.height())};
}

QRect ScreenPixels::toLogical(const QRect& device) const
{
    const Axis x = across(*this);
    const Axis y = down(*this);
    return {x.logicalPosition(device.x()),
            y.logicalPosition(device.y()),
            x.logicalLength(device.width()),
            y.logicalLength(device.height())};
}

bool ScreenPixels::holds(const QRect& device) const
{
    return area.contains(device.marginsAdded(frame));
}

QSize ScreenPixels::room() const
{
    return {across(*this).room(), down(*this).room()};
}

QSize ScreenPixels::roomFrom(QPoint deviceTopLeft) const
{
    return {across(*this).room(deviceTopLeft.x()), down(*this).room(deviceTopLeft.y())};
}

QPoint ScreenPixels::placed(QSize logicalSize, QPoint wantedFrameTopLeft) const
{
    return {across(*this).start(logicalSize.width(), wantedFrameTopLeft.x() + frame.left()),
            down(*this).start(logicalSize.height(), wantedFrameTopLeft.y() + frame.top())};
}

QRect deviceArea(const QRect& platformArea, const QRect& logicalArea, qreal scale, QPoint origin)
{
    if (scale <= 0) {
        return platformArea;
    }
    ScreenPixels pixels;
    pixels.scale = scale;
    pixels.origin = origin;
    if (pixels.toLogical(platformArea) == logicalArea) {
        return platformArea;
    }
    const QRect relative = logicalArea.translated(-origin);
    const auto [left, width] = innerDeviceSpan(relative.x(), relative.width(), scale);
    const auto [top, height] = innerDeviceSpan(relative.y(), relative.height(), scale);
    return QRect(left, top, width, height).translated(origin);
}

} // namespace tavlen::ui
