#pragma once

#include <string>

class QPalette;

namespace tavlen::test {

enum class WidgetTestAppearance
{
    light,
    dark
};

// "light" or "dark", to name a test of each.
std::string appearanceName(WidgetTestAppearance appearance);

// The locale (en_US) and zone (America/New_York) every widget test sees, through the environment, ICU and
// QLocale. Called before the QApplication exists.
void pinWidgetTestLocaleAndZone();

// The fixed palettes of widget tests and screenshots: a light and a dark desktop scheme, every role set, with a blue
// accent.
QPalette widgetTestPalette(WidgetTestAppearance appearance);

// Fusion style under the application's kit style, the palette of the appearance and the default font, applied to the
// running QApplication.
void applyWidgetTestLook(WidgetTestAppearance appearance);

// applyWidgetTestLook, and the palette change Qt posts delivered, so widgets show the appearance on return.
void switchWidgetTestAppearance(WidgetTestAppearance appearance);

} // namespace tavlen::test
