#include "AccessibleApp.h"
#include "BoundedWait.h"
#include "HeadedTavlenFixture.h"
#include "MonitorWithReadings.h"

#include <QProcess>
#include <QRect>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace tavlen::test {
namespace {

using namespace std::chrono_literals;

// Tavlen's windows on its desktop, read as the desktop sees them: where the manager frames them, what size they ask
// for, how much of the screen is free.
class HeadedWindowsTest : public HeadedTavlenFixture
{
protected:
    // Waits until tavlen's tray icon is in the panel, which maps the icon's window as it embeds it: tavlen runs.
    void awaitEmbeddedTrayIcon()
    {
        ASSERT_TRUE(waitUntil(
            [&] {
                return run(QStringLiteral("xdotool"),
                           {QStringLiteral("search"),
                            QStringLiteral("--onlyvisible"),
                            QStringLiteral("--pid"),
                            QString::number(m_pid)})
                    .has_value();
            },
            60s))
            << "no tray icon in the panel";
    }

    bool hasIcon(const QString& id)
    {
        return run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_ICON")})
            .value_or(QString())
            .contains(QStringLiteral("_NET_WM_ICON(CARDINAL) ="));
    }

    // Waits until the window has taken the size it asks for (a window of fixed size), give or take a pixel, with its
    // frame wholly in the area; false (with the last frame seen) when it never does.
    bool settledInside(const QString& id, const QRect& area, std::optional<QRect>& frame)
    {
        return waitUntil(
            [&] {
                const auto asked = sizeHint(id, "maximum");
                const auto client = clientOf(id);
                frame = frameOf(id);
                // A manager may take a pixel off a window that would end exactly at the area's edge.
                return asked && client && std::abs(client->width() - asked->width()) <= 1 &&
                       std::abs(client->height() - asked->height()) <= 1 && frame && area.contains(*frame);
            },
            60s);
    }

    // The whole screen is free; the main window shows wholly on it.
    void expectMainWindowShownWholly(const QRect& screen, std::optional<QString>& main, std::optional<QRect>& frame)
    {
        ASSERT_EQ(screen, QRect(0, 0, 1366, 768));
        ASSERT_TRUE(waitUntil([&] { return (main = window(QStringLiteral("Tavlen"))).has_value(); }, 60s))
            << "the main window did not show";
        EXPECT_TRUE(framedInside(*main, screen, frame)) << "main window " << describe(frame);
    }
};

TEST_F(HeadedWindowsTest, TheMainWindowAndSettingsOpenWhollyOnASmallScreenWithTavlensIcon)
{
    startOnSmallScreen();
    const QRect screen = workArea();
    std::optional<QString> main;
    std::optional<QRect> mainFrame;
    expectMainWindowShownWholly(screen, main, mainFrame);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(hasIcon(*main));

    // A panel that comes after the window, as at a login where Tavlen starts before the panel: the window moves off it.
    QProcess panel;
    addPanel(panel, ScreenEdge::bottom, 60);
    ASSERT_FALSE(HasFatalFailure());
    const QRect belowPanel(0, 0, 1366, 708);
    EXPECT_TRUE(framedInside(*main, belowPanel, mainFrame)) << "main window above the panel " << describe(mainFrame);
    panel.kill();
    panel.waitForFinished(30000);
    ASSERT_TRUE(waitUntil([&] { return workArea() == screen; }, 60s));

    // Settings, from the keyboard in the main window.
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *main}));
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+comma")}));
    std::optional<QString> settings;
    ASSERT_TRUE(waitUntil([&] { return (settings = window(QStringLiteral("Tavlen Settings"))).has_value(); }, 60s))
        << "Settings did not show";
    std::optional<QRect> settingsFrame;
    EXPECT_TRUE(framedInside(*settings, screen, settingsFrame)) << "Settings " << describe(settingsFrame);
    EXPECT_TRUE(hasIcon(*settings));
    ASSERT_TRUE(mainFrame && settingsFrame);
    const QPoint offset = settingsFrame->center() - mainFrame->center();
    // Within what openbox draws differently around a window of fixed size (no grip at its bottom edge).
    EXPECT_LE(std::abs(offset.x()), 4) << describe(settingsFrame) << " over " << describe(mainFrame);
    EXPECT_LE(std::abs(offset.y()), 4) << describe(settingsFrame) << " over " << describe(mainFrame);

    // The taller AI models pane: its bottom row, with Add model, stays on the screen.
    const int generalHeight = settingsFrame->height();
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+Tab")}));
    EXPECT_TRUE(waitUntil(
        [&] {
            settingsFrame = frameOf(*settings);
            return settingsFrame && settingsFrame->height() > generalHeight && screen.contains(*settingsFrame);
        },
        60s))
        << "Settings on AI models " << describe(settingsFrame);
    terminate();
}

// Larger desktop fonts (125 % and 150 % on a small laptop's screen) scale every window: each still fits the screen's
// free area, Settings on every pane (a pane taller than the area scrolls inside it), and the main window can be made
// no larger than the area either.
class HeadedWindowsAtFontDpiTest : public HeadedWindowsTest, public ::testing::WithParamInterface<int>
{};

TEST_P(HeadedWindowsAtFontDpiTest, EveryWindowFitsTheScreensFreeArea)
{
    startOnSmallScreen({.fontDpi = GetParam()});
    const QRect screen = workArea();
    std::optional<QString> main;
    std::optional<QRect> mainFrame;
    expectMainWindowShownWholly(screen, main, mainFrame);
    ASSERT_FALSE(HasFatalFailure());
    const auto minimum = sizeHint(*main, "minimum");
    ASSERT_TRUE(minimum && mainFrame);
    const QRect client = clientOf(*main).value_or(QRect());
    EXPECT_LE(minimum->width() + mainFrame->width() - client.width(), screen.width());
    EXPECT_LE(minimum->height() + mainFrame->height() - client.height(), screen.height())
        << "the main window's least height " << minimum->height();

    // Each pane of Settings, from the keyboard.
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *main}));
    key(QStringLiteral("ctrl+comma"));
    std::optional<QString> settings;
    ASSERT_TRUE(waitUntil([&] { return (settings = window(QStringLiteral("Tavlen Settings"))).has_value(); }, 60s))
        << "Settings did not show";
    for (const QString& pane : {QStringLiteral("general"), QStringLiteral("models"), QStringLiteral("apiKeys")}) {
        SCOPED_TRACE(pane.toStdString());
        ASSERT_NO_FATAL_FAILURE(chooseSettingsPane(pane));
        std::optional<QRect> frame;
        EXPECT_TRUE(settledInside(*settings, screen, frame))
            << "Settings " << describe(frame) << " around " << describe(clientOf(*settings)) << ", asking for "
            << sizeHint(*settings, "maximum").value_or(QSize()).height();
    }
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([&] { return !window(QStringLiteral("Tavlen Settings")); }, 60s));

    // The new monitor sheet, over the main window.
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *main}));
    key(QStringLiteral("ctrl+n"));
    std::optional<QString> sheet;
    ASSERT_TRUE(waitUntil([&] { return (sheet = window(QStringLiteral("New monitor"))).has_value(); }, 60s))
        << "the new monitor sheet did not show";
    std::optional<QRect> sheetFrame;
    EXPECT_TRUE(framedInside(*sheet, screen, sheetFrame)) << "new monitor " << describe(sheetFrame);
    terminate();
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         HeadedWindowsAtFontDpiTest,
                         ::testing::Values(0, 120, 144),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return row.param == 0 ? std::string("Default") : "Dpi" + std::to_string(row.param);
                         });

// Every pane of the main window and of Settings scrolls to its last control, with a panel along the screen's bottom:
// each pane lies inside its window, which lies inside the free area, and so do its scroll bars. Read as a screen
// reader reads the windows, and moved as it moves them (scroll bars to their ends, tabs chosen).
class HeadedPanesAtFontDpiTest : public HeadedWindowsAtFontDpiTest
{
protected:
    ~HeadedPanesAtFontDpiTest() override { end(m_panel); }

    // Tavlen at the test's font resolution on the small screen with a panel along its bottom, its main window shown
    // inside the free area and Tavlen on the accessibility bus.
    void startAboveABottomPanel(AccessibleApp& app)
    {
        startAccessibilityBus();
        ASSERT_FALSE(HasFatalFailure());
        startOnSmallScreen({.fontDpi = GetParam()});
        ASSERT_FALSE(HasFatalFailure());
        addPanel(m_panel, ScreenEdge::bottom, 40);
        ASSERT_FALSE(HasFatalFailure());
        m_area = workArea();
        ASSERT_TRUE(waitUntil([&] { return (m_main = window(QStringLiteral("Tavlen"))).has_value(); }, 60s))
            << "the main window did not show";
        std::optional<QRect> frame;
        EXPECT_TRUE(framedInside(*m_main, m_area, frame)) << "main window " << describe(frame);
        app.connect(m_bus.address(), m_pid);
        ASSERT_TRUE(waitUntil([&] { return app.join(); }, 60s)) << "tavlen is not on the accessibility bus";
        ASSERT_TRUE(
            run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *m_main}));
    }

    // The tab widget of a window: what holds its tab bar.
    static std::optional<AccessibleApp::Node> tabsOf(AccessibleApp& app, const AccessibleApp::Node& window)
    {
        const auto bar =
            app.find(window, [&](const QString& path) { return app.role(path) == QStringLiteral("page tab list"); });
        if (!bar || bar->ancestors.empty()) {
            return std::nullopt;
        }
        return AccessibleApp::Node{bar->ancestors.back(),
                                   std::vector<QString>(bar->ancestors.begin(), bar->ancestors.end() - 1)};
    }

    // Scrolls every scroll bar in the tabs' shown pane to its end, then expects the window's frame inside the free
    // area, the pane and its scroll bars inside the window, and the pane's lowest control (and the one named, when
    // asked) wholly inside the part of its scroll area that shows. Extents are compared only with extents, which Qt
    // gives in its own (scaled) pixels; the frame only with the work area, in the screen's.
    void expectScrolledToItsEnd(AccessibleApp& app,
                                const AccessibleApp::Node& tabs,
                                const QString& window,
                                const QRect& area,
                                const std::function<bool(const QString& name)>& last = {})
    {
        std::string seen;
        const bool reached = waitUntil(
            [&] {
                std::ostringstream report;
                const auto frame = frameOf(window);
                if (!frame || tabs.ancestors.empty()) {
                    seen = "the window is not shown";
                    return false;
                }
                const QRect inWindow = app.extents(tabs.ancestors.front());
                report << "window " << describe(inWindow) << " framed " << describe(frame) << " in " << describe(area)
                       << "; ";
                bool fits = area.contains(*frame);
                // Wholly seen: inside everything that holds it, the window first and a scroll area's viewport among
                // them, as each clips what it holds.
                const auto shows = [&](const AccessibleApp::Node& control) {
                    const QRect extents = app.extents(control.path);
                    bool inside = extents.isValid();
                    for (const QString& holder : control.ancestors) {
                        inside = app.extents(holder).contains(extents) && inside;
                    }
                    report << app.role(control.path).toStdString() << " \"" << app.name(control.path).toStdString()
                           << "\" " << describe(extents) << (inside ? "" : " (cut off)") << "; ";
                    return inside;
                };
                const QRect pane = app.extents(tabs.path);
                report << "tabs " << describe(pane) << "; ";
                fits = inWindow.contains(pane) && fits;
                for (const auto& bar : app.findAll(
                         tabs, [&](const QString& path) { return app.role(path) == QStringLiteral("scroll bar"); })) {
                    const QRect extents = app.extents(bar.path);
                    if (extents.height() > extents.width()) {
                        app.setValue(bar.path, app.value(bar.path, "MaximumValue"));
                    }
                    fits = shows(bar) && fits;
                }
                std::optional<AccessibleApp::Node> lowest;
                int bottom = std::numeric_limits<int>::min();
                for (const auto& leaf : app.findAll(tabs, [&](const QString& path) {
                         return app.childCount(path) == 0 && app.role(path) != QStringLiteral("page tab");
                     })) {
                    const QRect extents = app.extents(leaf.path);
                    if (extents.isValid() && extents.bottom() > bottom) {
                        bottom = extents.bottom();
                        lowest = leaf;
                    }
                }
                fits = lowest && shows(*lowest) && fits;
                if (last) {
                    const auto named = app.find(tabs, [&](const QString& path) { return last(app.name(path)); });
                    if (!named) {
                        report << "no such control";
                    }
                    fits = named && shows(*named) && fits;
                }
                seen = report.str();
                return fits;
            },
            60s);
        // The first pane that does not reach its end ends the test, so its report comes well inside ctest's bound.
        ASSERT_TRUE(reached) << seen;
    }

    QProcess m_panel;
    std::optional<QString> m_main;
    QRect m_area;
};

TEST_P(HeadedPanesAtFontDpiTest, EveryTabOfAMonitorScrollsToItsLastControl)
{
    AccessibleApp app;
    startAboveABottomPanel(app);
    ASSERT_FALSE(HasFatalFailure());
    const QString main = *m_main;
    const QRect area = m_area;
    // A monitor, made from the keyboard: its detail shows with its tabs.
    ASSERT_NO_FATAL_FAILURE(createMonitor(QStringLiteral("Prices")));
    std::optional<AccessibleApp::Node> mainNode;
    std::optional<AccessibleApp::Node> detailTabs;
    ASSERT_TRUE(waitUntil(
        [&] {
            mainNode = app.window(QStringLiteral("Tavlen"));
            detailTabs = mainNode ? tabsOf(app, *mainNode) : std::nullopt;
            return detailTabs && app.find(*detailTabs, [&](const QString& path) {
                return app.name(path) == QStringLiteral("Add step");
            });
        },
        60s))
        << "no Steps tab with Add step";
    std::vector<QString> tabNames;
    for (const auto& tab :
         app.findAll(*detailTabs, [&](const QString& path) { return app.role(path) == QStringLiteral("page tab"); })) {
        tabNames.push_back(app.name(tab.path));
    }
    EXPECT_GE(tabNames.size(), 4U);
    for (const QString& name : tabNames) {
        SCOPED_TRACE(name.toStdString());
        const auto tab = app.find(*detailTabs, [&](const QString& path) {
            return app.role(path) == QStringLiteral("page tab") && app.name(path) == name;
        });
        ASSERT_TRUE(tab);
        app.press(tab->path);
        std::function<bool(const QString&)> last;
        if (name == QStringLiteral("Steps")) {
            last = [](const QString& control) { return control == QStringLiteral("Add step"); };
        } else if (name == QStringLiteral("Schedule")) {
            last = [](const QString& control) { return control.startsWith(QStringLiteral("Save changes to apply")); };
        }
        ASSERT_NO_FATAL_FAILURE(expectScrolledToItsEnd(app, *detailTabs, main, area, last));
    }

    terminate();
}

TEST_P(HeadedPanesAtFontDpiTest, SettingsKeepsItsTabBarInPlaceAndEveryPaneScrollsToItsLastControl)
{
    AccessibleApp app;
    startAboveABottomPanel(app);
    ASSERT_FALSE(HasFatalFailure());
    const QRect area = m_area;
    // Settings, each pane from the keyboard: the tab bar stays where it was, under the pointer.
    key(QStringLiteral("ctrl+comma"));
    std::optional<QString> settings;
    ASSERT_TRUE(waitUntil([&] { return (settings = window(QStringLiteral("Tavlen Settings"))).has_value(); }, 60s))
        << "Settings did not show";
    std::optional<AccessibleApp::Node> settingsTabs;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto node = app.window(QStringLiteral("Tavlen Settings"));
            settingsTabs = node ? tabsOf(app, *node) : std::nullopt;
            return settingsTabs.has_value();
        },
        60s));
    const auto tabBarPlace = [&] {
        const auto bar = app.find(
            *settingsTabs, [&](const QString& path) { return app.role(path) == QStringLiteral("page tab list"); });
        return bar ? app.extents(bar->path) : QRect();
    };
    std::optional<QRect> tabBar;
    QPoint windowTop;
    for (const QString& pane : {QStringLiteral("general"), QStringLiteral("models"), QStringLiteral("apiKeys")}) {
        SCOPED_TRACE(pane.toStdString());
        ASSERT_NO_FATAL_FAILURE(chooseSettingsPane(pane));
        std::optional<QRect> frame;
        EXPECT_TRUE(settledInside(*settings, area, frame)) << "Settings " << describe(frame);
        const QRect place = tabBarPlace();
        const QPoint top = clientOf(*settings).value_or(QRect()).topLeft();
        if (!tabBar) {
            tabBar = place;
            windowTop = top;
        }
        EXPECT_EQ(place, *tabBar) << describe(place) << ", first at " << describe(tabBar);
        EXPECT_EQ(top, windowTop) << "the window moved from " << windowTop.y() << " to " << top.y();
        ASSERT_NO_FATAL_FAILURE(expectScrolledToItsEnd(app, *settingsTabs, *settings, area));
    }
    terminate();
}

// The Charts tab of a monitor with readings shows a whole chart: scrolled to it, the chart lies wholly inside the
// tab's scroll area, the window and the free area above the panel, at 150 % fonts too, where the window is at its
// shortest.
TEST_P(HeadedPanesAtFontDpiTest, TheChartsTabShowsAWholeChart)
{
    const std::filesystem::path data = m_home / "data" / "org.tavlen.Tavlen";
    std::filesystem::create_directories(data);
    storeMonitorWithReadings(data / "Tavlen.sqlite");
    AccessibleApp app;
    startAboveABottomPanel(app);
    ASSERT_FALSE(HasFatalFailure());
    const QString main = *m_main;
    const QRect area = m_area;
    std::optional<AccessibleApp::Node> mainNode;
    std::optional<AccessibleApp::Node> row;
    ASSERT_TRUE(waitUntil(
        [&] {
            mainNode = app.window(QStringLiteral("Tavlen"));
            row = mainNode ? app.find(*mainNode,
                                      [&](const QString& path) { return app.name(path) == QStringLiteral("Prices"); })
                           : std::nullopt;
            return row.has_value();
        },
        60s))
        << "no monitor Prices in the sidebar";
    // Chosen with the pointer, as a user does.
    ASSERT_NO_FATAL_FAILURE(clickOn(app, main, *mainNode, row->path));
    std::optional<AccessibleApp::Node> tabs;
    std::optional<AccessibleApp::Node> chartsTab;
    ASSERT_TRUE(waitUntil(
        [&] {
            mainNode = app.window(QStringLiteral("Tavlen"));
            tabs = mainNode ? tabsOf(app, *mainNode) : std::nullopt;
            chartsTab = tabs ? app.find(*tabs,
                                        [&](const QString& path) {
                                            return app.role(path) == QStringLiteral("page tab") &&
                                                   app.name(path) == QStringLiteral("Charts");
                                        })
                             : std::nullopt;
            return chartsTab.has_value();
        },
        60s))
        << "the monitor's tabs did not show";
    app.press(chartsTab->path);
    std::optional<AccessibleApp::Node> chart;
    ASSERT_TRUE(waitUntil(
        [&] {
            chart = app.find(*tabs, [&](const QString& path) { return app.role(path) == QStringLiteral("chart"); });
            return chart.has_value();
        },
        60s))
        << "no chart on the Charts tab";
    // The tab's scroll bar, moved as a screen reader moves it, brings the chart's top to the top of what shows.
    std::string seen;
    const bool whole = waitUntil(
        [&] {
            std::ostringstream report;
            const auto frame = frameOf(main);
            const QRect extents = app.extents(chart->path);
            report << "window framed " << describe(frame) << " in " << describe(area) << "; chart "
                   << describe(extents);
            bool inside = frame && area.contains(*frame) && extents.height() > 0;
            for (const QString& holder : chart->ancestors) {
                const QRect holderExtents = app.extents(holder);
                if (!holderExtents.contains(extents)) {
                    report << "; cut by " << app.role(holder).toStdString() << " " << describe(holderExtents);
                    inside = false;
                }
            }
            if (!inside) {
                for (const auto& bar : app.findAll(
                         *tabs, [&](const QString& path) { return app.role(path) == QStringLiteral("scroll bar"); })) {
                    const QRect barExtents = app.extents(bar.path);
                    if (barExtents.height() > barExtents.width()) {
                        const double value = app.value(bar.path, "CurrentValue") + extents.top() - barExtents.top();
                        app.setValue(bar.path, std::clamp(value, 0.0, app.value(bar.path, "MaximumValue")));
                    }
                }
            }
            seen = report.str();
            return inside;
        },
        60s);
    EXPECT_TRUE(whole) << seen;
    terminate();
}

INSTANTIATE_TEST_SUITE_P(FontDpi,
                         HeadedPanesAtFontDpiTest,
                         ::testing::Values(0, 120, 144),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return row.param == 0 ? std::string("Default") : "Dpi" + std::to_string(row.param);
                         });

// The Add model sheet at 175 % and 225 % desktop fonts between a top and a bottom panel on the small screen, where
// its usual size is taller than the free area: its frame lies inside the area, and Cancel and Add model lie inside
// its window and the area, so either can be reached. Under managers whose frames differ.
class HeadedAddModelSheetTest : public HeadedWindowsTest,
                                public ::testing::WithParamInterface<std::tuple<std::string, int>>
{};

TEST_P(HeadedAddModelSheetTest, CancelAndAddModelStayInsideTheFreeArea)
{
    const auto& [manager, fontDpi] = GetParam();
    AccessibleApp app;
    startBetweenTwoPanels({.manager = QString::fromStdString(manager), .fontDpi = fontDpi});
    ASSERT_FALSE(HasFatalFailure());
    const QRect area = workArea();
    std::optional<QString> main;
    ASSERT_TRUE(waitUntil([&] { return (main = window(QStringLiteral("Tavlen"))).has_value(); }, 60s))
        << "the main window did not show";
    app.connect(m_bus.address(), m_pid);
    ASSERT_TRUE(waitUntil([&] { return app.join(); }, 60s)) << "tavlen is not on the accessibility bus";

    // Settings on its AI models pane, from the keyboard.
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *main}));
    key(QStringLiteral("ctrl+comma"));
    ASSERT_TRUE(waitUntil([&] { return window(QStringLiteral("Tavlen Settings")).has_value(); }, 60s))
        << "Settings did not show";
    ASSERT_NO_FATAL_FAILURE(chooseSettingsPane(QStringLiteral("models")));

    ASSERT_NO_FATAL_FAILURE(pressAddModel(app));
    std::optional<QString> sheet;
    ASSERT_TRUE(waitUntil([&] { return (sheet = window(QStringLiteral("Add AI model"))).has_value(); }, 60s))
        << "the Add model sheet did not show";

    // Qt gives extents in its own (scaled) pixels: a button is placed on the screen from the sheet's client area.
    std::string seen;
    const bool reachable = waitUntil(
        [&] {
            std::ostringstream report;
            const auto frame = frameOf(*sheet);
            const auto client = clientOf(*sheet);
            const auto node = app.window(QStringLiteral("Add AI model"));
            const QRect inQt = node ? app.extents(node->path) : QRect();
            report << "sheet framed " << describe(frame) << " around " << describe(client) << " (" << describe(inQt)
                   << " in Qt's pixels) in " << describe(area) << "; ";
            if (!node || !client || inQt.width() <= 0) {
                seen = report.str();
                return false;
            }
            bool inside = frame && area.contains(*frame);
            const double scale = static_cast<double>(client->width()) / inQt.width();
            for (const QString& name : {QStringLiteral("Cancel"), QStringLiteral("Add model")}) {
                const auto button = app.find(*node, [&](const QString& path) {
                    return app.role(path) == QStringLiteral("push button") && app.name(path) == name;
                });
                const QRect extents = button ? app.extents(button->path) : QRect();
                const QPoint offset = extents.topLeft() - inQt.topLeft();
                const QRect onScreen(client->topLeft() + QPoint(qRound(offset.x() * scale), qRound(offset.y() * scale)),
                                     QSize(qRound(extents.width() * scale), qRound(extents.height() * scale)));
                const bool shown = extents.isValid() && inQt.contains(extents) && area.contains(onScreen);
                report << name.toStdString() << " " << describe(extents) << ", on the screen " << describe(onScreen)
                       << (shown ? "" : " (cut off)") << "; ";
                inside = shown && inside;
            }
            seen = report.str();
            if (!inside) {
                return false;
            }
            // Settled: the same frame once tavlen's event loop has answered what it was handed before.
            trayMenu();
            return frameOf(*sheet) == frame;
        },
        60s);
    EXPECT_TRUE(reachable) << seen;
    terminate();
}

INSTANTIATE_TEST_SUITE_P(WindowManager,
                         HeadedAddModelSheetTest,
                         ::testing::Combine(::testing::Values(std::string("metacity-no-compositor"),
                                                              std::string("openbox")),
                                            ::testing::Values(168, 216)),
                         [](const ::testing::TestParamInfo<HeadedAddModelSheetTest::ParamType>& row) {
                             std::string name = std::get<0>(row.param);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name + "_Dpi" + std::to_string(std::get<1>(row.param));
                         });

// A main window closed to the tray and opened again comes back at the size and place the user left it, also where
// the tray embeds Tavlen's icon window in a panel (which Qt reports as a frame hundreds of pixels wide) and under a
// window manager that reparents windows back to the root as they close.
class HeadedWindowsUnderManagerTest : public HeadedWindowsTest, public ::testing::WithParamInterface<const char*>
{};

TEST_P(HeadedWindowsUnderManagerTest, TheMainWindowComesBackAsItWasLeft)
{
    // A login start: the tray's icon is in the panel before the window first shows.
    startOnSmallScreen({.manager = QString::fromLatin1(GetParam()),
                        .embeddingTray = true,
                        .arguments = {QStringLiteral("--launched-at-login")}});
    const QRect area = workArea();
    ASSERT_EQ(area, QRect(0, 24, 1366, 744));
    awaitEmbeddedTrayIcon();
    ASSERT_FALSE(HasFatalFailure());
    const auto open = [&](std::optional<QString>& main) {
        ASSERT_EQ(startAgain({}), 0);
        ASSERT_TRUE(waitUntil([&] { return (main = window(QStringLiteral("Tavlen"))).has_value(); }, 60s))
            << "the main window did not show";
    };
    const auto close = [&](const QString& main) {
        ASSERT_TRUE(run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), main}));
        ASSERT_TRUE(waitUntil([&] { return !window(QStringLiteral("Tavlen")); }, 60s)) << "the main window stayed";
    };

    std::optional<QString> main;
    open(main);
    ASSERT_FALSE(HasFatalFailure());
    std::optional<QRect> frame;
    EXPECT_TRUE(waitUntil(
        [&] {
            frame = frameOf(*main);
            return frame && area.contains(*frame) && clientOf(*main).value_or(QRect()).size() == QSize(960, 640);
        },
        60s))
        << "first shown at " << describe(frame) << " around " << describe(clientOf(*main));
    const auto reopensAt = [&](const std::optional<QRect>& left) {
        close(*main);
        ASSERT_FALSE(HasFatalFailure());
        open(main);
        ASSERT_FALSE(HasFatalFailure());
        std::optional<QRect> back;
        EXPECT_TRUE(waitUntil(
            [&] {
                back = frameOf(*main);
                return back == left;
            },
            60s))
            << "left at " << describe(left) << ", back at " << describe(back);
    };
    // Closed where Tavlen put it.
    reopensAt(frame);
    ASSERT_FALSE(HasFatalFailure());

    // Where the user puts it, and how large.
    ASSERT_TRUE(run(QStringLiteral("xdotool"),
                    {QStringLiteral("windowsize"), *main, QStringLiteral("1100"), QStringLiteral("600")}));
    ASSERT_TRUE(run(QStringLiteral("xdotool"),
                    {QStringLiteral("windowmove"), *main, QStringLiteral("90"), QStringLiteral("70")}));
    std::optional<QRect> left;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto client = clientOf(*main);
            left = frameOf(*main);
            return client && client->size() == QSize(1100, 600) && left && left->topLeft() != frame->topLeft() &&
                   area.contains(*left);
        },
        60s))
        << "the user's size and place were not taken: " << describe(left);
    // Settled: the same frame read twice.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto before = frameOf(*main);
            const bool same = before && before == left;
            left = before;
            return same;
        },
        60s));

    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE("opened again, time " + std::to_string(time));
        reopensAt(left);
        ASSERT_FALSE(HasFatalFailure());
    }
    terminate();
}

// Each close keeps the size and place the main window has at that close, used at the next open only. Closed
// maximised it comes back maximised, and a restore brings back the size and place it had before; closed minimised
// (from the taskbar) it comes back shown, not minimised, where it was. Before each of these closes the user moves it
// somewhere new, so that a place kept by an earlier close shows.
TEST_P(HeadedWindowsUnderManagerTest, EachCloseKeepsItsOwnPlaceAlsoMaximisedOrMinimised)
{
    startOnSmallScreen({.manager = QString::fromLatin1(GetParam())});
    const QRect area = workArea();
    std::optional<QString> main;
    ASSERT_TRUE(waitUntil([&] { return (main = window(QStringLiteral("Tavlen"))).has_value(); }, 60s))
        << "the main window did not show";
    const auto closeAndOpen = [&] {
        // Withdrawn, whether it was shown or minimised: the manager no longer lists it.
        ASSERT_TRUE(run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), *main}));
        const QString id = QStringLiteral("0x") + QString::number(main->toULong(), 16);
        ASSERT_TRUE(waitUntil(
            [&] {
                return !run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")})
                            .value_or(id)
                            .split(QRegularExpression(QStringLiteral("[#,\\s]+")))
                            .contains(id);
            },
            60s))
            << "the main window stayed";
        ASSERT_EQ(startAgain({}), 0);
        ASSERT_TRUE(waitUntil([&] { return (main = window(QStringLiteral("Tavlen"))).has_value(); }, 60s))
            << "the main window did not show";
    };
    const auto hasState = [&](const char* state) {
        return run(QStringLiteral("xprop"), {QStringLiteral("-id"), *main, QStringLiteral("_NET_WM_STATE")})
            .value_or(QString())
            .contains(QString::fromLatin1(state));
    };
    const auto maximised = [&] {
        return hasState("_NET_WM_STATE_MAXIMIZED_VERT") && hasState("_NET_WM_STATE_MAXIMIZED_HORZ") &&
               frameOf(*main) == area;
    };
    // Sized and moved as the user would: the frame it settles at, read the same twice.
    const auto placeByUser = [&](const QSize& size, const QPoint& at) {
        const auto before = frameOf(*main);
        std::optional<QRect> settled;
        const bool placed =
            run(QStringLiteral("xdotool"),
                {QStringLiteral("windowsize"), *main, QString::number(size.width()), QString::number(size.height())}) &&
            run(QStringLiteral("xdotool"),
                {QStringLiteral("windowmove"), *main, QString::number(at.x()), QString::number(at.y())}) &&
            waitUntil(
                [&] {
                    const auto last = settled;
                    settled = frameOf(*main);
                    return clientOf(*main).value_or(QRect()).size() == size && settled && settled != before &&
                           area.contains(*settled) && settled == last;
                },
                60s);
        return placed ? settled : std::nullopt;
    };
    const auto comesBackAt = [&](const std::optional<QRect>& left) {
        std::optional<QRect> back;
        if (waitUntil(
                [&] {
                    back = frameOf(*main);
                    return back == left;
                },
                60s)) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "left at " << describe(left) << ", back at " << describe(back);
    };

    // A first close, where Tavlen placed it.
    std::optional<QRect> first;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto last = first;
            first = frameOf(*main);
            return first && first == last;
        },
        60s));
    closeAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(comesBackAt(first));

    // Maximised.
    const auto normal = placeByUser({1000, 560}, {120, 90});
    ASSERT_TRUE(normal) << "the user's size and place were not taken";
    ASSERT_TRUE(run(QStringLiteral("wmctrl"),
                    {QStringLiteral("-i"),
                     QStringLiteral("-r"),
                     *main,
                     QStringLiteral("-b"),
                     QStringLiteral("add,maximized_vert,maximized_horz")}));
    ASSERT_TRUE(waitUntil(maximised, 60s)) << "not maximised: " << describe(frameOf(*main));
    closeAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitUntil(maximised, 60s)) << "came back at " << describe(frameOf(*main));
    ASSERT_TRUE(run(QStringLiteral("wmctrl"),
                    {QStringLiteral("-i"),
                     QStringLiteral("-r"),
                     *main,
                     QStringLiteral("-b"),
                     QStringLiteral("remove,maximized_vert,maximized_horz")}));
    EXPECT_TRUE(comesBackAt(normal)) << "restored from maximised";

    // Moved.
    const auto moved = placeByUser({1050, 580}, {260, 130});
    ASSERT_TRUE(moved) << "the user's size and place were not taken";
    closeAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(comesBackAt(moved));

    // Minimised.
    const auto beforeMinimised = placeByUser({1000, 600}, {200, 60});
    ASSERT_TRUE(beforeMinimised) << "the user's size and place were not taken";
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), *main}));
    ASSERT_TRUE(waitUntil([&] { return hasState("_NET_WM_STATE_HIDDEN"); }, 60s)) << "not minimised";
    closeAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(comesBackAt(beforeMinimised));
    EXPECT_FALSE(hasState("_NET_WM_STATE_HIDDEN"));
    terminate();
}

INSTANTIATE_TEST_SUITE_P(WindowManager,
                         HeadedWindowsUnderManagerTest,
                         ::testing::Values("openbox", "metacity"),
                         [](const ::testing::TestParamInfo<const char*>& row) { return std::string(row.param); });

} // namespace
} // namespace tavlen::test
