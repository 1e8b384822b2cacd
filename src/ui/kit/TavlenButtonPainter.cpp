/*
 * Measures and paints a styled button without keeping any state between calls. Sizing and painting
 * share the same font, symbol side and label width helpers, so a button given the size it asked
 * for shows its whole title; a change to one side has to hold for the other. Painting goes from
 * back to front: fill, tint, border, focus ring, then symbol and title.
 */
#include "TavlenButtonPainter.h"

#include "Icons.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavlen::ui {

namespace {

QFont labelFont(const QFont& base, const TavlenButtonMetrics& metrics)
{
    QFont font = base;
    // The style sets the size and weight, so a larger base font does not enlarge the button; its
    // family and other traits carry over.
    font.setPixelSize(metrics.fontPixelSize);
    font.setWeight(QFont::Medium);
    return font;
}

int symbolSide(const TavlenButtonMetrics& metrics)
{
    return metrics.fontPixelSize + 2;
}

int labelWidth(const TavlenButtonMetrics& metrics, const TavlenButtonLabel& label, const QFontMetricsF& fontMetrics)
{
    // Rounded up, so a title 40.3 wide asks for 41 pixels rather than losing its last fraction.
    const int textWidth =
        label.title.isEmpty() ? 0 : static_cast<int>(std::ceil(fontMetrics.horizontalAdvance(label.title)));
    if (!label.hasSymbol()) {
        return textWidth;
    }
    // The spacing counts only between a symbol and a title; a symbol alone takes just its side.
    return symbolSide(metrics) + (textWidth > 0 ? TavlenButtonMetrics::iconTitleSpacing + textWidth : 0);
}

// A stroke of the given width lying just inside the capsule's edge.
void strokeCapsule(QPainter& painter, const QRectF& frame, double width, const QColor& color)
{
    // A pen paints half its width to each side of the path, so the path moves in by that half. In
    // a frame 28 high, a stroke of 2 follows a path 26 high and covers the outer 2 pixels.
    const QRectF inner = frame.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    const double radius = inner.height() / 2;
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, radius, radius);
}

} // namespace

QSize tavlenButtonSize(TavlenButtonStyle style, const TavlenButtonLabel& label, const QFont& baseFont)
{
    const TavlenButtonMetrics metrics = tavlenButtonMetrics(style);
    // Icon buttons ignore the label's width, so a title would not widen them.
    if (metrics.square) {
        return {metrics.height, metrics.height};
    }
    const QFontMetricsF fontMetrics(labelFont(baseFont, metrics));
    // A regular button with only a title 40 wide has 10 of padding on each side and comes to 60 by
    // 28.
    return {labelWidth(metrics, label, fontMetrics) + 2 * metrics.horizontalPadding, metrics.height};
}

QRect paintTavlenButton(QPainter& painter,
                        const QRect& frame,
                        TavlenButtonStyle style,
                        const TavlenButtonAppearance& look,
                        const TavlenButtonLabel& label,
                        const QFont& baseFont)
{
    const TavlenButtonMetrics metrics = tavlenButtonMetrics(style);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = frame;
    const double radius = capsule.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.fill);
    painter.drawRoundedRect(capsule, radius, radius);
    if (look.tint) {
        painter.setBrush(*look.tint);
        painter.drawRoundedRect(capsule, radius, radius);
    }
    if (look.border) {
        strokeCapsule(painter, capsule, 1, *look.border);
    }
    if (look.focusRing) {
        // On the accent fill the ring lies inside a rim of the accent, so the button keeps its edge on the window.
        const double inset = look.prominent ? 2 : 0;
        strokeCapsule(painter, capsule.adjusted(inset, inset, -inset, -inset), 2, *look.focusRing);
    }

    const QFont font = labelFont(baseFont, metrics);
    const QFontMetricsF fontMetrics(font);
    const int available = frame.width() - 2 * metrics.horizontalPadding;
    // Centres the label in the padded room: a frame 100 wide with padding 10 leaves 80, so a label
    // of 60 starts 20 from the left. A label too wide for the room gives a negative rest, and the
    // max holds its start at the padding.
    int x = frame.left() + metrics.horizontalPadding +
            std::max(0, (available - labelWidth(metrics, label, fontMetrics)) / 2);
    const int side = label.hasSymbol() ? symbolSide(metrics) : 0;
    const int symbolRoom = label.hasSymbol() ? side + TavlenButtonMetrics::iconTitleSpacing : 0;
    const auto drawSymbol = [&](int left) {
        const QRect place(left, frame.top() + (frame.height() - side) / 2, side, side);
        // A reserved place is left unpainted but still returned, which is how the caller learns
        // where to put its spinner.
        if (!label.symbolName.isEmpty() && !label.reservesSymbol) {
            const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
            painter.drawPixmap(place.topLeft(), kitIconPixmap(label.symbolName, look.foreground, place.size(), ratio));
        }
        return place;
    };
    QRect symbolRect;
    // Trailing symbols are drawn in the title's branch below, so without a title the symbol has to
    // take the leading path.
    const bool trails = label.symbolTrails && !label.title.isEmpty();
    if (label.hasSymbol() && !trails) {
        symbolRect = drawSymbol(x);
        x += symbolRoom;
    }
    if (!label.title.isEmpty()) {
        // Elided only when the button was made narrower than its label asks for; a trailing symbol keeps its room.
        const int textWidth =
            std::max(0, frame.right() + 1 - metrics.horizontalPadding - x - (trails ? symbolRoom : 0));
        // Allows one pixel of rounding before eliding. A title that fits also gets a rectangle two
        // pixels wider, so its last glyph isn't clipped; being left aligned, it does not move.
        const bool fits = fontMetrics.horizontalAdvance(label.title) <= textWidth + 1;
        painter.setFont(font);
        painter.setPen(look.foreground);
        painter.drawText(QRect(x, frame.top(), textWidth + (fits ? 2 : 0), frame.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fits ? label.title : fontMetrics.elidedText(label.title, Qt::ElideRight, textWidth));
        if (trails) {
            // The symbol follows the text as shown, not the frame's edge; an elided title counts
            // as the full text room.
            const int shown = static_cast<int>(
                std::ceil(std::min<double>(fontMetrics.horizontalAdvance(label.title), double(textWidth))));
            symbolRect = drawSymbol(x + shown + TavlenButtonMetrics::iconTitleSpacing);
        }
    }
    painter.restore();
    return symbolRect;
}

} // namespace tavlen::ui
