/*
 * Runs the end-to-end road with a headed Chromium and checks that its windows leave the user's
 * window on top. SetUp brings up the client, then the browser, then selects the profile; it does
 * not call the base's SetUp, which would start a headless browser. The desktop's watch gathers
 * intrusions for the whole test, and showBehindTheUsersWindow, which moves windows on purpose,
 * pauses it.
 */
#include "DesktopEndToEndTest.h"

#include "BoundedWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace tavlen::test {

namespace {

std::string lines(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const auto& text : texts) {
        joined += text + "\n";
    }
    return joined;
}

} // namespace

// m_displayVariable takes its value from m_desktop.display(), so the desktop has to stay declared
// before it.
DesktopEndToEndTest::DesktopEndToEndTest(const std::string& screen)
    : m_desktop(screen)
{}

void DesktopEndToEndTest::SetUp()
{
    ASSERT_TRUE(m_desktop.waitUntilUserOnTop(connectBound)) << "the user's window did not come up active";
    finish(SQLiteProviderKeyStore(m_database, ModelSelection::Provider::openAI).save("sk-end-to-end"));
    m_client->start();
    ASSERT_TRUE(waitUntil([&] { return !m_client->state().isSettingUp(); }, connectBound));
    ASSERT_EQ(m_client->state().connectionError(), std::nullopt);
    startChromiumOnTheDesktop("chromium.log");
    const std::string profile = waitForProfile();
    ASSERT_FALSE(profile.empty()) << "Chromium's extension never said hello\n" << m_chromium->extensionLog();
    waitBounded(m_client->selectProfile(profile), connectBound);
    waitUntilChromeIdle();
}

void DesktopEndToEndTest::waitUntilChromeIdle()
{
    ASSERT_TRUE(waitUntil([&] { return !m_client->state().checkingStatus() && m_client->isIdle(); }, connectBound))
        << "the selected profile did not become idle\n"
        << m_chromium->extensionLog();
}

void DesktopEndToEndTest::TearDown()
{
    // The base goes first, so that a failure it adds while stopping the client or Chromium also
    // prints the stack.
    EndToEndTest::TearDown();
    if (HasFailure()) {
        std::cerr << "The window stack at the end: ";
        for (const auto& window : m_desktop.stack()) {
            std::cerr << window.id << (window.hidden ? "/hidden " : "/shown ");
        }
        std::cerr << "(the user's window is " << m_desktop.userWindow() << ")\n";
    }
}

void DesktopEndToEndTest::startChromiumOnTheDesktop(const std::string& logName)
{
    m_chromium = std::make_unique<ChromiumProcess>(
        m_home / "config" / "chromium", m_home / logName, ChromiumProcess::Screen::desktop);
}

void DesktopEndToEndTest::restartChromiumOnTheDesktop()
{
    ASSERT_TRUE(m_chromium->stop()) << "Chromium left processes behind";
    // Without this wait, a later waitForProfile could return the killed browser's profile, still
    // listed in the client's state.
    ASSERT_TRUE(waitUntil([&] { return m_client->state().profiles().empty(); }, connectBound))
        << "the killed browser's connection stayed";
    startChromiumOnTheDesktop("chromium-again.log");
}

void DesktopEndToEndTest::expectNothingCameOverTheUsersWindow()
{
    const std::vector<std::string> intrusions = m_desktop.intrusions();
    // The list keeps growing, so only its new end is compared: with 2 seen before and 3 now, just
    // the third is reported. Moving the mark afterwards keeps one intrusion from failing later
    // calls too.
    EXPECT_EQ(lines({intrusions.begin() + static_cast<std::ptrdiff_t>(m_intrusionsSeen), intrusions.end()}), "");
    m_intrusionsSeen = intrusions.size();
}

std::string DesktopEndToEndTest::captureWindow()
{
    std::string found;
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::vector<std::string> others = m_desktop.otherWindows();
            found = others.empty() ? std::string() : others.back();
            return !found.empty();
        },
        connectBound))
        << "Chromium shows no window";
    return found;
}

void DesktopEndToEndTest::showBehindTheUsersWindow(const std::string& window)
{
    // Raising the capture window would count as an intrusion, so the watch rests until the user's
    // window has been activated again.
    m_desktop.pauseWatch();
    ASSERT_TRUE(m_desktop.run({"wmctrl", "-i", "-a", window}));
    ASSERT_TRUE(m_desktop.waitFor([&](const auto&, const auto& active) { return active == window; }, connectBound))
        << "the capture window did not come up";
    ASSERT_TRUE(m_desktop.run({"wmctrl", "-i", "-a", m_desktop.userWindow()}));
    ASSERT_TRUE(m_desktop.watch(connectBound)) << "the user's window did not come back on top";
    // The user's window being active does not show that the other one is still there, so the stack
    // is asked whether it is unhidden.
    const std::vector<HeadedDesktop::Window> stack = m_desktop.stack();
    ASSERT_TRUE(std::any_of(stack.begin(), stack.end(), [&](const auto& shown) {
        return shown.id == window && !shown.hidden;
    })) << "the capture window is not shown";
}

} // namespace tavlen::test
