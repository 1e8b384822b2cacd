#include "BoundedWait.h"
#include "HeadedTavlenFixture.h"

#include <QRect>
#include <QSize>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

// The main window as a new user meets it at large desktop fonts on a small screen whose panel is up before Tavlen
// starts, as at a login: the window's usual size is taller than the free area.
class HeadedMainWindowAtFontDpiTest : public HeadedTavlenFixture
{
protected:
    // What the keeper saw and did comes with tavlen's output when a test fails.
    HeadedMainWindowAtFontDpiTest()
    {
        m_environment.insert(QStringLiteral("TAVLEN_KEEPER_TRACE"), QStringLiteral("1"));
    }

    // Tavlen after the desktop's panel at the screen's top; its tray stays the D-Bus one.
    void startBelowAPanel(const std::string& manager, int fontDpi)
    {
        m_environment.insert(QStringLiteral("TAVLEN_SESSION_TRAY"), QStringLiteral("xembed"));
        startOnSmallScreen({.manager = QString::fromStdString(manager), .fontDpi = fontDpi});
        ASSERT_FALSE(HasFatalFailure());
        m_area = workArea();
        ASSERT_EQ(m_area, QRect(0, 24, 1366, 744));
        ASSERT_TRUE(waitUntil([&] { return (m_main = window(QStringLiteral("Tavlen"))).has_value(); }, 60s))
            << "the main window did not show";
    }

    // Waits until the window lies in the free area and takes its height: only the window's size steps may leave a few
    // pixels.
    testing::AssertionResult takesTheFreeAreasHeight()
    {
        constexpr int stepsLeave = 16;
        std::optional<QRect> frame;
        if (waitUntil(
                [&] {
                    frame = frameOf(*m_main);
                    return frame && m_area.contains(*frame) && frame->height() >= m_area.height() - stepsLeave;
                },
                60s)) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "framed at " << describe(frame) << " around "
                                           << describe(clientOf(*m_main)) << " in " << describe(m_area);
    }

    // Sized and moved as the user would, then closed and opened again: it comes back where it was left.
    void expectBackWhereTheUserLeftIt(const QRect& asked)
    {
        ASSERT_TRUE(run(
            QStringLiteral("xdotool"),
            {QStringLiteral("windowsize"), *m_main, QString::number(asked.width()), QString::number(asked.height())}));
        ASSERT_TRUE(
            run(QStringLiteral("xdotool"),
                {QStringLiteral("windowmove"), *m_main, QString::number(asked.x()), QString::number(asked.y())}));
        std::optional<QRect> client;
        ASSERT_TRUE(waitUntil([&] { return (client = clientOf(*m_main)) == asked; }, 60s))
            << "the user's size and place were not taken: " << describe(client);
        std::optional<QRect> left;
        ASSERT_TRUE(frameSettlesInside(*m_main, m_area, left)) << describe(left);

        ASSERT_TRUE(run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), *m_main}));
        ASSERT_TRUE(waitUntil([&] { return !window(QStringLiteral("Tavlen")); }, 60s)) << "the main window stayed";
        ASSERT_EQ(startAgain({}), 0);
        ASSERT_TRUE(waitUntil([&] { return (m_main = window(QStringLiteral("Tavlen"))).has_value(); }, 60s))
            << "the main window did not show again";
        std::optional<QRect> back;
        EXPECT_TRUE(waitUntil([&] { return (back = frameOf(*m_main)) == left; }, 60s))
            << "left at " << describe(left) << ", back at " << describe(back);
    }

    QRect m_area;
    std::optional<QString> m_main;
};

class HeadedMainWindowFirstShownAtFontDpiTest : public HeadedMainWindowAtFontDpiTest,
                                                public ::testing::WithParamInterface<std::tuple<std::string, int>>
{};

// Where the window's usual size does not fit, it takes the free area's height: the body under the monitor's header
// is what is short at these fonts. Its first size was reckoned
// with the frame Tavlen expects before the desktop tells its own, a title bar scaled with the fonts (90 px at 225 %),
// and stayed so: 71 px of the area above the window were left unused under openbox.
TEST_P(HeadedMainWindowFirstShownAtFontDpiTest, TakesTheFreeAreasHeightWhereItsUsualSizeDoesNotFit)
{
    const auto& [manager, fontDpi] = GetParam();
    ASSERT_NO_FATAL_FAILURE(startBelowAPanel(manager, fontDpi));
    EXPECT_TRUE(takesTheFreeAreasHeight());
    terminate();
}

INSTANTIATE_TEST_SUITE_P(WindowManager,
                         HeadedMainWindowFirstShownAtFontDpiTest,
                         ::testing::Combine(::testing::Values(std::string("openbox"), std::string("metacity")),
                                            ::testing::Values(144, 216)),
                         [](const ::testing::TestParamInfo<HeadedMainWindowFirstShownAtFontDpiTest::ParamType>& row) {
                             return std::get<0>(row.param) + "_Dpi" + std::to_string(std::get<1>(row.param));
                         });

// Closed and opened again, the main window comes back at the size and place the user gave it, also where its
// monitor's texts wrap at that width: its least size had been reckoned before it had a monitor, and was reckoned again
// only as it showed again, so it came back taller than it was left.
TEST_F(HeadedMainWindowAtFontDpiTest, ComesBackAsTheUserLeftItWithAMonitor)
{
    ASSERT_NO_FATAL_FAILURE(startBelowAPanel("openbox", 144));
    // Where the user first sees it, once the desktop told its frame.
    ASSERT_TRUE(takesTheFreeAreasHeight());
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *m_main}));
    ASSERT_NO_FATAL_FAILURE(createMonitor(QStringLiteral("Prices")));
    std::optional<QRect> frame;
    ASSERT_TRUE(frameSettlesInside(*m_main, m_area, frame)) << describe(frame);
    const auto client = clientOf(*m_main);
    const auto least = sizeHint(*m_main, "minimum");
    ASSERT_TRUE(client && least);
    // Narrower than it opened, where the monitor's texts wrap, and as short as it allows: a length between two of Qt's
    // pixels at 150 % can come back a device pixel off, which is not what this is about.
    const int frameBottom = frame->bottom() - client->bottom();
    const int height = least->height();
    const int top = std::min(60, m_area.bottom() + 1 - frameBottom - height);
    ASSERT_NO_FATAL_FAILURE(expectBackWhereTheUserLeftIt(QRect(150, top, 1100, height)));
    terminate();
}

} // namespace
} // namespace tavlen::test
