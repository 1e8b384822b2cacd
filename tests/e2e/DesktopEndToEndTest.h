#pragma once

#include "EndToEndTest.h"
#include "HeadedDesktop.h"

#include <string>
#include <vector>

namespace tavlen::test {

// The end-to-end road with Chromium headed on a desktop (HeadedDesktop) where a window of the user's stands
// maximised and active, Chromium running in the background as a user's Chrome does (no window of its own, the
// debugging bar shown). SetUp waits until Chrome's profile is connected, selected and idle.
class DesktopEndToEndTest : public EndToEndTest
{
protected:
    // screen: "WIDTHxHEIGHT".
    explicit DesktopEndToEndTest(const std::string& screen = "1920x1080");

    void SetUp() override;
    void TearDown() override;

    // Waits until the selected profile's status is known and no session is open or being cleaned up.
    void waitUntilChromeIdle();

    void startChromiumOnTheDesktop(const std::string& logName);
    // Kills Chromium and starts it again over the same profile; the client takes the profile up by itself.
    void restartChromiumOnTheDesktop();

    // Every window shown above the user's or made active, since the last time asked, outside the user's own
    // actions; expected to be none.
    void expectNothingCameOverTheUsersWindow();

    // The one window Chromium shows: the extension's capture window; waits for it.
    std::string captureWindow();

    // The user brings the capture window up from its task button, then goes back to their work: it stands shown
    // behind their window, which is on top and active again.
    void showBehindTheUsersWindow(const std::string& window);

    HeadedDesktop m_desktop;
    ScopedEnvironment m_displayVariable{"DISPLAY", m_desktop.display().c_str()};

private:
    std::size_t m_intrusionsSeen = 0;
};

} // namespace tavlen::test
