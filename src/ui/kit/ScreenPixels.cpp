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
    Axis(qreal scale, int origin, int start, int end, int increment, int base)
        : m_scale(scale > 0 ? scale : 1)
        , m_origin(origin)
        , m_start(start)
        , m_end(end)
        , m_increment(std::max(1, increment))
        , m_base(std::max(0, base))
    {}

    // As Qt scales a position (around the screen's origin) and a length, each rounded on its own.
    int devicePosition(int logical) const { return qRound(qreal(logical - m_origin) * m_scale) + m_origin; }

    int deviceLength(int logical) const { return qRound(qreal(logical) * m_scale); }

    int logicalPosition(int device) const { return qRound(qreal(device - m_origin) * (qreal(1) / m_scale)) + m_origin; }

    int logicalLength(int device) const { return qRound(qreal(device) * (qreal(1) / m_scale)); }

    bool onStep(int device) const { return device >= m_base && (device - m_base) % m_increment == 0; }

    int given(int device) const
    {
        const int over = std::max(device, m_base) - m_base;
        return m_base + (over + m_increment - 1) / m_increment * m_increment;
    }

    // The largest logical length from a device start that ends inside, whose device length is on the desktop's
    // steps: flooring the limit to the steps is not enough, since the logical length it converts to can scale back to
    // a device length between two steps (462 logical pixels are 693 device pixels at 1.5). With no start given, also
    // one that some logical place puts inside.
    int room(std::optional<int> from = std::nullopt) const
    {
        const int limit = m_end - from.value_or(m_start);
        if (limit <= 0) {
            return 0;
        }
        int length = static_cast<int>(std::floor(qreal(limit) / m_scale + 1e-9));
        while (length > 0 && (deviceLength(length) > limit || !onStep(deviceLength(length)) ||
                              (!from && !placeInside(length, m_start)))) {
            --length;
        }
        return std::max(0, length);
    }

    // The largest logical length in [least, length] whose device length is on the steps, else the least above.
    int stepped(int length, int least) const
    {
        least = std::max(0, least);
        for (int candidate = std::max(length, least); candidate >= least; --candidate) {
            if (onStep(deviceLength(candidate))) {
                return candidate;
            }
        }
        // A logical pixel is at least one device pixel wide once the scale is 1 or more: a step is reached within
        // a few of them. Below that scale (never on a desktop) this gives up and keeps the length.
        for (int candidate = least + 1; candidate <= least + 4 * m_increment + 4; ++candidate) {
            if (onStep(deviceLength(candidate))) {
                return candidate;
            }
        }
        return std::max(length, least);
    }

    int fixed(int length) const
    {
        const int above = stepped(length, length);
        return above <= room() ? above : stepped(length, 0);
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
        const int last = m_end - given(deviceLength(length));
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
    int m_base;
};

Axis across(const ScreenPixels& pixels)
{
    return {pixels.scale,
            pixels.origin.x(),
            pixels.area.left() + pixels.frame.left(),
            pixels.area.right() + 1 - pixels.frame.right(),
            pixels.increment.width(),
            pixels.base.width()};
}

Axis down(const ScreenPixels& pixels)
{
    return {pixels.scale,
            pixels.origin.y(),
            pixels.area.top() + pixels.frame.top(),
            pixels.area.bottom() + 1 - pixels.frame.bottom(),
            pixels.increment.height(),
            pixels.base.height()};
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

bool ScreenPixels::isOnSteps(QSize device) const
{
    return across(*this).onStep(device.width()) && down(*this).onStep(device.height());
}

QSize ScreenPixels::onSteps(QSize logical, QSize least) const
{
    return {across(*this).stepped(logical.width(), least.width()),
            down(*this).stepped(logical.height(), least.height())};
}

QSize ScreenPixels::fixedOnSteps(QSize logical) const
{
    return {across(*this).fixed(logical.width()), down(*this).fixed(logical.height())};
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
