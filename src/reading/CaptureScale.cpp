#include "CaptureScale.h"

#include <algorithm>
#include <cmath>

namespace tavlen {
namespace {

// A grid step is sought up to this many CSS px, and counts where it gives whole pixels within this.
constexpr int largestGridStep = 64;
constexpr double gridTolerance = 1e-6;
// A page coordinate falls on a pixel's edge within this part of a pixel. Computed edges land within a rounding error
// of it; Chrome places a clip on whole CSS px of the grid exactly.
constexpr double edgeTolerance = 0.05;
// Products of coordinates and factors that are whole but for a rounding error round as whole.
constexpr double roundingError = 1e-6;

double snapped(double value)
{
    const double whole = std::round(value);
    return std::abs(value - whole) <= roundingError ? whole : value;
}

double within(double value, std::uint32_t limit)
{
    return std::isfinite(value) ? std::clamp(value, 0.0, static_cast<double>(limit)) : 0.0;
}

} // namespace

CaptureScale::CaptureScale(double factor)
    : m_factor(std::isfinite(factor) && factor > 0 ? factor : 1)
{
    for (int step = 1; step <= largestGridStep; ++step) {
        const double pixels = step * m_factor;
        if (std::abs(pixels - std::round(pixels)) <= gridTolerance * step) {
            m_gridStep = step;
            break;
        }
    }
}

CaptureScale CaptureScale::of(double imageWidth, double cssWidth)
{
    return CaptureScale(cssWidth > 0 ? imageWidth / cssWidth : 1);
}

std::optional<std::int64_t> CaptureScale::pixelAt(double css) const
{
    const double pixel = toImage(css);
    if (!std::isfinite(pixel) || std::abs(pixel) > 1e15) {
        return std::nullopt;
    }
    const double whole = std::round(pixel);
    if (std::abs(pixel - whole) > edgeTolerance) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(whole);
}

std::optional<PngRegion> CaptureScale::pixelsInside(const BrowserRect& css,
                                                    std::uint32_t imageWidth,
                                                    std::uint32_t imageHeight,
                                                    double minimumWidth,
                                                    double minimumHeight) const
{
    const double left = within(std::ceil(snapped(toImage(css.x))), imageWidth);
    const double top = within(std::ceil(snapped(toImage(css.y))), imageHeight);
    const double right = within(std::floor(snapped(toImage(css.x + css.width))), imageWidth);
    const double bottom = within(std::floor(snapped(toImage(css.y + css.height))), imageHeight);
    if (!(right - left >= std::max(minimumWidth, 1.0)) || !(bottom - top >= std::max(minimumHeight, 1.0))) {
        return std::nullopt;
    }
    return PngRegion{static_cast<std::uint32_t>(left),
                     static_cast<std::uint32_t>(top),
                     static_cast<std::uint32_t>(right - left),
                     static_cast<std::uint32_t>(bottom - top)};
}

std::optional<PngRegion>
CaptureScale::pixelsCovering(const BrowserRect& css, std::uint32_t imageWidth, std::uint32_t imageHeight) const
{
    const double left = within(std::floor(snapped(toImage(css.x))), imageWidth);
    const double top = within(std::floor(snapped(toImage(css.y))), imageHeight);
    const double right = within(std::ceil(snapped(toImage(css.x + css.width))), imageWidth);
    const double bottom = within(std::ceil(snapped(toImage(css.y + css.height))), imageHeight);
    if (!(right > left) || !(bottom > top)) {
        return std::nullopt;
    }
    return PngRegion{static_cast<std::uint32_t>(left),
                     static_cast<std::uint32_t>(top),
                     static_cast<std::uint32_t>(right - left),
                     static_cast<std::uint32_t>(bottom - top)};
}

BrowserRect CaptureScale::onGrid(const PngRegion& pixels, std::uint32_t imageWidth, std::uint32_t imageHeight) const
{
    const double step = m_gridStep;
    // The page the image shows whole on the grid: its last grid line at or before the image's edge.
    const double pageRight = std::floor(snapped(imageWidth / m_factor / step)) * step;
    const double pageBottom = std::floor(snapped(imageHeight / m_factor / step)) * step;
    const auto down = [&](double pixel) { return std::floor(snapped(pixel / m_factor / step)) * step; };
    const auto up = [&](double pixel) { return std::ceil(snapped(pixel / m_factor / step)) * step; };
    const double left = std::min(down(pixels.x), std::max(pageRight - step, 0.0));
    const double top = std::min(down(pixels.y), std::max(pageBottom - step, 0.0));
    const double right = std::max(std::min(up(static_cast<double>(pixels.x) + pixels.width), pageRight), left + step);
    const double bottom = std::max(std::min(up(static_cast<double>(pixels.y) + pixels.height), pageBottom), top + step);
    return {left, top, right - left, bottom - top};
}

} // namespace tavlen
