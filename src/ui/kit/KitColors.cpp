#include "KitColors.h"

#include <QPalette>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace tavlen::ui {

namespace {

// A little above 4.5:1, so the rounded channels of what is drawn still reach it.
constexpr double readableText = 4.6;
// Secondary text is mostly small (captions of 10 pixels), whose thinnest strokes never show their colour whole.
constexpr double readableSecondary = 4.75;

QColor windowColor(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::Window);
}

QColor cardColor(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::Base);
}

bool reaches(const QColor& color, std::initializer_list<QColor> backgrounds, double ratio)
{
    return std::all_of(backgrounds.begin(), backgrounds.end(), [&](const QColor& background) {
        return contrastRatio(color, background) >= ratio;
    });
}

// The colour's hue made lighter on a dark appearance and darker on a light one until it stands out from every
// background by the ratio; twenty steps of 5 % lightness reach white or black, which read on any background of
// their side.
QColor withContrast(const QColor& color, std::initializer_list<QColor> backgrounds, double ratio, bool dark)
{
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    color.getHslF(&hue, &saturation, &lightness);
    QColor shown = color;
    for (int step = 0; step < 20 && !reaches(shown, backgrounds, ratio); ++step) {
        lightness = std::clamp(lightness + (dark ? 0.05F : -0.05F), 0.0F, 1.0F);
        shown = QColor::fromHslF(hue, saturation, lightness);
    }
    return shown;
}

QColor mixed(const QColor& from, const QColor& to, double amount)
{
    const auto channel = [amount](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * amount)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}

// Each of the roles in every colour group set by the rule over that group's colours.
template <typename Rule> void setInEveryGroup(QPalette& palette, QPalette::ColorRole role, Rule rule)
{
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, role, rule(group));
    }
}

} // namespace

bool isDarkAppearance(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

QColor kitColor(KitColor color, const QPalette& palette)
{
    const bool dark = isDarkAppearance(palette);
    switch (color) {
    case KitColor::red:
        return dark ? QColor(0xff, 0x5f, 0x57) : QColor(0xc0, 0x27, 0x1e);
    case KitColor::orange:
        return dark ? QColor(0xff, 0xa0, 0x2e) : QColor(0xa8, 0x54, 0x00);
    case KitColor::green:
        return dark ? QColor(0x3c, 0xd0, 0x6a) : QColor(0x18, 0x7a, 0x3a);
    }
    return {};
}

QColor textColorOn(const QColor& fill)
{
    const QColor white(Qt::white);
    const QColor nearBlack(0x1e, 0x1e, 0x20);
    return contrastRatio(white, fill) >= contrastRatio(nearBlack, fill) ? white : nearBlack;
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
    // As faint as a caption looks (55 % of the way from the window to the text), brought back towards the text only
    // as far as it must be to read on the window and the cards: a fixed fade fell short on tints and the selection.
    const QColor text = composited(primaryColor(palette), windowColor(palette));
    const QColor window = windowColor(palette);
    for (double fade = 0.45; fade > 0; fade -= 0.025) {
        const QColor faded = mixed(text, window, fade);
        if (reaches(faded, {window, cardColor(palette)}, readableSecondary)) {
            return faded;
        }
    }
    return text;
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
    const QColor link = palette.color(QPalette::Active, QPalette::Link);
    if (contrastRatio(link, windowColor(palette)) >= readable) {
        return link;
    }
    return withContrast(accentColor(palette), {windowColor(palette)}, readable, isDarkAppearance(palette));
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
    // A little above 3:1, so the ring's smoothed curves still reach it.
    constexpr double visible = 3.2;
    return withContrast(
        accentColor(palette), {windowColor(palette), cardColor(palette)}, visible, isDarkAppearance(palette));
}

QColor boundaryColor(const QPalette& palette)
{
    constexpr double visible = 3.2;
    const QColor window = windowColor(palette);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    QColor edge = text;
    for (int step = 6; step <= 20; ++step) {
        edge = mixed(window, text, step * 0.05);
        if (reaches(edge, {window, cardColor(palette)}, visible)) {
            break;
        }
    }
    return edge;
}

QColor separatorColor(const QPalette& palette)
{
    return withOpacity(primaryColor(palette), 0.2);
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QColor composited(const QColor& over, const QColor& under)
{
    const double alpha = over.alphaF();
    return mixed(under, QColor(over.red(), over.green(), over.blue()), alpha);
}

QColor readableOn(const QColor& color, std::initializer_list<QColor> backgrounds, double ratio)
{
    if (backgrounds.size() == 0) {
        return color;
    }
    // Towards whichever end reads better on the first background: white on a dark one, black on a light one.
    const QColor first = *backgrounds.begin();
    const bool lighten = contrastRatio(Qt::white, first) > contrastRatio(Qt::black, first);
    return withContrast(color, backgrounds, ratio, lighten);
}

QColor readableKitColor(KitColor color, const QPalette& palette)
{
    return readableOn(kitColor(color, palette), {windowColor(palette), cardColor(palette)}, readableText);
}

QPalette tintedPalette(QPalette palette, const QColor& tint)
{
    if (!tint.isValid() || tint.alpha() == 0) {
        return palette;
    }
    const QPalette under = palette;
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base}) {
        setInEveryGroup(
            palette, role, [&](QPalette::ColorGroup group) { return composited(tint, under.color(group, role)); });
    }
    return palette;
}

QPalette selectionPalette(QPalette palette)
{
    const QPalette under = palette;
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        setInEveryGroup(
            palette, role, [&](QPalette::ColorGroup group) { return under.color(group, QPalette::HighlightedText); });
    }
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base}) {
        setInEveryGroup(
            palette, role, [&](QPalette::ColorGroup group) { return under.color(group, QPalette::Highlight); });
    }
    return palette;
}

} // namespace tavlen::ui
