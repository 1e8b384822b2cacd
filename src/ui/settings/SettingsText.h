/*
 * Holds the wording of the settings window in one place, along with some of its object names and
 * icon names. Fixed texts are shared constants; a text that names a provider is a function that
 * puts the name into a pattern. The sections and state functions take their texts from here, so a
 * change of wording shows wherever the constant is used. The constants are inline, so all files
 * that include the header share one object for each name.
 */
#pragma once

#include <QString>

namespace tavlen::ui::settings_text {

inline const QString windowTitle = QStringLiteral("Tavlen Settings");
// Identifiers are object names set on widgets, not shown to the user; code that finds a widget by
// its name depends on the exact text.
inline const QString windowIdentifier = QStringLiteral("settings");
inline const QString tabsIdentifier = QStringLiteral("settings-tabs");
inline const QString generalTab = QStringLiteral("General");
inline const QString modelsTab = QStringLiteral("AI models");
inline const QString apiKeysTab = QStringLiteral("API keys");
// The symbols are icon names handed to kitIcon(), not texts to show, so they must stay names it
// knows.
inline const QString generalSymbol = QStringLiteral("gearshape");
inline const QString modelsSymbol = QStringLiteral("cpu");
// Used twice: on the API keys tab and beside the saved-key status of each provider.
inline const QString apiKeysSymbol = QStringLiteral("key");

// General: Startup, Sleep, Updates.
inline const QString startupHeader = QStringLiteral("Startup");
inline const QString startAtLogin = QStringLiteral("Start at login");
inline const QString startAtLoginNote = QStringLiteral("Start Tavlen in the tray when you log in to your computer.");
// Shown with the requiresApproval status, next to the button that opens the system's settings.
inline const QString approvalRequired =
    QStringLiteral("Approval required. Allow Tavlen in Startup Applications to start automatically.");
inline const QString openLoginItems = QStringLiteral("Open Startup Applications Settings");
// Shown with the notFound status, where the toggle is off and no settings button is offered.
inline const QString loginItemNotFound =
    QStringLiteral("The login item is unavailable. Install Tavlen again and try again.");
inline const QString sleepHeader = QStringLiteral("Sleep");
inline const QString keepAwake = QStringLiteral("Keep computer awake");
// Adjacent literals are joined with nothing between them, so each piece but the last ends in a
// space.
inline const QString keepAwakeNote =
    QStringLiteral("Prevent automatic sleep while Tavlen is running so scheduled monitors can continue. The display "
                   "can turn off. Closing the lid or choosing Sleep can still put your computer to sleep.");
inline const QString updatesHeader = QStringLiteral("Updates");
inline const QString installedVersion = QStringLiteral("Installed version");
inline const QString automaticUpdates = QStringLiteral("Automatically check for updates");
inline const QString automaticUpdatesNote =
    QStringLiteral("Tavlen checks daily. You choose when to download, install, and restart.");
inline const QString checkForUpdates = QStringLiteral("Check for Updates\u2026");
// Tavlen does not update itself on Linux (CONTRIBUTING.md, "Texts on Linux").
inline const QString updatesUnavailable =
    QStringLiteral("Tavlen does not update itself. To update, install a newer version the way you installed this one.");

// AI models.
inline const QString defaultHeader = QStringLiteral("New Read steps");
inline const QString defaultFooter =
    QStringLiteral("New Read steps use this model. Existing steps keep their saved selection.");
inline const QString defaultModel = QStringLiteral("Default model");
inline const QString configuredHeader = QStringLiteral("Configured models");
inline const QString loadingModels = QStringLiteral("Loading models\u2026");
inline const QString noModelsTitle = QStringLiteral("No AI models yet");
inline const QString noModelsDescription =
    QStringLiteral("Add a cloud or Ollama model to read values from your monitored pages.");
inline const QString defaultMark = QStringLiteral("Default");
// A prefix, hence the space at the end: what is to be removed follows it directly.
inline const QString removePrefix = QStringLiteral("Remove ");
// Also the title of the button that reads a provider's saved key again after a failure.
inline const QString retry = QStringLiteral("Retry");
inline const QString addModel = QStringLiteral("Add model");
inline const QString addModelTitle = QStringLiteral("Add AI model");
inline const QString provider = QStringLiteral("Provider");
inline const QString ollamaServer = QStringLiteral("Ollama server");

inline QString availableModels(const QString& provider)
{
    // %1 stands for the provider's name: "Gemini" gives "Available Gemini models". The name sits
    // inside the sentence, so a pattern is used and not a prefix.
    return QStringLiteral("Available %1 models").arg(provider);
}

inline const QString serverHost = QStringLiteral("Server host");

inline QString addKeyFirst(const QString& provider)
{
    // The path in this sentence repeats the tab's label by hand. If apiKeysTab changes, this text
    // has to change with it.
    return QStringLiteral("Add your %1 API key in Settings \u2192 API keys first.").arg(provider);
}

inline const QString connect = QStringLiteral("Connect");
inline const QString refreshModels = QStringLiteral("Refresh Models");
inline const QString model = QStringLiteral("Model");
inline const QString selectModel = QStringLiteral("Select a model");
inline const QString cancel = QStringLiteral("Cancel");

// API keys.
inline const QString apiKeysNote =
    QStringLiteral("Manage the keys shared by your cloud models. Ollama doesn\u2019t require an API key.");
// The saved and not-saved texts are shown only once the state is known; until then the status row
// is hidden.
inline const QString keySaved = QStringLiteral("API key saved");
inline const QString noKeySaved = QStringLiteral("No API key saved");
inline const QString apiKey = QStringLiteral("API key");
// The title of the save button while no key is saved, or while that is not yet known; with a saved
// key the button reads replaceKey.
inline const QString saveKey = QStringLiteral("Save key");
inline const QString replaceKey = QStringLiteral("Replace key");
inline const QString removeKey = QStringLiteral("Remove key");
// One of these three texts stands beside the spinner while work is running; this one is for
// loading the saved state.
inline const QString checkingKey = QStringLiteral("Checking saved API key\u2026");
inline const QString savingKey = QStringLiteral("Saving API key\u2026");
inline const QString removingKey = QStringLiteral("Removing API key\u2026");

// Tells the user that the key belongs to the provider, not to one model: replacing or removing it
// affects all the configured models of that provider.
inline QString keyStorageNote(const QString& provider)
{
    return QStringLiteral("Stored in the local workspace database and shared by configured %1 models.").arg(provider);
}

// The text of the link to the provider's key page, so it is used only for providers that have one:
// "Gemini" gives "Create Gemini API key".
inline QString createKey(const QString& provider)
{
    return QStringLiteral("Create %1 API key").arg(provider);
}

} // namespace tavlen::ui::settings_text
