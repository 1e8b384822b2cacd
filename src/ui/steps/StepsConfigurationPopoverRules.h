#pragma once

#include "StepsField.h"
#include "StepsValidationContext.h"
#include "StepsValidationIssue.h"
#include "Uuid.h"

#include <optional>
#include <vector>

namespace tavlen::ui {

// The configuration popover's size: always this wide; as high as its padded content, rounded up to a whole
// point, but at most the cap (longer content scrolls). Before the first measurement it is the initial height.
namespace stepsConfigurationPopover {
inline constexpr int width = 480;
inline constexpr int maximumHeight = 520;
inline constexpr int initialHeight = 320;
} // namespace stepsConfigurationPopover

// The height of the popover's scrolling area for a measured content height.
int configurationPopoverHeight(double measuredHeight);

// The input of a step's configuration popover that takes the keyboard when the popover opens or a save is refused
// while it is open: the first issue of the whole workflow when validation is shown, only if it belongs to this
// step and to an input the popover holds (model, time-out, delay, viewport). An issue elsewhere that comes first
// gives none, so the popover never pulls the keyboard away from an earlier problem.
std::optional<StepsField>
initialFocusField(bool showsValidation, const std::vector<StepsValidationIssue>& issues, const Uuid& stepID);
// The same over the editor's validation context: none without a context, a session or a draft.
std::optional<StepsField> initialFocusField(const std::optional<StepsValidationContext>& validation,
                                            const Uuid& stepID);

} // namespace tavlen::ui
