/*
 * Supplies the steps editor's captions, hints, accessible names and identifier prefixes as
 * stateless inline functions, each returning a QString over character data laid down at compile
 * time. Most texts are complete, while prefixes, suffixes and the separator are fragments for the
 * caller to join. The spaces at a fragment's edges belong to the text, so trimming one runs words
 * together in the joined result.
 */
#pragma once

#include <QString>

// The texts of the steps editor's views, spelled once.
namespace tavlen::ui::text {

inline QString screenshotAccessibleName()
{
    // Adjacent literals are joined into one string, so the space after "resize." is what separates
    // the two sentences.
    return QStringLiteral("Full-page screenshot. Drag to select a region; drag its handles to resize. "
                          "Press Escape to cancel a selection.");
}

inline QString regionOutsideScreenshot()
{
    return QStringLiteral("Region outside screenshot");
}

inline QString cropPreviewAccessibleName()
{
    return QStringLiteral("Screenshot crop preview");
}

inline QString cropPreviewHelp()
{
    return QStringLiteral("Pinch or scroll to zoom, drag to pan.");
}

// Forms a pair with notSelectedValue(): the two texts name the two states of one choice and should
// be reworded together.
inline QString selectedValue()
{
    return QStringLiteral("Selected");
}

inline QString notSelectedValue()
{
    return QStringLiteral("Not selected");
}

// Test control and reading results.

inline QString runningTimePrefix()
{
    return QStringLiteral("Running time: ");
}

// Ends in a space because the name of what is executing is meant to follow directly.
inline QString executingPrefix()
{
    return QStringLiteral("Executing ");
}

inline QString testStepPrefix()
{
    return QStringLiteral("Test step: ");
}

inline QString testStepHelp()
{
    // The typographic apostrophe is written as an escape, which keeps the string the same whatever
    // encoding the compiler assumes for the source. The space after "may" joins the two halves.
    return QStringLiteral("Test through this step. Results aren\u2019t added to History. Earlier successful steps may "
                          "be reused.");
}

inline QString executionSucceeded()
{
    return QStringLiteral("Succeeded");
}

inline QString executionFailed()
{
    return QStringLiteral("Failed");
}

// The wording differs from the function's name: the user reads "Not checked", not "Unexecuted".
inline QString executionUnexecuted()
{
    return QStringLiteral("Not checked");
}

inline QString executionRunning()
{
    return QStringLiteral("In progress\u2026");
}

// The Steps tab. "…" is U+2026, "’" U+2019.

inline QString loadingSteps()
{
    return QStringLiteral("Loading steps\u2026");
}

// Title of the tab's unavailable state; the session error's description is set beneath it.
inline QString stepsUnavailable()
{
    return QStringLiteral("Steps unavailable");
}

// Caption of the unavailable state's button, which loads the steps again without asking to discard
// anything.
inline QString retry()
{
    return QStringLiteral("Retry");
}

// Directly followed by the error's message.
inline QString resultsNotStoredPrefix()
{
    return QStringLiteral("Results have not been stored. ");
}

// Concerns the results of a run only. The similar retrySave() caption stands for saving the edited
// steps, and retryStorage() for settling a save whose outcome is in doubt, so the three are not
// interchangeable.
inline QString retrySavingResults()
{
    return QStringLiteral("Retry saving results");
}

inline QString retryStorage()
{
    return QStringLiteral("Retry storage");
}

inline QString retrySave()
{
    return QStringLiteral("Retry save");
}

// Shown instead of reloadSavedSteps() when the tab has a workspace. The ellipsis tells the user
// that a question comes before anything is discarded.
inline QString reloadSavedMonitor()
{
    return QStringLiteral("Reload saved monitor\u2026");
}

inline QString reloadSavedSteps()
{
    return QStringLiteral("Reload saved steps\u2026");
}

// The question for the workspace case; it has to name the same scope as the button that led to it,
// as reloadSavedStepsQuestion() does for the case without one.
inline QString reloadSavedMonitorQuestion()
{
    return QStringLiteral("Reload saved monitor?");
}

inline QString reloadSavedStepsQuestion()
{
    return QStringLiteral("Reload saved Steps?");
}

// Shared by both reload questions, so it speaks of "saved values" and names neither the monitor
// nor Steps.
inline QString reloadMessage()
{
    return QStringLiteral("This discards your edits and reloads the saved values from the database.");
}

inline QString cancel()
{
    return QStringLiteral("Cancel");
}

inline QString discardAndReload()
{
    return QStringLiteral("Discard and reload");
}

// The storage banner of a session that needs reconciling but holds no error to show.
inline QString savedStepsInDoubt()
{
    return QStringLiteral("It\u2019s not certain that the last save was stored. Retry storage to check.");
}

// The Open page card.

inline QString stepsAreExecuting()
{
    return QStringLiteral("Steps are executing.");
}

inline QString pageURL()
{
    return QStringLiteral("Page URL");
}

inline QString pageURLPlaceholder()
{
    return QStringLiteral("https://example.com/product");
}

inline QString zoomOut()
{
    return QStringLiteral("Zoom out");
}

inline QString zoomIn()
{
    return QStringLiteral("Zoom in");
}

inline QString fitWidth()
{
    return QStringLiteral("Fit width");
}

inline QString actualSize()
{
    return QStringLiteral("100%");
}

// Between the image's width and height.
inline QString imageSizeSeparator()
{
    // With a width of 1280 and a height of 800 the joined text reads "1280 × 800"; both spaces
    // come from here.
    return QStringLiteral(" \u00D7 ");
}

inline QString screenshotPlaceholder()
{
    return QStringLiteral("Open a page to capture a screenshot, then select an area to read.");
}

inline QString addStep()
{
    return QStringLiteral("Add step");
}

inline QString readStepKind()
{
    return QStringLiteral("Read");
}

inline QString openPageStepKind()
{
    return QStringLiteral("Open page");
}

inline QString doAnythingComingSoon()
{
    return QStringLiteral("Do anything (Coming soon)");
}

inline QString selectAreaFirst()
{
    return QStringLiteral("Select an area in the screenshot first.");
}

inline QString addStepForSelection()
{
    return QStringLiteral("Add a step for the selected area");
}

// Step cards.

inline QString configurePrefix()
{
    return QStringLiteral("Configure ");
}

// Names no step. Where the step has to be told apart from others, the numbered form is built from
// moveStepPrefix(), the number and upSuffix().
inline QString moveStepUp()
{
    return QStringLiteral("Move step up");
}

inline QString moveStepDown()
{
    return QStringLiteral("Move step down");
}

inline QString deleteStep()
{
    return QStringLiteral("Delete step");
}

// "Move step " + number + " up" / " down".
inline QString moveStepPrefix()
{
    // For step 3, "Move step " + "3" + " up" gives "Move step 3 up". The fragments bring both
    // spaces, so the caller adds none.
    return QStringLiteral("Move step ");
}

inline QString upSuffix()
{
    return QStringLiteral(" up");
}

inline QString downSuffix()
{
    return QStringLiteral(" down");
}

// The counterpart of collapsedValue(); together they give the two states of something that opens
// and closes.
inline QString expandedValue()
{
    return QStringLiteral("Expanded");
}

inline QString collapsedValue()
{
    return QStringLiteral("Collapsed");
}

// Identifier prefixes, followed by the step id in upper-case UUID text.
inline QString configureIdentifierPrefix()
{
    // Part of an identifier, not of visible wording: rewording it renames objects, so whatever
    // looks them up by name must change with it. The hyphen at the end separates the prefix from
    // the id.
    return QStringLiteral("steps-config-");
}

inline QString addStepIdentifierPrefix()
{
    return QStringLiteral("add-step-");
}

// Read fields editor.

inline QString fieldNamePlaceholder()
{
    return QStringLiteral("Field name");
}

inline QString fieldTypeLabel()
{
    return QStringLiteral("Type");
}

inline QString readingInstructionsTitle()
{
    return QStringLiteral("Reading instructions (optional)");
}

inline QString removeField()
{
    return QStringLiteral("Remove field");
}

inline QString addField()
{
    return QStringLiteral("Add field");
}

// Configuration forms.

inline QString screenshotDelayLabel()
{
    return QStringLiteral("Screenshot delay");
}

inline QString secondsPlaceholder()
{
    return QStringLiteral("Seconds");
}

// Carries the unit in the name itself, because the visible label leaves it to a separate text,
// secondsUnit().
inline QString screenshotDelayAccessibleName()
{
    return QStringLiteral("Screenshot delay in seconds");
}

inline QString secondsUnit()
{
    return QStringLiteral("seconds");
}

inline QString screenshotDelayExplanation()
{
    return QStringLiteral(
        "Wait after the page opens before taking the screenshot. Increase this if content is still loading.");
}

inline QString screenshotDelayHint()
{
    // The limits are plain text here and check nothing. If the accepted range changes, this
    // sentence has to be changed by hand.
    return QStringLiteral("Enter a delay from 0 to 60 seconds.");
}

inline QString deviceViewportHeading()
{
    return QStringLiteral("Device viewport");
}

inline QString viewportWidthLabel()
{
    return QStringLiteral("Width");
}

// The visible label is just "Width", which makes sense only under its heading; this name has to be
// clear when read on its own.
inline QString viewportWidthAccessibleName()
{
    return QStringLiteral("Viewport width");
}

inline QString viewportHeightLabel()
{
    return QStringLiteral("Height");
}

inline QString viewportHeightAccessibleName()
{
    return QStringLiteral("Viewport height");
}

inline QString deviceScaleFactorLabel()
{
    return QStringLiteral("Device scale factor");
}

inline QString scalePlaceholder()
{
    return QStringLiteral("Scale");
}

inline QString cssPixelsUnit()
{
    return QStringLiteral("CSS pixels");
}

// The same character as in imageSizeSeparator(), since the case of the escape's hex digits makes
// no difference, but without the spaces around it.
inline QString scaleUnit()
{
    return QStringLiteral("\u00d7");
}

inline QString mobileToggle()
{
    return QStringLiteral("Mobile");
}

inline QString mobileHelp()
{
    return QStringLiteral("Use mobile viewport behavior, including page scaling.");
}

inline QString viewportDimensionsHint()
{
    // The commas in the upper limit are fixed characters, so the number is not regrouped for the
    // user's locale.
    return QStringLiteral("Enter whole-number dimensions from 1 to 8,000,000 CSS pixels.");
}

inline QString scaleFactorHint()
{
    // "Positive" excludes 0, and the example 1.5 shows that fractions are accepted here, unlike in
    // the whole-number viewport dimensions.
    return QStringLiteral("Enter a positive device scale factor, such as 1 or 1.5.");
}

inline QString aiModelLabel()
{
    return QStringLiteral("AI model");
}

inline QString readModelAccessibleName()
{
    return QStringLiteral("Read AI model");
}

inline QString selectModelEntry()
{
    return QStringLiteral("Select a model");
}

// Speaks of a model that was chosen but has since gone from the configuration, whereas
// selectModelEntry() invites a first choice.
inline QString modelNoLongerConfigured()
{
    return QStringLiteral("Model no longer configured");
}

inline QString selectConfiguredModel()
{
    return QStringLiteral("Select a configured AI model");
}

inline QString timeoutLabel()
{
    return QStringLiteral("Timeout");
}

inline QString readTimeoutAccessibleName()
{
    return QStringLiteral("Read timeout in seconds");
}

inline QString manageModels()
{
    return QStringLiteral("Manage AI models\u2026");
}

// Configuration popover: the kind title, then this.
inline QString settingsTitleSuffix()
{
    // After the kind title "Open page" this gives "Open page settings"; the leading space is the
    // only gap between the two.
    return QStringLiteral(" settings");
}

} // namespace tavlen::ui::text
