/*
 * Fixes what would otherwise vary between machines in widget tests: locale, time zone, style,
 * palette and font. The locale and zone are process-wide and are pinned before the QApplication
 * exists, while the look needs a running one. Switching the appearance applies the whole look
 * again and then delivers posted events, so the widgets have heard of the change when the call
 * returns.
 */
#include "WidgetTestEnvironment.h"

#include "KitStyle.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QPalette>
#include <QStyleFactory>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace tavlen::test {

namespace {

// Used for both TZ and ICU, so the C library and ICU cannot come to differ in their zone.
constexpr const char* pinnedZone = "America/New_York";

} // namespace

std::string appearanceName(WidgetTestAppearance appearance)
{
    return appearance == WidgetTestAppearance::light ? "light" : "dark";
}

// The environment, the C library, ICU and QLocale each hold a default of their own, so each is
// set. The variables come first, overwriting what the machine had, because tzset reads TZ as it
// stands when called.
void pinWidgetTestLocaleAndZone()
{
    ::setenv("LANG", "en_US.UTF-8", 1);
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    ::setenv("TZ", pinnedZone, 1);
    ::tzset();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    // ICU takes ownership of the zone that createTimeZone allocates, so nothing is deleted here.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(pinnedZone)));
    // Reaches QLocale objects default-constructed from here on; those made earlier keep their
    // locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

QPalette widgetTestPalette(WidgetTestAppearance appearance)
{
    // Every role a desktop's colour scheme sets, so a view reading Mid, Dark, Light, Button or Link shows what it
    // would on a desktop of that appearance rather than a role left at Fusion's light value. Roles not listed for
    // the inactive group take the active one's colour, as on the desktops Tavlen runs on.
    struct Role
    {
        QPalette::ColorRole role;
        QColor active;
        QColor disabled;
    };

    const bool dark = appearance == WidgetTestAppearance::dark;
    // Both lists name the same twenty roles. A role added to one alone would keep the default
    // palette's colour in the other appearance.
    const std::vector<Role> roles = dark ? std::vector<Role>{
        {QPalette::Window, QColor(0x2b, 0x2b, 0x2d), QColor(0x2b, 0x2b, 0x2d)},
        {QPalette::WindowText, QColor(0xec, 0xec, 0xec), QColor(0x6e, 0x6e, 0x73)},
        {QPalette::Base, QColor(0x1e, 0x1e, 0x20), QColor(0x26, 0x26, 0x28)},
        {QPalette::AlternateBase, QColor(0x26, 0x26, 0x28), QColor(0x26, 0x26, 0x28)},
        {QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3c), QColor(0x3a, 0x3a, 0x3c)},
        {QPalette::ToolTipText, QColor(0xec, 0xec, 0xec), QColor(0x6e, 0x6e, 0x73)},
        {QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93), QColor(0x5c, 0x5c, 0x60)},
        {QPalette::Text, QColor(0xec, 0xec, 0xec), QColor(0x6e, 0x6e, 0x73)},
        {QPalette::Button, QColor(0x3a, 0x3a, 0x3c), QColor(0x33, 0x33, 0x35)},
        {QPalette::ButtonText, QColor(0xec, 0xec, 0xec), QColor(0x6e, 0x6e, 0x73)},
        {QPalette::BrightText, QColor(0xff, 0xff, 0xff), QColor(0xff, 0xff, 0xff)},
        {QPalette::Light, QColor(0x58, 0x58, 0x5b), QColor(0x48, 0x48, 0x4b)},
        {QPalette::Midlight, QColor(0x48, 0x48, 0x4b), QColor(0x3e, 0x3e, 0x41)},
        {QPalette::Mid, QColor(0x26, 0x26, 0x28), QColor(0x26, 0x26, 0x28)},
        {QPalette::Dark, QColor(0x1a, 0x1a, 0x1b), QColor(0x1a, 0x1a, 0x1b)},
        {QPalette::Shadow, QColor(0x0e, 0x0e, 0x0f), QColor(0x0e, 0x0e, 0x0f)},
        // A lighter accent than the light scheme's, with dark text on it: white text cannot read (4.5:1) on an
        // accent that stands out (3:1) from a dark window, and a chosen toggle must do both.
        {QPalette::Highlight, QColor(0x4a, 0x94, 0xf5), QColor(0x4a, 0x4a, 0x4d)},
        {QPalette::HighlightedText, QColor(0x11, 0x11, 0x13), QColor(0xa0, 0xa0, 0xa0)},
        {QPalette::Link, QColor(0x4a, 0x94, 0xf5), QColor(0x4a, 0x6a, 0x90)},
        {QPalette::LinkVisited, QColor(0xb4, 0x8c, 0xf2), QColor(0x6e, 0x5c, 0x8a)},
    } : std::vector<Role>{
        {QPalette::Window, QColor(0xef, 0xef, 0xef), QColor(0xef, 0xef, 0xef)},
        {QPalette::WindowText, QColor(0x00, 0x00, 0x00), QColor(0xbe, 0xbe, 0xbe)},
        {QPalette::Base, QColor(0xff, 0xff, 0xff), QColor(0xef, 0xef, 0xef)},
        {QPalette::AlternateBase, QColor(0xf7, 0xf7, 0xf7), QColor(0xf7, 0xf7, 0xf7)},
        {QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc), QColor(0xff, 0xff, 0xdc)},
        {QPalette::ToolTipText, QColor(0x00, 0x00, 0x00), QColor(0xbe, 0xbe, 0xbe)},
        {QPalette::PlaceholderText, QColor(0x6e, 0x6e, 0x73), QColor(0xbe, 0xbe, 0xbe)},
        {QPalette::Text, QColor(0x00, 0x00, 0x00), QColor(0xbe, 0xbe, 0xbe)},
        {QPalette::Button, QColor(0xef, 0xef, 0xef), QColor(0xef, 0xef, 0xef)},
        {QPalette::ButtonText, QColor(0x00, 0x00, 0x00), QColor(0xbe, 0xbe, 0xbe)},
        {QPalette::BrightText, QColor(0xff, 0xff, 0xff), QColor(0xff, 0xff, 0xff)},
        {QPalette::Light, QColor(0xff, 0xff, 0xff), QColor(0xff, 0xff, 0xff)},
        {QPalette::Midlight, QColor(0xca, 0xca, 0xca), QColor(0xca, 0xca, 0xca)},
        {QPalette::Mid, QColor(0xb8, 0xb8, 0xb8), QColor(0xb8, 0xb8, 0xb8)},
        {QPalette::Dark, QColor(0x9f, 0x9f, 0x9f), QColor(0xbe, 0xbe, 0xbe)},
        {QPalette::Shadow, QColor(0x76, 0x76, 0x76), QColor(0xb1, 0xb1, 0xb1)},
        {QPalette::Highlight, QColor(0x0a, 0x64, 0xd8), QColor(0x91, 0x91, 0x91)},
        {QPalette::HighlightedText, QColor(0xff, 0xff, 0xff), QColor(0xff, 0xff, 0xff)},
        {QPalette::Link, QColor(0x0a, 0x64, 0xd8), QColor(0x8c, 0xa8, 0xd0)},
        {QPalette::LinkVisited, QColor(0x7d, 0x3c, 0xb5), QColor(0xb4, 0x9c, 0xcc)},
    };
    QPalette palette;
    // Sets each group by itself, as a colour set for one group does not reach the others. The dark
    // Highlight, for example, is 4a94f5 in active and inactive windows and 4a4a4d where disabled.
    for (const Role& role : roles) {
        palette.setColor(QPalette::Active, role.role, role.active);
        palette.setColor(QPalette::Inactive, role.role, role.active);
        palette.setColor(QPalette::Disabled, role.role, role.disabled);
    }
    return palette;
}

// The style goes first, because changing the application's style can reset the palette; set
// earlier, the test's colours could be lost.
void applyWidgetTestLook(WidgetTestAppearance appearance)
{
    // QApplication takes ownership of the style and deletes the one it replaces, so a pointer kept
    // to the earlier style dangles after a second call.
    QApplication::setStyle(new ui::KitStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QApplication::setPalette(widgetTestPalette(appearance));
    // A named family and a fixed point size keep text widths, and so layouts, from following the
    // desktop's font setting.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
}

void switchWidgetTestAppearance(WidgetTestAppearance appearance)
{
    applyWidgetTestLook(appearance);
    // Without a receiver named, this works through events posted to any object of this thread, not
    // just palette changes, so work queued earlier may run here too.
    QCoreApplication::sendPostedEvents();
}

} // namespace tavlen::test
