#include "PopupPlacement.h"

#include <algorithm>
#include <cmath>

namespace tavlen::ui {

namespace {

constexpr int anchorGap = 4;

struct Span
{
    int start;
    int length;
};

// One axis of popupArea, relative to the screen's origin. Qt gave start and length each rounded from device pixels,
// so each may be up to half a logical pixel off; a window's device start and length are each rounded again.
Span innerSpan(Span logical, qreal ratio)
{
    // The device edges the logical ones may have come from, taken at their least room.
    const int deviceStart = static_cast<int>(std::floor(logical.start * ratio + ratio / 2));
    const int deviceEnd = static_cast<int>(std::ceil(logical.start * ratio - ratio / 2)) +
                          static_cast<int>(std::ceil(logical.length * ratio - ratio / 2));
    int start = logical.start;
    while (qRound(start * ratio) < deviceStart) {
        ++start;
    }
    // A window from s to e lands within round(s * ratio) + round((e - s) * ratio) <= e * ratio + 1 device pixels,
    // and that is at most deviceEnd while e * ratio < deviceEnd.
    const int end = static_cast<int>(std::ceil(deviceEnd / ratio)) - 1;
    return {start, std::max(0, end - start)};
}

} // namespace

QRect popupGeometry(const QRect& anchor, QSize size, const QRect& screen, PopupEdge preferred)
{
    const int belowTop = anchor.bottom() + 1 + anchorGap;
    const int aboveTop = anchor.top() - anchorGap - size.height();
    const bool fitsBelow = belowTop + size.height() <= screen.bottom() + 1;
    const bool fitsAbove = aboveTop >= screen.top();
    PopupEdge edge = preferred;
    if (preferred == PopupEdge::below && !fitsBelow && fitsAbove) {
        edge = PopupEdge::above;
    } else if (preferred == PopupEdge::above && !fitsAbove && fitsBelow) {
        edge = PopupEdge::below;
    }
    int top = edge == PopupEdge::below ? belowTop : aboveTop;
    top = std::clamp(top, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    int left = anchor.center().x() + 1 - size.width() / 2;
    left = std::clamp(left, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    return {QPoint(left, top), size};
}

QRect popupArea(const QRect& available, QPoint origin, qreal devicePixelRatio)
{
    // At a whole ratio every logical pixel is whole device pixels: nothing is rounded.
    if (devicePixelRatio <= 0 || std::floor(devicePixelRatio) == devicePixelRatio) {
        return available;
    }
    const QRect relative = available.translated(-origin);
    const Span across = innerSpan({relative.x(), relative.width()}, devicePixelRatio);
    const Span down = innerSpan({relative.y(), relative.height()}, devicePixelRatio);
    return QRect(across.start, down.start, across.length, down.length).translated(origin);
}

} // namespace tavlen::ui
