#include "BoundedWait.h"
#include "HeadedTavlenFixture.h"

#include <QProcess>
#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

// A panel that comes after the main window has shown, as at a login where Tavlen starts before the panel, at a font
// resolution where Qt tells the manager a size step of two device pixels.
struct PanelArrival
{
    int fontDpi;
    ScreenEdge edge;
    int height;
};

void PrintTo(const PanelArrival& panel, std::ostream* out)
{
    *out << (panel.edge == ScreenEdge::top ? "top" : "bottom") << " panel of " << panel.height << " px at font DPI "
         << panel.fontDpi;
}

// The main window moves and shrinks into what the panel leaves free, under managers that treat a size that is not a
// whole number of steps differently (metacity takes it to the next step up, openbox to the next step down, xfwm4 as
// it is), and under metacity with and without its compositor, whose frames differ.
class HeadedPanelArrivesTest : public HeadedTavlenFixture,
                               public ::testing::WithParamInterface<std::tuple<std::string, PanelArrival>>
{
protected:
    ~HeadedPanelArrivesTest() override { end(m_panel); }

    // Waits until the window's frame lies wholly in the area and reads the same again once tavlen's event loop has
    // answered, so that a frame that only passes through the area, before tavlen has handled the move and the manager
    // what tavlen then asked, does not count. False (with the last frame seen) when it never does.
    bool settledInside(const QString& id, const QRect& area, std::optional<QRect>& frame)
    {
        return waitUntil(
            [&] {
                frame = frameOf(id);
                if (!frame || !area.contains(*frame)) {
                    return false;
                }
                trayMenu();
                const auto again = frameOf(id);
                const bool same = again == frame;
                frame = again;
                return same;
            },
            60s);
    }

    // The sizes the window asks the manager for (WM_NORMAL_HINTS), on one line.
    QString sizeHints(const QString& id)
    {
        return run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_NORMAL_HINTS")})
            .value_or(QString())
            .simplified();
    }

    QProcess m_panel;
};

TEST_P(HeadedPanelArrivesTest, TheMainWindowEndsInsideTheFreeArea)
{
    const auto& [manager, panel] = GetParam();
    startOnSmallScreen({.manager = QString::fromStdString(manager), .fontDpi = panel.fontDpi});
    ASSERT_FALSE(HasFatalFailure());
    const QRect screen = workArea();
    ASSERT_EQ(screen, QRect(0, 0, 1366, 768));
    std::optional<QString> main;
    ASSERT_TRUE(waitUntil([&] { return (main = window(QStringLiteral("Tavlen"))).has_value(); }, 60s))
        << "the main window did not show";
    std::optional<QRect> frame;
    ASSERT_TRUE(settledInside(*main, screen, frame)) << "main window shown at " << describe(frame);

    addPanel(m_panel, panel.edge, panel.height);
    ASSERT_FALSE(HasFatalFailure());
    const QRect area = workArea();
    EXPECT_TRUE(settledInside(*main, area, frame))
        << "main window framed at " << describe(frame) << " around " << describe(clientOf(*main)) << ", free "
        << describe(area) << ", asking " << sizeHints(*main).toStdString();
    terminate();
}

std::string rowName(const ::testing::TestParamInfo<HeadedPanelArrivesTest::ParamType>& row)
{
    const auto& [manager, panel] = row.param;
    std::string name = manager;
    std::replace(name.begin(), name.end(), '-', '_');
    return name + "_Dpi" + std::to_string(panel.fontDpi) + (panel.edge == ScreenEdge::top ? "Top" : "Bottom") +
           std::to_string(panel.height);
}

INSTANTIATE_TEST_SUITE_P(WindowManager,
                         HeadedPanelArrivesTest,
                         ::testing::Combine(::testing::Values(std::string("metacity"),
                                                              std::string("metacity-no-compositor"),
                                                              std::string("openbox"),
                                                              std::string("xfwm4")),
                                            ::testing::Values(PanelArrival{144, ScreenEdge::bottom, 27},
                                                              PanelArrival{168, ScreenEdge::top, 40})),
                         rowName);

} // namespace
} // namespace tavlen::test
