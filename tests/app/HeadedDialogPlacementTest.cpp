#include "AccessibleApp.h"
#include "BoundedWait.h"
#include "HeadedTavlenFixture.h"

#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

// A placement that goes wrong only now and then, in the order a busy desktop delivers events, shows in many shows.
constexpr int showsOfEach = 20;

// The panels on the screen: one at its top and one at its bottom, or one at its bottom only (as LXQt and Lubuntu lay
// them out), where the screen's corner, at which openbox builds a window's frame, lies inside the free area.
enum class Panels
{
    topAndBottom,
    bottomOnly,
};

// New monitor over the main window, its Discard changes? alert over New monitor, and the Add AI model sheet over
// Settings, each shown again and again beside the panels: every time it lands over the window it
// belongs to and inside the free area, whatever the order in which the desktop's placing and Tavlen's own requests
// arrive. The sheets of the main window and Settings' are two tests, which a busy machine runs each within the bound
// on one test. Tavlen traces its keeper, which a failure shows.
class HeadedDialogPlacementTest : public HeadedTavlenFixture,
                                  public ::testing::WithParamInterface<std::tuple<std::string, int, Panels>>
{
protected:
    // The window's frame once it stays: the same again after Tavlen's event loop has answered what it was handed
    // before (its answers to the desktop's events among it).
    std::optional<QRect> settledFrame(const QString& id)
    {
        std::optional<QRect> frame;
        const bool settled = waitUntil(
            [&] {
                frame = frameOf(id);
                if (!frame) {
                    return false;
                }
                trayMenu();
                return frameOf(id) == frame;
            },
            60s);
        EXPECT_TRUE(settled) << "never settled, at " << describe(frame);
        return frame;
    }

    // Notes the dialog's place, which must hold its owner's centre and lie inside the free area.
    void checkOver(const std::string& what, const QString& dialog, const QString& owner)
    {
        const auto frame = settledFrame(dialog);
        const auto ownerFrame = frameOf(owner);
        ++m_placements;
        if (!frame || !ownerFrame || !frame->contains(ownerFrame->center()) || !m_area.contains(*frame)) {
            m_misplaced.push_back(what + " at " + describe(frame) + " over " + describe(ownerFrame));
        }
    }

    QString awaitWindow(const QString& titlePattern)
    {
        std::optional<QString> found;
        EXPECT_TRUE(waitUntil([&] { return (found = window(titlePattern)).has_value(); }, 60s))
            << titlePattern.toStdString() << " did not show";
        return found.value_or(QString());
    }

    // Presses the shortcut of the owner's that opens a window and waits for that window. A key pressed just as the
    // desktop made the owner active can reach Tavlen before Qt takes the owner for the active window, and a shortcut
    // of the window is then not matched (1 show in about 30 on a busy machine): the user presses it again.
    QString openWith(const QString& keys, const QString& owner, const QString& titlePattern)
    {
        std::optional<QString> found;
        for (int press = 0; press < 3 && !found; ++press) {
            activate(owner);
            if (HasFatalFailure()) {
                return {};
            }
            key(keys);
            (void)waitUntil([&] { return (found = window(titlePattern)).has_value(); }, 20s);
        }
        EXPECT_TRUE(found.has_value()) << titlePattern.toStdString() << " did not show after three presses of "
                                       << keys.toStdString();
        return found.value_or(QString());
    }

    void awaitGone(const QString& titlePattern)
    {
        EXPECT_TRUE(waitUntil([&] { return !window(titlePattern); }, 60s)) << titlePattern.toStdString() << " stayed";
    }

    void activate(const QString& id)
    {
        ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}));
    }

    // Tavlen beside the panels, its main window framed inside the free area and on the accessibility bus; the main
    // window's id.
    QString start()
    {
        const auto& [manager, fontDpi, panels] = GetParam();
        m_environment.insert(QStringLiteral("TAVLEN_KEEPER_TRACE"), QStringLiteral("1"));
        const Desktop desktop{.manager = QString::fromStdString(manager), .fontDpi = fontDpi};
        if (panels == Panels::topAndBottom) {
            startBetweenTwoPanels(desktop);
        } else {
            startAccessibilityBus();
            if (!HasFatalFailure()) {
                startOnSmallScreen(desktop);
            }
            if (!HasFatalFailure()) {
                addPanel(m_bottomPanel, ScreenEdge::bottom, 24);
            }
        }
        if (HasFatalFailure()) {
            return {};
        }
        m_area = workArea();
        const QString main = awaitWindow(QStringLiteral("Tavlen"));
        std::optional<QRect> mainFrame;
        EXPECT_TRUE(framedInside(main, m_area, mainFrame)) << "main window " << describe(mainFrame);
        m_app.connect(m_bus.address(), m_pid);
        EXPECT_TRUE(waitUntil([&] { return m_app.join(); }, 60s)) << "tavlen is not on the accessibility bus";
        return main;
    }

    void expectEveryPlacementOver()
    {
        std::string misplaced;
        for (const std::string& placement : m_misplaced) {
            misplaced += "\n  " + placement;
        }
        EXPECT_TRUE(m_misplaced.empty()) << m_misplaced.size() << " of " << m_placements
                                         << " placements not over their window inside " << describe(m_area) << ":"
                                         << misplaced;
        terminate();
    }

    AccessibleApp m_app;
    QRect m_area;
    int m_placements = 0;
    std::vector<std::string> m_misplaced;
};

TEST_P(HeadedDialogPlacementTest, NewMonitorAndItsAlertLandOverTheirWindows)
{
    const QString main = start();
    ASSERT_FALSE(HasFailure());
    const QString newMonitor = QStringLiteral("New monitor");
    const QString discard = QStringLiteral("Discard changes\\?"); // a pattern: the title's question mark, escaped
    for (int show = 1; show <= showsOfEach; ++show) {
        SCOPED_TRACE("New monitor, show " + std::to_string(show));
        const QString sheet = openWith(QStringLiteral("ctrl+n"), main, newMonitor);
        ASSERT_FALSE(HasFailure());
        checkOver("New monitor", sheet, main);
        // A typed name makes Escape ask before it throws the name away.
        ASSERT_NO_FATAL_FAILURE(activate(sheet));
        key(QStringLiteral("x"));
        key(QStringLiteral("Escape"));
        const QString alert = awaitWindow(discard);
        ASSERT_FALSE(HasFailure());
        checkOver("Discard changes?", alert, sheet);
        key(QStringLiteral("Escape")); // Keep editing
        awaitGone(discard);
        checkOver("New monitor after its alert", sheet, main);
        ASSERT_NO_FATAL_FAILURE(activate(sheet));
        key(QStringLiteral("ctrl+a"));
        key(QStringLiteral("BackSpace"));
        key(QStringLiteral("Escape"));
        awaitGone(newMonitor);
        ASSERT_FALSE(HasFailure());
    }
    expectEveryPlacementOver();
}

TEST_P(HeadedDialogPlacementTest, TheAddModelSheetLandsOverSettings)
{
    const QString main = start();
    ASSERT_FALSE(HasFailure());
    const QString settings = openWith(QStringLiteral("ctrl+comma"), main, QStringLiteral("Tavlen Settings"));
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(chooseSettingsPane(QStringLiteral("models")));
    const QString addModel = QStringLiteral("Add AI model");
    for (int show = 1; show <= showsOfEach; ++show) {
        SCOPED_TRACE("Add AI model, show " + std::to_string(show));
        ASSERT_NO_FATAL_FAILURE(pressAddModel(m_app));
        const QString sheet = awaitWindow(addModel);
        ASSERT_FALSE(HasFailure());
        checkOver("Add AI model", sheet, settings);
        ASSERT_NO_FATAL_FAILURE(activate(sheet));
        key(QStringLiteral("Escape"));
        awaitGone(addModel);
        ASSERT_FALSE(HasFailure());
    }
    expectEveryPlacementOver();
}

std::string nameOf(const ::testing::TestParamInfo<HeadedDialogPlacementTest::ParamType>& row)
{
    return std::get<0>(row.param) + "_Dpi" + std::to_string(std::get<1>(row.param));
}

INSTANTIATE_TEST_SUITE_P(WindowManager,
                         HeadedDialogPlacementTest,
                         ::testing::Combine(::testing::Values(std::string("openbox"), std::string("metacity")),
                                            ::testing::Values(96, 168),
                                            ::testing::Values(Panels::topAndBottom)),
                         nameOf);

INSTANTIATE_TEST_SUITE_P(BottomPanelOnly,
                         HeadedDialogPlacementTest,
                         ::testing::Combine(::testing::Values(std::string("openbox")),
                                            ::testing::Values(96, 168),
                                            ::testing::Values(Panels::bottomOnly)),
                         nameOf);

} // namespace
} // namespace tavlen::test
