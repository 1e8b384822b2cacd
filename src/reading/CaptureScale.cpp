#include "CaptureScale.h"

#include <algorithm>
#include <cmath>

namespace tavlen {
namespace {

// A grid step counts where it gives whole pixels within this: a rounding error, no more, lest the grid's far lines
// drift off the pixels' edges.
constexpr double gridTolerance = 1e-6;
// A page coordinate falls on a pixel's edge within this part of a pixel. Computed edges land within a rounding error
// of it; Chrome places a clip on whole CSS px of the grid exactly.
constexpr double edgeTolerance = 0.05;
// Products of coordinates and factors that are whole but for a rounding error round as whole.
constexpr double roundingError = 1e-6;
// Page coordinates are taken as whole millionths of a CSS px where they lie within this part of themselves of one.
constexpr double finestCss = 1e6;
constexpr double relativeRoundingError = 1e-9;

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
        if (std::abs(pixels - std::round(pixels)) <= gridTolerance) {
            m_gridStep = step;
            break;
        }
    }
}

CaptureScale CaptureScale::of(double imageWidth, double cssWidth)
{
    return CaptureScale(cssWidth > 0 ? imageWidth / cssWidth : 1);
}

double CaptureScale::toPage(double pixels) const
{
    const double css = pixels / m_factor;
    const double fine = std::round(css * finestCss) / finestCss;
    return std::abs(fine - css) <= relativeRoundingError * std::max(1.0, std::abs(css)) ? fine : css;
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

BrowserRect CaptureScale::onGrid(const PngRegion& pixels, double pageWidth, double pageHeight) const
{
    if (!m_gridStep) {
        return {0, 0, pageWidth, pageHeight};
    }
    const double step = *m_gridStep;
    // The grid line at or before a pixel's edge (within the page), and the one at or after it, or the page's edge
    // where that comes first: the page's last pixels may lie partly off it.
    const auto down = [&](double pixel, double edge) {
        return std::floor(snapped(std::min(toPage(pixel), std::max(edge - 1, 0.0)) / step)) * step;
    };
    const auto up = [&](double pixel, double edge) {
        return std::min(std::ceil(snapped(toPage(pixel) / step)) * step, edge);
    };
    const double left = down(pixels.x, pageWidth);
    const double top = down(pixels.y, pageHeight);
    const double right =
        std::max(up(static_cast<double>(pixels.x) + pixels.width, pageWidth), std::min(left + step, pageWidth));
    const double bottom =
        std::max(up(static_cast<double>(pixels.y) + pixels.height, pageHeight), std::min(top + step, pageHeight));
    return {left, top, right - left, bottom - top};
}

} // namespace tavlen
