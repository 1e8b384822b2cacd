/*
 * Turns a snapshot of the browser client's state into what the connection views show: a status,
 * its texts, one guidance and the popover's height. The functions keep no state, so the same facts
 * give the same answer. Status and guidance are chosen separately from the facts, and their order
 * of checks differs.
 */
#include "BrowserConnectionStatus.h"

#include "BrowserClientState.h"
#include "QtText.h"
#include "ShellText.h"

#include <algorithm>
#include <cmath>

namespace tavlen::ui {

BrowserConnectionFacts BrowserConnectionFacts::from(const BrowserClientState& state, bool canSelectProfile)
{
    // canSelectProfile is not read from the state: the caller supplies it.
    return BrowserConnectionFacts{
        .isSettingUp = state.isSettingUp(),
        .isSelectingProfile = state.isSelectingProfile(),
        .canSelectProfile = canSelectProfile,
        .profiles = state.profiles(),
        .selectedProfileID = state.selectedProfileID(),
        .errorMessage = state.errorMessage(),
    };
}

bool BrowserConnectionFacts::hasSelectedProfile() const
{
    // Without a selected id the list is not searched, so the dereference inside the lambda happens
    // only when there is one.
    return selectedProfileID && std::any_of(profiles.begin(), profiles.end(), [this](const BrowserProfile& profile) {
               return profile.id == *selectedProfileID;
           });
}

BrowserConnectionStatus browserConnectionStatus(const BrowserConnectionFacts& facts)
{
    // Checked first, so a client that is setting up counts as connecting even while a selected
    // profile is listed.
    if (facts.isSettingUp) {
        return BrowserConnectionStatus::connecting;
    }
    if (facts.hasSelectedProfile()) {
        return BrowserConnectionStatus::connected;
    }
    return facts.profiles.empty() ? BrowserConnectionStatus::disconnected : BrowserConnectionStatus::profileNeeded;
}

QString statusShortText(BrowserConnectionStatus status)
{
    // There is no default case, so compilers can warn when a new status is not handled;
    // disconnected leaves the switch for the return below.
    switch (status) {
    case BrowserConnectionStatus::connected:
        return shell_text::connectedShort;
    case BrowserConnectionStatus::connecting:
        return shell_text::connectingShort;
    case BrowserConnectionStatus::profileNeeded:
        return shell_text::profileNeededShort;
    case BrowserConnectionStatus::disconnected:
        break;
    }
    return shell_text::disconnectedShort;
}

QString statusTitle(BrowserConnectionStatus status)
{
    switch (status) {
    case BrowserConnectionStatus::connected:
        return shell_text::connectedTitle;
    case BrowserConnectionStatus::connecting:
        return shell_text::connectingTitle;
    case BrowserConnectionStatus::profileNeeded:
        return shell_text::profileNeededTitle;
    case BrowserConnectionStatus::disconnected:
        break;
    }
    return shell_text::disconnectedTitle;
}

QString connectionLabelText(BrowserConnectionStatus status)
{
    return shell_text::chromePrefix + statusShortText(status);
}

QString connectionTooltip(BrowserConnectionStatus status, const std::optional<std::string>& errorMessage)
{
    QStringList lines{statusTitle(status)};
    // Tested for presence, not for content: an empty message still adds an empty line between the
    // title and the hint.
    if (errorMessage) {
        lines << toQString(*errorMessage);
    }
    lines << shell_text::connectionClickHint;
    return lines.join(QLatin1Char('\n'));
}

BrowserConnectionGuidance
browserConnectionGuidance(const BrowserConnectionFacts& facts, bool chromeInstalled, bool extensionsAddressCopied)
{
    // Setting up does not come first here as it does in browserConnectionStatus: with a selected
    // profile listed during set-up, the status is connecting while the guidance is keepChromeOpen.
    if (facts.hasSelectedProfile()) {
        return BrowserConnectionGuidance::keepChromeOpen;
    }
    if (!facts.profiles.empty()) {
        return BrowserConnectionGuidance::chooseProfile;
    }
    // No profile is listed at this point, so a missing install button can only mean that the
    // client is setting up.
    if (!showsInstallButton(facts)) {
        return BrowserConnectionGuidance::awaitExtension;
    }
    // Comes before the look at chromeInstalled: once the address is copied, pasting it is the next
    // step whether or not Chrome was found.
    if (extensionsAddressCopied) {
        return BrowserConnectionGuidance::pasteExtensionsAddress;
    }
    return chromeInstalled ? BrowserConnectionGuidance::installExtension : BrowserConnectionGuidance::installChrome;
}

QString guidanceText(BrowserConnectionGuidance guidance, const QString& extensionFolder)
{
    switch (guidance) {
    case BrowserConnectionGuidance::keepChromeOpen:
        return shell_text::keepChromeOpenGuidance;
    case BrowserConnectionGuidance::chooseProfile:
        return shell_text::chooseProfileGuidance;
    case BrowserConnectionGuidance::awaitExtension:
        return shell_text::awaitExtensionGuidance;
    case BrowserConnectionGuidance::installChrome:
        return shell_text::installChromeGuidance(extensionFolder);
    case BrowserConnectionGuidance::pasteExtensionsAddress:
        return shell_text::pasteExtensionsAddressGuidance(extensionFolder);
    case BrowserConnectionGuidance::installExtension:
        break;
    }
    return shell_text::installExtensionGuidance(extensionFolder);
}

bool showsInstallButton(const BrowserConnectionFacts& facts)
{
    return !facts.isSettingUp && facts.profiles.empty();
}

int browserConnectionPopoverHeight(double contentHeight)
{
    // The limit is applied while the value is still a double, so a huge height is cut to 520
    // before the conversion to int: 300.2 gives 301, 812.5 gives 520.
    return static_cast<int>(std::min(std::ceil(contentHeight), double(browserConnectionPopoverMaximumHeight)));
}

QString shortProfileID(const std::string& id)
{
    // Cut after the conversion to QString, so the 8 counts its UTF-16 units and not the bytes of
    // the id.
    return toQString(id).left(8);
}

} // namespace tavlen::ui
