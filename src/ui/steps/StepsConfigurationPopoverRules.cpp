/*
 * Turns a measured content height into the height of the scrolling area, and picks the input that
 * takes the keyboard. The overload over the validation context only unwraps session and draft,
 * then hands the draft's issues to the plain overload, which looks at the first issue alone.
 */
#include "StepsConfigurationPopoverRules.h"

#include "StepsDraft.h"
#include "StepsValidationFocus.h"

#include <algorithm>
#include <cmath>

namespace tavlen::ui {

int configurationPopoverHeight(double measuredHeight)
{
    const double height = std::ceil(std::max(measuredHeight, 0.0));
    // The cap is compared while the height is still a double, so a huge value never reaches the
    // cast to int. 412.2 gives 413, -5 gives 0 and 519.5 gives 520.
    return height >= stepsConfigurationPopover::maximumHeight ? stepsConfigurationPopover::maximumHeight
                                                              : static_cast<int>(height);
}

std::optional<StepsField>
initialFocusField(bool showsValidation, const std::vector<StepsValidationIssue>& issues, const Uuid& stepID)
{
    if (!showsValidation || issues.empty()) {
        return std::nullopt;
    }
    const StepsField& field = issues.front().field;
    if (field.stepID != stepID || !isConfigurationField(field.kind)) {
        return std::nullopt;
    }
    return field;
}

std::optional<StepsField> initialFocusField(const std::optional<StepsValidationContext>& validation, const Uuid& stepID)
{
    if (!validation || !validation->session || !validation->session->draft()) {
        return std::nullopt;
    }
    const StepsSession& session = *validation->session;
    if (!session.showsValidation()) {
        return std::nullopt;
    }
    return initialFocusField(true, session.draft()->validationIssues(), stepID);
}

} // namespace tavlen::ui
