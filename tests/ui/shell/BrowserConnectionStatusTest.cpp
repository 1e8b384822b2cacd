/*
 * Pins down how the facts about the Chrome connection become what the user reads: a status, one
 * instruction, a label, a title, a tooltip and a popover height. The checks call plain functions
 * with values built in place, so no widget, running browser or event loop is needed. The first
 * test takes facts to a status and a guidance value; the next two take those values to their exact
 * wording, so a changed text has to be changed here as well. The tests share no state and can run
 * in any order.
 */
#include "BrowserConnectionStatus.h"

#include "StandInBrowserConnection.h"

#include <gtest/gtest.h>

namespace tavlen::ui {
namespace {

using test::listedProfile;

// The rows fix the order in which the facts count. Setting up comes first, then a selected ID that
// is among the listed profiles, then whether anything is listed at all. With a1 and b2 listed,
// selecting b2 gives connected, while selecting "gone" gives profileNeeded, the same as no
// selection. With nothing listed, "gone" gives disconnected, so a saved ID alone never counts as a
// connection.
TEST(BrowserConnectionStatusTest, StatusGuidanceAndInstallFollowTheClient)
{
    // The IDs a1 and b2 are what the rows select by; "gone" matches neither and so plays a profile
    // that is no longer there.
    const std::vector<BrowserProfile> two = {listedProfile("a1", "Home"), listedProfile("b2", "Work")};
    using Guidance = BrowserConnectionGuidance;

    struct Row
    {
        const char* name;
        // Facts a row leaves out keep their defaults, so {} stands for idle, with nothing listed
        // and nothing selected.
        BrowserConnectionFacts facts;
        BrowserConnectionStatus status;
        Guidance guidance;              // with Chrome installed
        Guidance guidanceWithoutChrome; // with no Chrome program found
        // Whether the install button shows. It also picks the guidance expected once the address
        // is copied, so a wrong value here fails more than one check.
        bool install;
    };

    const Row rows[] = {
        {"nothing listed, idle",
         {},
         BrowserConnectionStatus::disconnected,
         Guidance::installExtension,
         Guidance::installChrome,
         true},
        {"setting up with nothing listed",
         {.isSettingUp = true},
         BrowserConnectionStatus::connecting,
         Guidance::awaitExtension,
         Guidance::awaitExtension,
         false},
        {"setting up wins over a listed selected profile",
         {.isSettingUp = true, .profiles = two, .selectedProfileID = "a1"},
         BrowserConnectionStatus::connecting,
         Guidance::keepChromeOpen,
         Guidance::keepChromeOpen,
         false},
        {"a listed selected profile",
         {.profiles = two, .selectedProfileID = "b2"},
         BrowserConnectionStatus::connected,
         Guidance::keepChromeOpen,
         Guidance::keepChromeOpen,
         false},
        {"profiles listed, none selected",
         {.profiles = two},
         BrowserConnectionStatus::profileNeeded,
         Guidance::chooseProfile,
         Guidance::chooseProfile,
         false},
        {"a saved selection whose extension is gone, others listed",
         {.profiles = two, .selectedProfileID = "gone"},
         BrowserConnectionStatus::profileNeeded,
         Guidance::chooseProfile,
         Guidance::chooseProfile,
         false},
        {"a saved selection whose extension is gone, nothing listed",
         {.selectedProfileID = "gone"},
         BrowserConnectionStatus::disconnected,
         Guidance::installExtension,
         Guidance::installChrome,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(browserConnectionStatus(row.facts), row.status);
        // The first flag says whether Chrome is installed, the second whether the address of the
        // extensions page was copied. The four calls cover every pairing of the two.
        EXPECT_EQ(browserConnectionGuidance(row.facts, true, false), row.guidance);
        EXPECT_EQ(browserConnectionGuidance(row.facts, false, false), row.guidanceWithoutChrome);
        // Once the extensions page's address is copied, the way from there shows wherever the install button does.
        EXPECT_EQ(browserConnectionGuidance(row.facts, true, true),
                  row.install ? Guidance::pasteExtensionsAddress : row.guidance);
        // A copied address outranks a missing Chrome: the idle row goes from installChrome to
        // pasteExtensionsAddress. Rows without the button ignore the copy, so "profiles listed,
        // none selected" stays at chooseProfile.
        EXPECT_EQ(browserConnectionGuidance(row.facts, false, true),
                  row.install ? Guidance::pasteExtensionsAddress : row.guidanceWithoutChrome);
        // This takes the facts alone, so neither a missing Chrome nor a copied address changes
        // whether the button shows.
        EXPECT_EQ(showsInstallButton(row.facts), row.install);
    }
}

TEST(BrowserConnectionStatusTest, LabelsTitlesAndTooltips)
{
    struct Row
    {
        BrowserConnectionStatus status;
        const char* label;
        const char* title;
    };

    const Row rows[] = {
        {BrowserConnectionStatus::connected, "Chrome: Connected", "Connected to Chrome"},
        {BrowserConnectionStatus::connecting, "Chrome: Connecting\u2026", "Preparing the Chrome connection\u2026"},
        {BrowserConnectionStatus::profileNeeded, "Chrome: Select profile", "Select a Chrome profile to continue."},
        {BrowserConnectionStatus::disconnected, "Chrome: Disconnected", "Waiting for Chrome..."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The expected texts are narrow strings and some hold an ellipsis outside ASCII, so they
        // are decoded as UTF-8 before they are compared.
        EXPECT_EQ(connectionLabelText(row.status), QString::fromUtf8(row.label));
        EXPECT_EQ(statusTitle(row.status), QString::fromUtf8(row.title));
        // Without an error the tooltip has two lines, the title and the hint. An error goes
        // between them and keeps its own line breaks.
        EXPECT_EQ(connectionTooltip(row.status, std::nullopt),
                  QString::fromUtf8(row.title) + QStringLiteral("\nClick to manage the Chrome connection."));
    }
    // An error of two lines makes a tooltip of four.
    EXPECT_EQ(connectionTooltip(BrowserConnectionStatus::disconnected, "Set-up failed.\nCould not save."),
              QStringLiteral("Waiting for Chrome...\nSet-up failed.\nCould not save.\n"
                             "Click to manage the Chrome connection."));
}

TEST(BrowserConnectionStatusTest, EachGuidanceIsOneInstruction)
{
    // Three of the six texts name this folder: installExtension, pasteExtensionsAddress and
    // installChrome. The other three must come out the same whatever folder is passed.
    const QString folder = QStringLiteral("/opt/tavlen/Resources/extension");
    const std::pair<BrowserConnectionGuidance, const char*> texts[] = {
        {BrowserConnectionGuidance::keepChromeOpen,
         "Keep Chrome open. Sign into websites directly in the selected profile."},
        {BrowserConnectionGuidance::chooseProfile,
         "Choose Use this profile for the Chrome profile you want Tavlen to use. Sign into websites directly in that "
         "profile."},
        {BrowserConnectionGuidance::awaitExtension,
         "Open Chrome. If needed, install the Tavlen extension in the profile you want to use. When it appears here, "
         "choose Use this profile."},
        {BrowserConnectionGuidance::installExtension,
         "Open Chrome. If needed, install the Tavlen extension in the profile you want to use: choose Install Chrome "
         "extension to copy the address chrome://extensions, paste it into Chrome's address bar and press Enter, turn "
         "on Developer mode, choose Load unpacked and select the folder /opt/tavlen/Resources/extension. When it "
         "appears here, choose Use this profile."},
        {BrowserConnectionGuidance::pasteExtensionsAddress,
         "The address chrome://extensions was copied. In Chrome, in the profile you want to use, paste it into the "
         "address bar and press Enter, turn on Developer mode, choose Load unpacked and select the folder "
         "/opt/tavlen/Resources/extension. When the extension appears here, choose Use this profile."},
        {BrowserConnectionGuidance::installChrome,
         "Install Google Chrome, then open chrome://extensions in the profile you want to use, turn on Developer "
         "mode, choose Load unpacked and select the folder /opt/tavlen/Resources/extension. When it appears here, "
         "choose Use this profile. Until Chrome is installed, Install Chrome extension opens only the extension "
         "folder."},
    };
    for (const auto& [guidance, text] : texts) {
        SCOPED_TRACE(text);
        // Converted to a std::string, the result is compared with the expected text by content,
        // not by pointer.
        EXPECT_EQ(guidanceText(guidance, folder).toStdString(), text);
    }
}

TEST(BrowserConnectionStatusTest, PopoverHeightAndShortIDs)
{
    // Content heights paired with popover heights. A fraction rounds up, so that the last row is
    // not cut short: 300.2 gives 301. The result stops at 520, which 519.01 reaches by rounding
    // and 900 by the limit. Empty content gives 0, so there is no least height.
    const std::pair<double, int> heights[] = {{0, 0}, {300.2, 301}, {320, 320}, {519.01, 520}, {520, 520}, {900, 520}};
    for (const auto& [content, height] : heights) {
        SCOPED_TRACE(content);
        EXPECT_EQ(browserConnectionPopoverHeight(content), height);
    }
    // A long ID is cut to its first eight characters. One that is shorter comes back whole,
    // without padding.
    EXPECT_EQ(shortProfileID("0123456789abcdef"), QStringLiteral("01234567"));
    EXPECT_EQ(shortProfileID("abc"), QStringLiteral("abc"));
}

} // namespace
} // namespace tavlen::ui
