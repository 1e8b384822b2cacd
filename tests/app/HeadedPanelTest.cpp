#include "BoundedWait.h"
#include "HeadedTavlenFixture.h"

#include <QProcess>
#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

struct Panel
{
    ScreenEdge edge;
    int height;
};

// Panels that come after the main window has shown, one after the other, as at a login where Tavlen starts before the
// panels, at a font resolution where Qt tells the manager a size step of two device pixels.
struct PanelArrival
{
    int fontDpi;
    std::vector<Panel> panels;
};

void PrintTo(const PanelArrival& arrival, std::ostream* out)
{
    for (const Panel& panel : arrival.panels) {
        *out << (panel.edge == ScreenEdge::top ? "top" : "bottom") << " panel of " << panel.height << " px, ";
    }
    *out << "font DPI " << arrival.fontDpi;
}

// The main window moves and shrinks into what the panels leave free, under managers that treat a size that is not a
// whole number of steps differently (metacity takes it to the next step up, openbox to the next step down, xfwm4 as
// it is), and under metacity with and without its compositor, whose frames differ.
class HeadedPanelArrivesTest : public HeadedTavlenFixture,
                               public ::testing::WithParamInterface<std::tuple<std::string, PanelArrival>>
{
protected:
    // What the keeper saw and did comes with tavlen's output when the window is left past the area.
    HeadedPanelArrivesTest() { m_environment.insert(QStringLiteral("TAVLEN_KEEPER_TRACE"), QStringLiteral("1")); }

    ~HeadedPanelArrivesTest() override
    {
        for (QProcess& panel : m_panels) {
            end(panel);
        }
    }

    // The sizes the window asks the manager for (WM_NORMAL_HINTS), on one line.
    QString sizeHints(const QString& id)
    {
        return run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_NORMAL_HINTS")})
            .value_or(QString())
            .simplified();
    }

    std::array<QProcess, 2> m_panels;
};

TEST_P(HeadedPanelArrivesTest, TheMainWindowEndsInsideTheFreeArea)
{
    const auto& [manager, arrival] = GetParam();
    ASSERT_LE(arrival.panels.size(), m_panels.size());
    startOnSmallScreen({.manager = QString::fromStdString(manager), .fontDpi = arrival.fontDpi});
    ASSERT_FALSE(HasFatalFailure());
    const QRect screen = workArea();
    ASSERT_EQ(screen, QRect(0, 0, 1366, 768));
    std::optional<QString> main;
    ASSERT_TRUE(waitUntil([&] { return (main = window(QStringLiteral("Tavlen"))).has_value(); }, 60s))
        << "the main window did not show";
    std::optional<QRect> frame;
    ASSERT_TRUE(frameSettlesInside(*main, screen, frame)) << "main window shown at " << describe(frame);

    for (std::size_t index = 0; index < arrival.panels.size(); ++index) {
        addPanel(m_panels[index], arrival.panels[index].edge, arrival.panels[index].height);
        ASSERT_FALSE(HasFatalFailure());
    }
    const QRect area = workArea();
    EXPECT_TRUE(frameSettlesInside(*main, area, frame))
        << "main window framed at " << describe(frame) << " around " << describe(clientOf(*main)) << ", free "
        << describe(area) << ", asking " << sizeHints(*main).toStdString();
    terminate();
}

std::string rowName(const ::testing::TestParamInfo<HeadedPanelArrivesTest::ParamType>& row)
{
    const auto& [manager, arrival] = row.param;
    std::string name = manager;
    std::replace(name.begin(), name.end(), '-', '_');
    name += "_Dpi" + std::to_string(arrival.fontDpi);
    for (const Panel& panel : arrival.panels) {
        name += (panel.edge == ScreenEdge::top ? "Top" : "Bottom") + std::to_string(panel.height);
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    WindowManager,
    HeadedPanelArrivesTest,
    ::testing::Combine(::testing::Values(std::string("metacity"),
                                         std::string("metacity-no-compositor"),
                                         std::string("openbox"),
                                         std::string("xfwm4")),
                       ::testing::Values(PanelArrival{144, {{ScreenEdge::bottom, 27}}},
                                         PanelArrival{168, {{ScreenEdge::top, 40}}},
                                         // Under composited metacity, two panels one after the other had left
                                         // the window past the area where each alone had not.
                                         PanelArrival{168, {{ScreenEdge::top, 40}, {ScreenEdge::bottom, 27}}})),
    rowName);

} // namespace
} // namespace tavlen::test
