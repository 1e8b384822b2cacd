/*
 * Checks how a button's style and state become a look, and where the label lands once it is
 * painted. The first test feeds a table of styles and states through tavlenButtonAppearance and
 * compares the returned look field by field. The layout tests skip that function: they paint a
 * bare look into an image of the size tavlenButtonSize asks for and scan the pixels for the
 * label's ink. The last test blends two computed looks. No widget or window takes part, so state
 * such as hover or an inactive window is just a value passed in.
 */
#include "TavlenButtonStyle.h"

#include "TavlenButtonPainter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <optional>

namespace tavlen::ui {
namespace {

using Variant = TavlenButtonStyle::Variant;
using Size = TavlenButtonStyle::Size;

// The colours that are set all differ, so an expected value shows which one was picked: red only
// for a destructive title, cyan only for a focus ring. The two entries left as {} appear in no
// expected value.
const TavlenButtonColors colors{Qt::black, Qt::gray, Qt::white, Qt::blue, Qt::red, Qt::cyan, {}, {}, Qt::darkGray};

// Works on its own copy of the colour. QColor stores alpha as a 16-bit integer, so 0.11 becomes
// about 7209 of 65535, and the exact comparisons in the table hold only if the look was rounded to
// the same step.
QColor at(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

// Each row gives one variant and state with the whole look expected for it, so a change to one
// rule also shows up where it leaks into another state.
TEST(TavlenButtonStyleTest, appearanceFollowsTheState)
{
    struct Row
    {
        const char* name;
        Variant variant;
        TavlenButtonState state;
        // True in the table only for a primary button that is enabled and in an active window; in
        // the other primary rows it falls back to the standard look.
        bool prominent;
        QColor foreground;
        // Without prominence this is black at an opacity set by the state: 0.07 idle, 0.11
        // hovered, 0.18 pressed and 0.05 disabled, except that an idle or disabled icon has 0. A
        // prominent button keeps the opaque accent throughout.
        QColor fill;
        // The accent fill does not change with the state, so a prominent button shows hover and
        // press through this second colour: white at 0.10 or black at 0.16.
        std::optional<QColor> tint;
        // Set only under increased contrast, and for an icon only while its fill shows. It is the
        // foreground colour at 0.45, or at 0.2 when disabled.
        std::optional<QColor> border;
        std::optional<QColor> focusRing;
    };

    using C = Contrast;
    using R = ButtonRole;
    // An empty optional equals only another empty one, so a row with this value also checks that
    // no tint, border or ring is set.
    const std::optional<QColor> none;
    // State fields left out of a row keep their defaults, and those named must follow their
    // declaration order. Several rows set competing states to fix which one wins: disabled beats
    // hover, press and focus, and press beats hover, so pressed and hovered together give 0.18,
    // not 0.11.
    const Row rows[] = {
        {"idle icon has no fill", Variant::icon, {}, false, Qt::black, at(Qt::black, 0), none, none, none},
        {"hovered icon", Variant::icon, {.hovered = true}, false, Qt::black, at(Qt::black, 0.11), none, none, none},
        {"pressed icon",
         Variant::icon,
         {.pressed = true, .hovered = true},
         false,
         Qt::black,
         at(Qt::black, 0.18),
         none,
         none,
         none},
        {"idle standard", Variant::standard, {}, false, Qt::black, at(Qt::black, 0.07), none, none, none},
        {"disabled standard ignores hover, press and focus",
         Variant::standard,
         {.enabled = false, .pressed = true, .hovered = true, .focused = true},
         false,
         Qt::gray,
         at(Qt::black, 0.05),
         none,
         none,
         none},
        {"a busy button that cannot be used shows its progress as secondary text, not disabled text",
         Variant::standard,
         {.enabled = false, .busy = true},
         false,
         Qt::darkGray,
         at(Qt::black, 0.05),
         none,
         none,
         none},
        {"disabled icon has no fill",
         Variant::icon,
         {.enabled = false, .hovered = true},
         false,
         Qt::gray,
         at(Qt::black, 0),
         none,
         none,
         none},
        {"focused and hovered standard",
         Variant::standard,
         {.hovered = true, .focused = true},
         false,
         Qt::black,
         at(Qt::black, 0.11),
         none,
         none,
         Qt::cyan},
        {"focused and pressed standard",
         Variant::standard,
         {.pressed = true, .focused = true},
         false,
         Qt::black,
         at(Qt::black, 0.18),
         none,
         none,
         Qt::cyan},
        {"destructive standard in red",
         Variant::standard,
         {.role = R::destructive},
         false,
         Qt::red,
         at(Qt::black, 0.07),
         none,
         none,
         none},
        {"prominent primary on the accent", Variant::primary, {}, true, Qt::white, Qt::blue, none, none, none},
        {"prominent primary ignores destructive role",
         Variant::primary,
         {.role = R::destructive},
         true,
         Qt::white,
         Qt::blue,
         none,
         none,
         none},
        {"pressed primary darkens",
         Variant::primary,
         {.pressed = true, .hovered = true},
         true,
         Qt::white,
         Qt::blue,
         at(Qt::black, 0.16),
         none,
         none},
        {"hovered primary lightens",
         Variant::primary,
         {.hovered = true},
         true,
         Qt::white,
         Qt::blue,
         at(Qt::white, 0.10),
         none,
         none},
        {"primary in an inactive window looks standard",
         Variant::primary,
         {.windowActive = false},
         false,
         Qt::black,
         at(Qt::black, 0.07),
         none,
         none,
         none},
        {"inactive destructive primary in red",
         Variant::primary,
         {.windowActive = false, .role = R::destructive},
         false,
         Qt::red,
         at(Qt::black, 0.07),
         none,
         none,
         none},
        {"disabled primary looks disabled standard",
         Variant::primary,
         {.enabled = false},
         false,
         Qt::gray,
         at(Qt::black, 0.05),
         none,
         none,
         none},
        {"increased contrast borders a standard button",
         Variant::standard,
         {.contrast = C::increased},
         false,
         Qt::black,
         at(Qt::black, 0.07),
         none,
         at(Qt::black, 0.45),
         none},
        {"increased contrast keeps a faint border when disabled",
         Variant::primary,
         {.enabled = false, .contrast = C::increased},
         false,
         Qt::gray,
         at(Qt::black, 0.05),
         none,
         at(Qt::gray, 0.2),
         none},
        {"increased contrast borders an icon only while hovered",
         Variant::icon,
         {.hovered = true, .contrast = C::increased},
         false,
         Qt::black,
         at(Qt::black, 0.11),
         none,
         at(Qt::black, 0.45),
         none},
        {"idle icon has no border even with contrast",
         Variant::icon,
         {.contrast = C::increased},
         false,
         Qt::black,
         at(Qt::black, 0),
         none,
         none,
         none},
        {"disabled icon has no border",
         Variant::icon,
         {.enabled = false, .hovered = true, .contrast = C::increased},
         false,
         Qt::gray,
         at(Qt::black, 0),
         none,
         none,
         none},
        {"focused prominent primary rings in the label colour, not the accent it sits on",
         Variant::primary,
         {.focused = true},
         true,
         Qt::white,
         Qt::blue,
         none,
         none,
         Qt::white},
        {"prominent border in the label colour",
         Variant::primary,
         {.contrast = C::increased},
         true,
         Qt::white,
         Qt::blue,
         none,
         at(Qt::white, 0.45),
         none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TavlenButtonAppearance look = tavlenButtonAppearance({row.variant, Size::regular}, row.state, colors);
        // These are EXPECT checks, so one wrong field does not hide the others or stop the
        // remaining rows.
        EXPECT_EQ(look.prominent, row.prominent);
        EXPECT_EQ(look.foreground, row.foreground);
        EXPECT_EQ(look.fill, row.fill);
        EXPECT_EQ(look.tint, row.tint);
        EXPECT_EQ(look.border, row.border);
        EXPECT_EQ(look.focusRing, row.focusRing);
    }
}

// The columns and rows of the label's ink in a button painted at the size it asks for.
struct Painted
{
    QSize size;
    // Null when no pixel was dark enough. QRect edges are inclusive, so the right edge is the last
    // inked column itself.
    QRect ink;
};

// Paints only the label onto a clear image, then grows a rectangle around each pixel that is
// opaque enough to count as ink.
Painted paintAtItsSize(TavlenButtonStyle style, const TavlenButtonLabel& label)
{
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    const QSize size = tavlenButtonSize(style, label, font);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and leftovers would be counted as ink.
    image.fill(Qt::transparent);
    TavlenButtonAppearance look;
    look.foreground = Qt::black;
    // With a clear fill, alpha alone tells the label from its background.
    look.fill = Qt::transparent;
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&image);
        paintTavlenButton(painter, image.rect(), style, look, label, font);
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Leaves out faint antialiased edges: alpha 97 counts as ink, 96 does not.
            if (qAlpha(image.pixel(x, y)) > 96) {
                // Uniting with a null rectangle gives the other one, so the first pixel needs no
                // special case. Ink at (12, 9) and (15, 14) gives a rectangle 4 wide and 6 high.
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return {size, ink};
}

// The button is painted at the size computed from its own title, so the margins must come out the
// same for a short title and a long one.
TEST(TavlenButtonStyleTest, theLabelSitsOnOneLineTenPointsInFromEitherSide)
{
    const struct
    {
        const char* name;
        TavlenButtonStyle style;
        QString title;
        int height;
    } rows[] = {
        {"regular standard, short", {Variant::standard, Size::regular}, QStringLiteral("OK"), 28},
        {"regular standard, long",
         {Variant::standard, Size::regular},
         QStringLiteral("Retry storage now, then check again"),
         28},
        {"compact primary", {Variant::primary, Size::compact}, QStringLiteral("Create monitor"), 24},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Painted painted = paintAtItsSize(row.style, {row.title, {}});
        EXPECT_EQ(painted.size.height(), row.height);
        // Glyphs keep a pixel or two of their own bearing inside their advance.
        EXPECT_GE(painted.ink.left(), 10);
        EXPECT_LE(painted.ink.left(), 12);
        // The last column is width - 1. In a button 100 wide the ink must end between columns 86
        // and 89, which leaves at least ten clear columns after it.
        EXPECT_LE(painted.ink.right(), painted.size.width() - 1 - 10);
        EXPECT_GE(painted.ink.right(), painted.size.width() - 1 - 13);
        // At a height of 28 the ink may be at most 13 rows high, which leaves no room for a second
        // line.
        EXPECT_LT(painted.ink.height(), row.height / 2) << "one line, centred";
        // The tolerance covers the letters themselves: the ink of a title with descenders, as in
        // "Retry", is centred lower than that of "OK".
        EXPECT_NEAR(painted.ink.center().y(), painted.size.height() / 2.0, 2.5);
    }
    // The same title in both sizes, so only the size can change the width of the ink.
    const Painted regular = paintAtItsSize({Variant::standard, Size::regular}, {QStringLiteral("Retry"), {}});
    const Painted compact = paintAtItsSize({Variant::standard, Size::compact}, {QStringLiteral("Retry"), {}});
    EXPECT_LT(compact.ink.width(), regular.ink.width()) << "a compact button's label is smaller";
}

// With an empty title the ink is the symbol's alone, so its centre can be compared with the
// button's.
TEST(TavlenButtonStyleTest, anIconButtonIsASquareWithItsSymbolInTheMiddle)
{
    for (const Size size : {Size::regular, Size::compact}) {
        const Painted painted = paintAtItsSize({Variant::icon, size}, {QString(), QStringLiteral("trash")});
        const int side = size == Size::regular ? 28 : 24;
        EXPECT_EQ(painted.size, QSize(side, side));
        // QRect::center() rounds to whole pixels: ink in columns 6 to 21 of a button 28 wide has
        // its centre at 13, within 1.5 of 14.
        EXPECT_NEAR(painted.ink.center().x(), side / 2.0, 1.5);
        EXPECT_NEAR(painted.ink.center().y(), side / 2.0, 1.5);
    }
}

// An idle icon has a clear fill and a hovered one 0.11, so the fill's alpha alone shows how far
// the blend has gone.
TEST(TavlenButtonStyleTest, blendRunsFromOneLookToTheOther)
{
    const TavlenButtonAppearance idle = tavlenButtonAppearance({Variant::icon, Size::compact}, {}, colors);
    const TavlenButtonAppearance hovered =
        tavlenButtonAppearance({Variant::icon, Size::compact}, {.hovered = true}, colors);
    // The ends must match exactly, so that a finished blend leaves the very look computed for the
    // state.
    EXPECT_EQ(blendAppearance(idle, hovered, 0), idle);
    EXPECT_EQ(blendAppearance(idle, hovered, 1), hovered);
    // Halfway from 0 to 0.11 is 0.055.
    EXPECT_NEAR(blendAppearance(idle, hovered, 0.5).fill.alphaF(), 0.055, 0.01);
}

} // namespace
} // namespace tavlen::ui
