#pragma once

#include "MainWindow.h"
#include "MonitorDetailView.h"
#include "MonitorHistoryView.h"
#include "OffscreenScreenRun.h"
#include "ProgressSpinner.h"
#include "ScreenArea.h"
#include "ShellCommands.h"
#include "WorkspaceViewFixture.h"
#include "WorkspaceWindowFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace tavlen::ui::test {

// The main window with the application's tabs over a monitor with a day of checks and one without any, on the
// screen the row names (each test runs itself again on that screen first).
class DetailOnSmallScreen : public WorkspaceViewFixture, public ::testing::WithParamInterface<WindowAtFontDpi>
{
protected:
    void SetUp() override
    {
        if (!isOffscreenScreenRun()) {
            return;
        }
        execute("UPDATE monitors SET name = 'Probe'");
        const Uuid price = Uuid::random();
        StepsDocument probe = document({{numberField("Price", price)}});
        std::get<StepsDocument::OpenPage>(probe.steps.front().content).url = "https://shop.example/espresso";
        store(probe);
        for (int checked = 0; checked < 24; ++checked) {
            storeCheck(1'765'000'000'000 - checked * 3'600'000, price, 4.20 + checked * 0.05);
        }
        m_unchecked = insertMonitor("Weather in Oslo", 2000);
        StepsDocument weather = document({{textField("Headline")}});
        std::get<StepsDocument::OpenPage>(weather.steps.front().content).url = "https://www.yr.example/oslo";
        store(weather, std::nullopt, m_unchecked);
        loadWorkspace();
        showInMainWindow();
    }

    // Runs the test again on the row's screen; true where this run is that one and the test goes on.
    static bool onTheRowsScreen()
    {
        if (isOffscreenScreenRun()) {
            return true;
        }
        runCurrentTestOnOffscreenScreen({1366, 768}, GetParam().fontDpi);
        return false;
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

    // The panels' area set first, as at a login.
    void showInMainWindow()
    {
        m_area.emplace(*QGuiApplication::primaryScreen());
        m_area->setInDevicePixels(areaBetweenPanels);
        m_window = std::make_unique<MainWindow>(m_commands);
        m_view = new WorkspaceView(m_workspace, m_store, m_navigation, nullptr, standardMonitorTabViews());
        m_window->setContent(m_view);
        if (GetParam().maximised) {
            m_window->showMaximized();
        } else {
            m_window->show();
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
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

    // The monitor's detail made anew on the tab, as when it is selected, so its page starts at its top.
    MonitorDetailView* showAnew(const Uuid& monitor, MonitorDetailTab tab)
    {
        m_workspace.select(std::nullopt);
        settle();
        m_workspace.focusMonitor(monitor, tab);
        settle();
        MonitorDetailView* detail = m_view->detailView();
        EXPECT_TRUE(detail && detail->currentTab() == tab);
        return detail && detail->currentTab() == tab ? detail : nullptr;
    }

    // The free area the two panels leave, in the screen's own pixels.
    static constexpr QRect areaBetweenPanels{0, 24, 1366, 720};

    Uuid m_unchecked;
    ShellCommands m_commands;
    std::optional<ScopedAvailableArea> m_area;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace tavlen::ui::test
