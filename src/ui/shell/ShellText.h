/*
 * Holds the shell's wording, object names and icon names, which the main window, the commands and
 * the tray read when they build themselves. The constants are inline, so the source files that
 * include them share one object of each, built as the program starts; another file's static
 * initialiser cannot count on them being ready. Guidance that names the extension's folder comes
 * from functions, which put the path they are given into the sentence.
 */
#pragma once

#include <QString>

namespace tavlen::ui::shell_text {

// One name serves as the window's title, the toolbar's, the tray menu's and the tray icon's
// tooltip, so a change here shows in all four.
inline const QString appName = QStringLiteral("Tavlen");
// An object name, which the user does not see; code and style sheets can find the window by it.
inline const QString mainWindowIdentifier = QStringLiteral("main");

// The ampersand makes the next letter the menu's mnemonic, so Alt+F opens this one and Alt+H the
// next. An ampersand meant to be read would have to be doubled.
inline const QString fileMenu = QStringLiteral("&File");
inline const QString helpMenu = QStringLiteral("&Help");
inline const QString newMonitor = QStringLiteral("New monitor");
inline const QString checkForUpdates = QStringLiteral("Check for Updates\u2026");
inline const QString settingsCommand = QStringLiteral("Settings\u2026");
inline const QString openTavlen = QStringLiteral("Open Tavlen");
inline const QString quit = QStringLiteral("Quit");

// Goes to setHelp() with settingsHelp for the toolbar's button, which has an icon and no text; the
// menu item takes settingsCommand, with its ellipsis.
inline const QString settingsLabel = QStringLiteral("Settings");
inline const QString settingsHelp = QStringLiteral("Open Tavlen settings");
inline const QString settingsButtonIdentifier = QStringLiteral("settings-button");
// QMainWindow::saveState() tells toolbars apart by object name, so a state saved under one name is
// not restored to another.
inline const QString toolbarIdentifier = QStringLiteral("main-toolbar");
// Given by MainWindow::setContent() only to content that arrives without an object name; a view
// that has its own keeps it.
inline const QString contentIdentifier = QStringLiteral("main-content");
inline const QString placeholderText = QStringLiteral("Monitors will appear here.");

// The Chrome connection button and popover.
inline const QString connectionButtonIdentifier = QStringLiteral("chrome-connection");
inline const QString connectionPopoverIdentifier = QStringLiteral("chrome-connection-popover");
inline const QString connectionLabel = QStringLiteral("Chrome connection");
inline const QString connectionHint = QStringLiteral("Show Chrome connection controls");
// Ends in a space, so that a short state put straight after it reads "Chrome: Connected".
inline const QString chromePrefix = QStringLiteral("Chrome: ");
// Four states follow, each with a short wording and a full title; a fifth would need both.
inline const QString connectedShort = QStringLiteral("Connected");
inline const QString connectingShort = QStringLiteral("Connecting\u2026");
inline const QString profileNeededShort = QStringLiteral("Select profile");
inline const QString disconnectedShort = QStringLiteral("Disconnected");
inline const QString connectedTitle = QStringLiteral("Connected to Chrome");
inline const QString connectingTitle = QStringLiteral("Preparing the Chrome connection\u2026");
inline const QString profileNeededTitle = QStringLiteral("Select a Chrome profile to continue.");
inline const QString disconnectedTitle = QStringLiteral("Waiting for Chrome...");
inline const QString connectionClickHint = QStringLiteral("Click to manage the Chrome connection.");
inline const QString keepChromeOpenGuidance =
    QStringLiteral("Keep Chrome open. Sign into websites directly in the selected profile.");
// "Use this profile" is the text of useThisProfile written out again, here and in the guidance
// below: rename the one and the others must follow.
inline const QString chooseProfileGuidance =
    QStringLiteral("Choose Use this profile for the Chrome profile you want Tavlen to use. Sign into websites "
                   "directly in that profile.");

inline const QString awaitExtensionGuidance =
    QStringLiteral("Open Chrome. If needed, install the Tavlen extension in the profile you want to use. When it "
                   "appears here, choose Use this profile.");

// Tavlen's extension has no store listing: it is loaded unpacked from the bundle. Chrome opens its extensions page
// only from its own address bar, so the guidance names the address and the way there.
inline QString installExtensionGuidance(const QString& folder)
{
    // A single arg() call puts the folder in for %1, and what it inserts is not searched again, so
    // a folder with %1 in its own name comes out whole. The path stands in the sentence unchanged,
    // as withPathBreaks() needs, which finds it by its exact characters.
    return QStringLiteral("Open Chrome. If needed, install the Tavlen extension in the profile you want to use: "
                          "choose Install Chrome extension to copy the address chrome://extensions, paste it into "
                          "Chrome's address bar and press Enter, turn on Developer mode, choose Load unpacked and "
                          "select the folder %1. When it appears here, choose Use this profile.")
        .arg(folder);
}

// Once Install Chrome extension has put the address on the clipboard.
inline QString pasteExtensionsAddressGuidance(const QString& folder)
{
    // Leaves out the step of choosing Install Chrome extension, which is done by now, and starts
    // at pasting. The address is spelled out here, so it has to stay the same as
    // extensionsAddress.
    return QStringLiteral("The address chrome://extensions was copied. In Chrome, in the profile you want to use, "
                          "paste it into the address bar and press Enter, turn on Developer mode, choose Load "
                          "unpacked and select the folder %1. When the extension appears here, choose Use this "
                          "profile.")
        .arg(folder);
}

inline QString installChromeGuidance(const QString& folder)
{
    // Has the user open the address without the copying step, since the button opens just the
    // folder while Chrome is absent, as the last sentence explains.
    return QStringLiteral("Install Google Chrome, then open chrome://extensions in the profile you want to use, turn "
                          "on Developer mode, choose Load unpacked and select the folder %1. When it appears here, "
                          "choose Use this profile. Until Chrome is installed, Install Chrome extension opens only "
                          "the extension folder.")
        .arg(folder);
}

// Speaks of a folder "that opened", so it is true only after the extension folder has been opened.
inline const QString chromeNotInstalled =
    QStringLiteral("Google Chrome is not installed, so its extensions page could not open. Install Google Chrome, "
                   "open chrome://extensions in it and load the extension folder that opened.");
// The guidance above quotes this button by its text, so both have to change together.
inline const QString installExtension = QStringLiteral("Install Chrome extension");
inline const QString useThisProfile = QStringLiteral("Use this profile");
inline const QString selectedProfile = QStringLiteral("Selected");
// Where the extension is loaded from in Chrome; only typed or pasted into Chrome's address bar does it open.
inline const QString extensionsAddress = QStringLiteral("chrome://extensions");

// The guidance's menu, where its text is selected.
inline const QString copyText = QStringLiteral("&Copy");
inline const QString selectAllText = QStringLiteral("Select All");

inline QString chromeFailed(const QString& address)
{
    return QStringLiteral("Could not open Google Chrome. Open Chrome and visit %1.").arg(address);
}

// From here on the strings are names of icons, not wording, and translating one would lose its
// icon.
inline const QString connectedSymbol = QStringLiteral("checkmark.circle.fill");
inline const QString profileNeededSymbol = QStringLiteral("person.crop.circle.badge.questionmark");
inline const QString disconnectedSymbol = QStringLiteral("exclamationmark.circle.fill");
inline const QString connectedTitleSymbol = QStringLiteral("checkmark.circle");
inline const QString waitingTitleSymbol = QStringLiteral("globe");
inline const QString selectedSymbol = QStringLiteral("checkmark");

inline const QString appIconSymbol = QStringLiteral("EyeOpen");
inline const QString settingsIcon = QStringLiteral("gearshape");

} // namespace tavlen::ui::shell_text
