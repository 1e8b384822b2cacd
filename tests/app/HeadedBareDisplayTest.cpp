#include "BoundedWait.h"
#include "HeadedTavlenFixture.h"

#include <QPoint>
#include <QRect>

#include <gtest/gtest.h>

#include <optional>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

// The real tavlen on a 1366×768 display that no window manager manages: no frames, and windows stay where Tavlen or
// the user puts them. Tavlen traces its keeper, which a failure shows.
class HeadedBareDisplayTest : public HeadedTavlenFixture
{
protected:
    void startWithoutAWindowManager()
    {
        m_environment.insert(QStringLiteral("TAVLEN_KEEPER_TRACE"), QStringLiteral("1"));
        startThroughXvfb(
            {QStringLiteral("-s"), QStringLiteral("-screen 0 1366x768x24")},
            {QStringLiteral("sh"),
             QStringLiteral("-c"),
             QStringLiteral("echo \"$DISPLAY $XAUTHORITY\" > \"$1\"; echo $$ > \"$2\"; shift 2; exec \"$@\""),
             QStringLiteral("sh")},
            {builtProgram()},
            QProcess::ForwardedChannels);
    }

    // Gives the window the keyboard, as a click in it would: no window manager does.
    void focus(const QString& id)
    {
        ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}));
    }

    // Where the window is once it stays: the same again after Tavlen's event loop has answered what it was handed
    // before (its answers to the window's own resizes among it).
    std::optional<QRect> settledClient(const QString& id)
    {
        std::optional<QRect> client;
        const bool settled = waitUntil(
            [&] {
                client = clientOf(id);
                if (!client) {
                    return false;
                }
                trayMenu();
                return clientOf(id) == client;
            },
            60s);
        EXPECT_TRUE(settled) << "never settled, at " << describe(client);
        return client;
    }
};

// Settings moved by the user stays where they put it as it changes its pane and grows.
TEST_F(HeadedBareDisplayTest, SettingsStaysWhereTheUserMovedItAsItChangesPane)
{
    startWithoutAWindowManager();
    ASSERT_FALSE(HasFatalFailure());
    std::optional<QString> main;
    ASSERT_TRUE(waitUntil([&] { return (main = window(QStringLiteral("Tavlen"))).has_value(); }, 60s))
        << "the main window did not show";
    ASSERT_NO_FATAL_FAILURE(focus(*main));
    key(QStringLiteral("ctrl+comma"));
    std::optional<QString> settings;
    ASSERT_TRUE(waitUntil([&] { return (settings = window(QStringLiteral("Tavlen Settings"))).has_value(); }, 60s))
        << "Settings did not show";
    const auto shown = settledClient(*settings);
    ASSERT_TRUE(shown);

    const QPoint moved(30, 30);
    ASSERT_TRUE(run(QStringLiteral("xdotool"),
                    {QStringLiteral("windowmove"), *settings, QString::number(moved.x()), QString::number(moved.y())}));
    std::optional<QRect> client;
    ASSERT_TRUE(waitUntil(
        [&] {
            client = clientOf(*settings);
            return client && client->topLeft() == moved;
        },
        60s))
        << "not moved: at " << describe(client);
    ASSERT_NO_FATAL_FAILURE(focus(*settings));
    for (const QString& pane : {QStringLiteral("models"), QStringLiteral("apiKeys")}) {
        SCOPED_TRACE(pane.toStdString());
        ASSERT_NO_FATAL_FAILURE(chooseSettingsPane(pane));
        client = settledClient(*settings);
        EXPECT_TRUE(client && client->topLeft() == moved)
            << "shown at " << describe(shown) << ", moved to " << moved.x() << "," << moved.y() << ", now at "
            << describe(client);
    }
    terminate();
}

} // namespace
} // namespace tavlen::test
