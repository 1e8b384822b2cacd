#pragma once

#include "BrowserClientState.h"
#include "BrowserConnection.h"
#include "ChromeLauncher.h"
#include "Completion.h"

#include <optional>
#include <string>
#include <vector>

namespace tavlen::test {

// A Chrome connection whose state the test sets directly, for views shown in states a live client passes through
// only briefly. Choices are recorded, not applied.
class StandInBrowserConnection final : public ui::BrowserConnection
{
public:
    const BrowserClientState& state() const override { return clientState; }

    bool canSelectProfile() const override { return canSelect; }

    QCoro::Task<void> selectProfile(std::string profileID) override
    {
        chosen.push_back(std::move(profileID));
        co_return;
    }

    BrowserClientState clientState;
    bool canSelect = true;
    std::vector<std::string> chosen;
};

// Chrome and the desktop as the test has them: Chrome found or not, openings recorded and answered as told.
// An opening of Chrome waits for chromeOutcome when the test set one.
class StandInChromeLauncher final : public ui::ChromeLauncher
{
public:
    std::optional<QString> chromeProgram() const override
    {
        ++chromeLookups;
        return chrome;
    }

    QCoro::Task<bool> openChrome(QString program) override
    {
        openedChrome.push_back(std::move(program));
        if (chromeOutcome) {
            co_return co_await chromeOutcome->wait();
        }
        co_return true;
    }

    bool isChromeRunning(const QString&) const override { return chromeRunning; }

    void showFolder(const QString& folder) override { shownFolders.push_back(folder); }

    std::optional<QString> chrome;
    bool chromeRunning = false;
    mutable int chromeLookups = 0;
    std::optional<Completion<bool>> chromeOutcome;
    std::vector<QString> openedChrome;
    std::vector<QString> shownFolders;
};

// A connected profile as the client lists it.
inline BrowserProfile listedProfile(const std::string& id, const std::string& name, bool selected = false)
{
    return BrowserProfile{.id = id, .profileName = name, .selected = selected, .version = "0.1.0", .connectionID = id};
}

} // namespace tavlen::test
