/*
 * Does the arithmetic behind fitting, zooming and scrolling a magnified image, without keeping any
 * state: callers pass in the current magnification and offsets and store what comes back. Fit
 * results pass through the magnification limits, and both functions that compute new scroll
 * offsets end in the same clamp against the image's overhang. The focus rectangle is in image
 * pixels and can be handed to the revealing function, which scales it.
 */
#include "ScreenshotZoom.h"

#include "StepsScreenshot.h"

#include <algorithm>
#include <cmath>

namespace tavlen::ui {
namespace {

constexpr double fitTolerance = 0.0001;
constexpr double refitWidthChange = 0.5;
constexpr double focusMargin = 20;
constexpr double subPointOverhang = 0.5;

// The scroll offset of one axis kept in its range.
double clampScroll(double value, double viewportExtent, double imageExtent, double magnification)
{
    // The upper bound is never below zero, which std::clamp needs: an image smaller than the
    // viewport gives the range 0 to 0.
    return std::clamp(value, 0.0, maximumScroll(viewportExtent, imageExtent, magnification));
}

// One axis of scrollRevealing, in viewport points.
double revealOnAxis(double scroll, double viewportExtent, double start, double end)
{
    // A span too long for the viewport aligns its start even when part of it already shows. With a
    // viewport of 100 at scroll 50, a span from 140 to 170 passes the far edge at 150, so the
    // scroll becomes 70.
    if (end - start > viewportExtent || start < scroll) {
        return start;
    }
    if (end > scroll + viewportExtent) {
        return end - viewportExtent;
    }
    return scroll;
}

} // namespace

double clampMagnification(double magnification)
{
    return std::clamp(magnification, minimumMagnification, maximumMagnification);
}

double imagePixelsForPoints(double points, double magnification)
{
    // The lower bound also keeps a magnification of 0 from dividing by zero: 2 points then give
    // 400 pixels.
    return points / std::max(magnification, minimumMagnification);
}

std::optional<double> fitWidthMagnification(double viewportWidth, double imageWidth)
{
    // Written as a negated comparison so that NaN is turned away too.
    if (!(viewportWidth > 0) || !(imageWidth > 0)) {
        return std::nullopt;
    }
    return clampMagnification(viewportWidth / imageWidth);
}

double fittingWidth(QSizeF wholeViewport, QSizeF image, double verticalBarExtent)
{
    // For a 1000 by 800 view, a 15 point bar and a 2000 by 1800 image, the whole width gives 0.5
    // and a height of 900; that exceeds 800, so the result is 985.
    const std::optional<double> whole = fitWidthMagnification(wholeViewport.width(), image.width());
    if (!whole || image.height() * *whole <= wholeViewport.height()) {
        return wholeViewport.width();
    }
    return std::max(0.0, wholeViewport.width() - verticalBarExtent);
}

bool fitChangesMagnification(double current, double target)
{
    return std::abs(current - target) > fitTolerance;
}

bool layoutRefits(bool fitsWidth, double viewportWidth, double previousWidth)
{
    return fitsWidth && std::abs(viewportWidth - previousWidth) > refitWidthChange;
}

ZoomOutcome zoomOutcome(StepsZoomRequest::Action action, double current, double viewportWidth, double imageWidth)
{
    switch (action) {
    case StepsZoomRequest::Action::fit: {
        std::optional<double> target = fitWidthMagnification(viewportWidth, imageWidth);
        bool moves = target && fitChangesMagnification(current, *target);
        // Fit mode is switched on even when the magnification stays, so later layout passes can
        // refit.
        return {moves ? *target : current, true};
    }
    case StepsZoomRequest::Action::actual:
        return {1.0, false};
    case StepsZoomRequest::Action::zoomIn:
        return {std::min(current * zoomStepFactor, maximumMagnification), false};
    case StepsZoomRequest::Action::zoomOut:
        return {std::max(current / zoomStepFactor, minimumMagnification), false};
    }
    return {current, false};
}

QPointF imageOriginInViewport(QSizeF viewport, QSizeF image, double magnification, QPointF scroll)
{
    double scaledWidth = image.width() * magnification;
    // While the image is centred the horizontal scroll is ignored: 400 pixels at 0.5 in a viewport
    // of 300 start at x = 50.
    double x = scaledWidth < viewport.width() ? (viewport.width() - scaledWidth) / 2 : -scroll.x();
    return {x, -scroll.y()};
}

double maximumScroll(double viewportExtent, double imageExtent, double magnification)
{
    return std::max(0.0, imageExtent * magnification - viewportExtent);
}

int scrollRange(double viewportExtent, double imageExtent, double magnification)
{
    const double overhang = maximumScroll(viewportExtent, imageExtent, magnification);
    // An overhang of 0.4 gives 0, 0.5 gives 1 and 12.2 gives 13.
    return overhang < subPointOverhang ? 0 : int(std::ceil(overhang));
}

QPointF scrollKeepingAnchor(
    QSizeF viewport, QSizeF image, double oldMagnification, double newMagnification, QPointF oldScroll, QPointF anchor)
{
    // Starting from the image's real origin counts the centring margin as well as the scroll. On
    // one axis, going from 1 to 2 at scroll 50 with the anchor at 20, the origin is -50, the image
    // point 70 and the wanted scroll 140 - 20 = 120. The old magnification must not be zero.
    QPointF origin = imageOriginInViewport(viewport, image, oldMagnification, oldScroll);
    QPointF imagePoint = (anchor - origin) / oldMagnification;
    QPointF wanted = imagePoint * newMagnification - anchor;
    return {clampScroll(wanted.x(), viewport.width(), image.width(), newMagnification),
            clampScroll(wanted.y(), viewport.height(), image.height(), newMagnification)};
}

QPointF scrollRevealing(QSizeF viewport, QSizeF image, double magnification, QPointF scroll, const BrowserRect& rect)
{
    double x =
        revealOnAxis(scroll.x(), viewport.width(), rect.x * magnification, (rect.x + rect.width) * magnification);
    double y =
        revealOnAxis(scroll.y(), viewport.height(), rect.y * magnification, (rect.y + rect.height) * magnification);
    // Clamped last, because a rectangle reaching past the image's edge asks for an offset outside
    // the range.
    return {clampScroll(x, viewport.width(), image.width(), magnification),
            clampScroll(y, viewport.height(), image.height(), magnification)};
}

std::optional<BrowserRect>
focusRectangle(const std::vector<StepsRegionOverlay>& regions, const std::optional<Uuid>& selectedID, QSizeF image)
{
    if (!selectedID) {
        return std::nullopt;
    }
    auto region = std::find_if(
        regions.begin(), regions.end(), [&](const StepsRegionOverlay& overlay) { return overlay.id == *selectedID; });
    if (region == regions.end()) {
        return std::nullopt;
    }
    std::optional<BrowserRect> clamped = clampRegionToImage(region->rect, image.width(), image.height());
    if (!clamped) {
        return std::nullopt;
    }
    // The margin is added after clamping, so the result may leave the image: a region at x = 5
    // starts at -15.
    return BrowserRect{clamped->x - focusMargin,
                       clamped->y - focusMargin,
                       clamped->width + 2 * focusMargin,
                       clamped->height + 2 * focusMargin};
}

bool wheelHandsOff(double deltaY, double visibleTop, double visibleBottom, double imageHeight)
{
    // An image shown whole meets both edge conditions, so vertical turns either way are handed
    // off.
    return (deltaY > 0 && visibleTop <= 0) || (deltaY < 0 && imageHeight <= visibleBottom);
}

} // namespace tavlen::ui
