#pragma once

#include "Date.h"
#include "GeometryText.h"
#include "MainWindow.h"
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
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>

namespace tavlen::ui::test {

// The main window at 100 % to 225 % desktop fonts on a laptop's 1366×768 screen with a panel at its top and one at its
// bottom, at the least size the window takes there or maximised.
struct WindowAtFontDpi
{
    int fontDpi;
    bool maximised;
};

inline void PrintTo(const WindowAtFontDpi& window, std::ostream* out)
{
    *out << window.fontDpi << " dpi, " << (window.maximised ? "maximised" : "at its least size");
}

inline std::string nameOfWindowAtFontDpi(const ::testing::TestParamInfo<WindowAtFontDpi>& row)
{
    return "Dpi" + std::to_string(row.param.fontDpi) + (row.param.maximised ? "Maximised" : "LeastSize");
}

// The window at its least size at every desktop font size from 100 % to 225 %.
inline constexpr WindowAtFontDpi leastWindowAtEveryFontDpi[] = {
    {96, false}, {120, false}, {144, false}, {168, false}, {192, false}, {216, false}};

// The sizes at which the detail may scroll as a page: 175 %, 200 % and 225 %, at the least size and maximised.
inline constexpr WindowAtFontDpi windowsWhereTheDetailScrolls[] = {
    {168, false}, {168, true}, {192, false}, {192, true}, {216, false}, {216, true}};

inline constexpr std::pair<MonitorDetailTab, const char*> everyMonitorTab[] = {{MonitorDetailTab::steps, "Steps"},
                                                                               {MonitorDetailTab::schedule, "Schedule"},
                                                                               {MonitorDetailTab::history, "History"},
                                                                               {MonitorDetailTab::charts, "Charts"},
                                                                               {MonitorDetailTab::details, "Details"}};

// The workspace in the application's main window on that screen, each test in a process of its own whose screen has
// the row's font dpi: Probe, its page's prices read every hour for a day; a monitor with a page and no checks; one
// never set up.
class WorkspaceWindowFixture : public WorkspaceViewFixture, public ::testing::WithParamInterface<WindowAtFontDpi>
{
protected:
    static constexpr std::int64_t now = 1'765'000'000'000;
    static constexpr std::int64_t hour = 3'600'000;

    // False where the test is run again in a child process on the row's screen, which the caller returns on.
    static bool isOnScreen()
    {
        if (isOffscreenScreenRun()) {
            return true;
        }
        runCurrentTestOnOffscreenScreen({1366, 768}, GetParam().fontDpi);
        return false;
    }

    void fillWorkspace()
    {
        execute("UPDATE monitors SET name = 'Probe'");
        m_price = Uuid::random();
        StepsDocument probe = document({{numberField("Price", m_price)}});
        std::get<StepsDocument::OpenPage>(probe.steps.front().content).url = "https://shop.example/espresso";
        store(probe);
        for (int checked = 0; checked < 24; ++checked) {
            storeCheck(m_monitor, now - checked * hour, 4.20 + checked * 0.05);
        }
        m_unchecked = insertMonitor("Weather in Oslo", 2000);
        StepsDocument weather = document({{textField("Headline")}});
        std::get<StepsDocument::OpenPage>(weather.steps.front().content).url = "https://www.yr.example/oslo";
        store(weather, std::nullopt, m_unchecked);
        m_neverSetUp = insertMonitor("New monitor", 3000);
    }

    // A check of the monitor that read the price, or failed with the error; its id.
    std::string storeCheck(const Uuid& monitor,
                           std::int64_t completedAt,
                           double value,
                           const char* errorCode = nullptr,
                           const char* errorMessage = nullptr)
    {
        const std::string id = Uuid::random().lowercaseString();
        const std::string error = errorCode ? "'" + std::string(errorCode) + "', '" + errorMessage + "'" : "NULL, NULL";
        execute(
            "INSERT INTO monitor_checks (id, monitor_id, started_at_ms, completed_at_ms, error_code, error_message) "
            "VALUES ('" +
            id + "', '" + monitor.lowercaseString() + "', " + std::to_string(completedAt - 4000) + ", " +
            std::to_string(completedAt) + ", " + error + ")");
        if (!errorCode) {
            storeReading(id, 0, m_price, "Price", "'number', " + std::to_string(value) + ", NULL");
        }
        return id;
    }

    // A reading of the check: `typeAndValues` is the value's type, its number and its text, in SQL.
    void storeReading(const std::string& check,
                      int position,
                      const Uuid& field,
                      const std::string& fieldName,
                      const std::string& typeAndValues)
    {
        execute("INSERT INTO check_readings "
                "(check_id, position, field_id, field_name, value_type, number_value, text_value) VALUES ('" +
                check + "', " + std::to_string(position) + ", '" + field.lowercaseString() + "', '" + fieldName +
                "', " + typeAndValues + ")");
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

    void showFilledWorkspace()
    {
        fillWorkspace();
        ASSERT_NO_FATAL_FAILURE(loadWorkspace());
        ASSERT_NO_FATAL_FAILURE(showInMainWindow());
    }

    // The selected monitor's steps and the shown tab's checks in, nothing loading, and the layouts done. While a
    // check runs its spinners turn: they are not waited for then.
    void settle(bool checking = false)
    {
        ASSERT_TRUE(waitUntil([this, checking] { return isSettled(checking); }));
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    bool isSettled(bool checking) const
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
        return checking || std::none_of(spinners.begin(), spinners.end(), [](const ProgressSpinner* spinner) {
                   return spinner->isVisible() && spinner->isSpinning();
               });
    }

    void expectTextsWhole() const
    {
        SCOPED_TRACE("window " + tavlen::test::describe(m_window->geometry()));
        for (const TextFault& fault : textFaults(*m_window)) {
            ADD_FAILURE() << fault.description;
        }
    }

    void showTab(const Uuid& monitor, MonitorDetailTab tab, bool checking = false)
    {
        m_workspace.focusMonitor(monitor, tab);
        settle(checking);
        ASSERT_EQ(m_view->detailView()->currentTab(), tab);
    }

    VirtualTime m_chartsTime;
    Uuid m_price;
    Uuid m_unchecked;
    Uuid m_neverSetUp;
    ShellCommands m_commands;
    std::optional<ScopedAvailableArea> m_area;
    std::unique_ptr<MainWindow> m_window;

private:
    // The free area the two panels leave, in the screen's own pixels.
    static constexpr QRect areaBetweenPanels{0, 40, 1366, 701};
};

} // namespace tavlen::ui::test
