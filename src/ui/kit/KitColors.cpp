#include "KitColors.h"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace tavlen::ui {

bool isDarkAppearance(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

QColor kitColor(KitColor color, const QPalette& palette)
{
    const bool dark = isDarkAppearance(palette);
    switch (color) {
    case KitColor::red:
        return dark ? QColor(0xff, 0x5f, 0x57) : QColor(0xd9, 0x30, 0x25);
    case KitColor::orange:
        return dark ? QColor(0xff, 0xa0, 0x2e) : QColor(0xe8, 0x7b, 0x00);
    case KitColor::green:
        return dark ? QColor(0x3c, 0xd0, 0x6a) : QColor(0x1e, 0x9e, 0x48);
    }
    return {};
}

QColor accentColor(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::Highlight);
}

QColor primaryColor(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::WindowText);
}

QColor secondaryColor(const QPalette& palette)
{
    return withOpacity(primaryColor(palette), 0.55);
}

QColor disabledTextColor(const QPalette& palette)
{
    return withOpacity(primaryColor(palette), 0.3);
}

QColor onAccentColor(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::HighlightedText);
}

QColor linkColor(const QPalette& palette)
{
    constexpr double readable = 4.5;
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor link = palette.color(QPalette::Active, QPalette::Link);
    if (contrastRatio(link, window) >= readable) {
        return link;
    }
    // The accent's hue, made lighter on a dark window and darker on a light one; twenty steps of 5 % reach white
    // or black, which read on any window of their side.
    const bool dark = isDarkAppearance(palette);
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    accentColor(palette).getHslF(&hue, &saturation, &lightness);
    QColor shown = accentColor(palette);
    for (int step = 0; step < 20 && contrastRatio(shown, window) < readable; ++step) {
        lightness = std::clamp(lightness + (dark ? 0.05F : -0.05F), 0.0F, 1.0F);
        shown = QColor::fromHslF(hue, saturation, lightness);
    }
    return shown;
}

double contrastRatio(const QColor& first, const QColor& second)
{
    const auto luminance = [](const QColor& color) {
        const auto channel = [](float value) {
            return value <= 0.04045F ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    };
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor focusRingColor(const QPalette& palette)
{
    return withOpacity(accentColor(palette), 0.6);
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

} // namespace tavlen::ui
