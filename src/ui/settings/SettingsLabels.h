#pragma once

#include "TextStyles.h"

#include <QString>

#include <optional>

class QGroupBox;
class QLabel;

namespace tavlen::ui {

// The label kinds the settings panes show: notes in the secondary colour (in the callout style unless another is
// given), failures in red, both wrapping.
enum class SettingsLabelKind
{
    plain,
    secondary,
    error,
};

QLabel* makeSettingsLabel(const QString& identifier,
                          SettingsLabelKind kind,
                          std::optional<TextStyle> style = std::nullopt,
                          const QString& text = {});

// Shows the text, or hides the label when there is none.
void showOptionalText(QLabel* label, const std::optional<QString>& text);

// Draws a section's title in the headline weight; what the section holds keeps the regular weight, unless a widget
// in it chose its own font. Called once the section's content is in place.
void useHeadlineTitle(QGroupBox* section);

} // namespace tavlen::ui
