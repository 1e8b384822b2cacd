#include "Date.h"
#include "ElidedLabel.h"
#include "GeometryText.h"
#include "MainWindow.h"
#include "MonitorChangesDraft.h"
#include "MonitorDetailHeader.h"
#include "MonitorDetailView.h"
#include "MonitorHistoryView.h"
#include "OffscreenScreenRun.h"
#include "ProgressSpinner.h"
#include "ScreenArea.h"
#include "ShellCommands.h"
#include "WholeTexts.h"
#include "WorkspaceViewFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

namespace tavlen::ui::test {
namespace {

using tavlen::test::describe;

// The main window at 100 %, 175 % and 225 % desktop fonts on a laptop's 1366×768 screen with a panel at its top and one
// at its bottom, at the least size the window takes there and maximised.
struct WindowOnScreen
{
    int fontDpi;
    bool maximised;
};

void PrintTo(const WindowOnScreen& window, std::ostream* out)
{
    *out << window.fontDpi << " dpi, " << (window.maximised ? "maximised" : "at its least size");
}

// The free area the two panels leave, in the screen's own pixels.
const QRect areaBetweenPanels{0, 40, 1366, 701};
constexpr std::int64_t now = 1'765'000'000'000;
constexpr std::int64_t hour = 3'600'000;

const std::pair<MonitorDetailTab, const char*> everyTab[] = {{MonitorDetailTab::steps, "Steps"},
                                                             {MonitorDetailTab::schedule, "Schedule"},
                                                             {MonitorDetailTab::history, "History"},
                                                             {MonitorDetailTab::charts, "Charts"},
                                                             {MonitorDetailTab::details, "Details"}};

QRect inWindow(const QWidget* widget)
{
    return {widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()};
}

// Where the detail's header, its name and page lines and the tab bar lie in the window.
struct HeaderPlace
{
    QRect header;
    QRect name;
    QRect domain;
    QRect tabBar;

    bool operator==(const HeaderPlace&) const = default;
};

std::string describe(const HeaderPlace& place)
{
    return "header " + describe(place.header) + ", name " + describe(place.name) + ", page " + describe(place.domain) +
           ", tab bar " + describe(place.tabBar);
}

// Every view of the main window, in the states its pictures show, is read whole: each text as tall as its text
// (a button's and a one-line label's also as wide), none cut by a widget around it outside a scroll area, none over
// another; and a monitor's header keeps its place and size under every tab, the tabs giving way and scrolling.
class WorkspaceTextsAtFontDpiTest : public WorkspaceViewFixture, public ::testing::WithParamInterface<WindowOnScreen>
{
protected:
    // Probe, its page's prices read every hour for a day; a monitor with a page and no checks; one never set up.
    void fillWorkspace()
    {
        execute("UPDATE monitors SET name = 'Probe'");
        const Uuid price = Uuid::random();
        StepsDocument probe = document({{numberField("Price", price)}});
        std::get<StepsDocument::OpenPage>(probe.steps.front().content).url = "https://shop.example/espresso";
        store(probe);
        for (int checked = 0; checked < 24; ++checked) {
            storeCheck(now - checked * hour, price, 4.20 + checked * 0.05);
        }
        m_unchecked = insertMonitor("Weather in Oslo", 2000);
        StepsDocument weather = document({{textField("Headline")}});
        std::get<StepsDocument::OpenPage>(weather.steps.front().content).url = "https://www.yr.example/oslo";
        store(weather, std::nullopt, m_unchecked);
        insertMonitor("New monitor", 3000);
    }

    void storeCheck(std::int64_t completedAt, const Uuid& field, double value)
    {
        const std::string id = Uuid::random().lowercaseString();
        execute("INSERT INTO monitor_checks (id, monitor_id, started_at_ms, completed_at_ms) VALUES ('" + id + "', '" +
                m_monitor.lowercaseString() + "', " + std::to_string(completedAt - 4000) + ", " +
                std::to_string(completedAt) + ")");
        execute("INSERT INTO check_readings (check_id, position, field_id, field_name, value_type, number_value) "
                "VALUES ('" +
                id + "', 0, '" + field.lowercaseString() + "', 'Price', 'number', " + std::to_string(value) + ")");
    }

    // The workspace with the application's tabs in the main window, the panels' area set first as at a login.
    void showInMainWindow()
    {
        m_area.emplace(*QGuiApplication::primaryScreen());
        m_area->setInDevicePixels(areaBetweenPanels);
        m_window = std::make_unique<MainWindow>(m_commands);
        MonitorTabViews tabs = standardMonitorTabViews();
        m_chartsTime.setDate(Date::fromMilliseconds(now));
        tabs.time = &m_chartsTime;
        m_view = new WorkspaceView(m_workspace, m_store, m_navigation, nullptr, std::move(tabs));
        m_window->setContent(m_view);
        if (GetParam().maximised) {
            m_window->showMaximized();
        } else {
            m_window->show();
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        if (!GetParam().maximised) {
            m_window->resize(m_window->minimumSize());
        }
        settle();
    }

    // The selected monitor's steps and the shown tab's checks in, nothing loading, and the layouts done.
    void settle()
    {
        ASSERT_TRUE(waitUntil([this] { return isSettled(); }));
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    bool isSettled() const
    {
        if (m_workspace.isBusy()) {
            return false;
        }
        if (const std::optional<Uuid> selected = m_workspace.selection()) {
            const MonitorDetailView* detail = m_view->detailView();
            const std::shared_ptr<StepsSession> session = m_store.session(*selected);
            if (!detail || !detail->isPresented() || !session || session->isLoading()) {
                return false;
            }
            const auto* history = qobject_cast<const MonitorHistoryView*>(detail->tabWidget()->currentWidget());
            if (history && history->content() == HistoryContent::loading) {
                return false;
            }
        }
        const auto spinners = m_window->findChildren<ProgressSpinner*>();
        return std::none_of(spinners.begin(), spinners.end(), [](const ProgressSpinner* spinner) {
            return spinner->isVisible() && spinner->isSpinning();
        });
    }

    void expectTextsWhole() const
    {
        SCOPED_TRACE("window " + describe(m_window->geometry()));
        for (const TextFault& fault : textFaults(*m_window)) {
            ADD_FAILURE() << fault.description;
        }
    }

    HeaderPlace headerPlace() const
    {
        const MonitorDetailView* detail = m_view->detailView();
        const MonitorDetailHeader* header = detail->header();
        return {inWindow(header),
                inWindow(header->nameLabel()),
                inWindow(header->domainLabel()),
                inWindow(detail->tabWidget()->tabBar())};
    }

    // Each tab of the monitor whole, the header where it was under the first.
    void walkTabs(const Uuid& monitor)
    {
        std::optional<HeaderPlace> first;
        for (const auto& [tab, name] : everyTab) {
            SCOPED_TRACE(std::string(name) + " tab");
            m_workspace.focusMonitor(monitor, tab);
            settle();
            ASSERT_EQ(m_view->detailView()->currentTab(), tab);
            expectTextsWhole();
            const HeaderPlace place = headerPlace();
            if (!first) {
                first = place;
            } else {
                EXPECT_EQ(place, *first) << describe(place) << "\n  under Steps: " << describe(*first);
            }
        }
    }

    VirtualTime m_chartsTime;
    Uuid m_unchecked;
    ShellCommands m_commands;
    std::optional<ScopedAvailableArea> m_area;
    std::unique_ptr<MainWindow> m_window;
};

TEST_P(WorkspaceTextsAtFontDpiTest, everyTabOfAMonitorIsWholeUnderAHeaderThatStaysPut)
{
    if (!isOffscreenScreenRun()) {
        runCurrentTestOnOffscreenScreen({1366, 768}, GetParam().fontDpi);
        return;
    }
    fillWorkspace();
    loadWorkspace();
    showInMainWindow();
    {
        SCOPED_TRACE("Probe, with checks");
        walkTabs(m_monitor);
    }
    {
        SCOPED_TRACE("Weather in Oslo, without checks");
        walkTabs(m_unchecked);
    }
    {
        SCOPED_TRACE("none selected");
        m_workspace.select(std::nullopt);
        settle();
        expectTextsWhole();
    }
    {
        // As the user typing in Details sees it: Discard changes and Save beside Check now.
        SCOPED_TRACE("Probe, with unsaved changes");
        m_workspace.focusMonitor(m_monitor, MonitorDetailTab::details);
        settle();
        const QWidget* sidebar = find<QWidget>("workspace-sidebar");
        const int sidebarWidth = sidebar->width();
        m_workspace.changeDraft(m_monitor)->setName("Probe of the espresso shop");
        settle();
        ASSERT_TRUE(find<QWidget>("monitor-save-button")->isVisible());
        expectTextsWhole();
        EXPECT_EQ(sidebar->width(), sidebarWidth) << "the buttons took the sidebar's room";
    }
}

TEST_P(WorkspaceTextsAtFontDpiTest, theEmptyWorkspaceIsWhole)
{
    if (!isOffscreenScreenRun()) {
        runCurrentTestOnOffscreenScreen({1366, 768}, GetParam().fontDpi);
        return;
    }
    execute("DELETE FROM monitors");
    loadWorkspace();
    showInMainWindow();
    expectTextsWhole();
}

INSTANTIATE_TEST_SUITE_P(LaptopWithTwoPanels,
                         WorkspaceTextsAtFontDpiTest,
                         ::testing::Values(WindowOnScreen{96, false},
                                           WindowOnScreen{96, true},
                                           WindowOnScreen{168, false},
                                           WindowOnScreen{168, true},
                                           WindowOnScreen{216, false},
                                           WindowOnScreen{216, true}),
                         [](const ::testing::TestParamInfo<WindowOnScreen>& row) {
                             return "Dpi" + std::to_string(row.param.fontDpi) +
                                    (row.param.maximised ? "Maximised" : "LeastSize");
                         });

} // namespace
} // namespace tavlen::ui::test
