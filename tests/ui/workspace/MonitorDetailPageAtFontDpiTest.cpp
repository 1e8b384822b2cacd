#include "DetailInSight.h"
#include "GeometryText.h"
#include "MainWindow.h"
#include "MonitorDetailView.h"
#include "MonitorHistoryView.h"
#include "OffscreenScreenRun.h"
#include "ProgressSpinner.h"
#include "ScreenArea.h"
#include "ShellCommands.h"
#include "WorkspaceViewFixture.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tavlen::ui::test {
namespace {

// The main window on a laptop's 1366×768 screen with a panel at its top and one at its bottom, at a desktop font
// resolution, at the size it starts at or maximised.
struct WindowOnScreen
{
    int fontDpi;
    bool maximised;
};

void PrintTo(const WindowOnScreen& window, std::ostream* out)
{
    *out << window.fontDpi << " dpi, " << (window.maximised ? "maximised" : "at its start size");
}

std::string nameOf(const ::testing::TestParamInfo<WindowOnScreen>& row)
{
    return "Dpi" + std::to_string(row.param.fontDpi) + (row.param.maximised ? "Maximised" : "StartSize");
}

// The free area the two panels leave, in the screen's own pixels.
const QRect areaBetweenPanels{0, 24, 1366, 720};
constexpr int leastTabRoom = 160;

const std::pair<MonitorDetailTab, const char*> everyTab[] = {{MonitorDetailTab::steps, "Steps"},
                                                             {MonitorDetailTab::schedule, "Schedule"},
                                                             {MonitorDetailTab::history, "History"},
                                                             {MonitorDetailTab::charts, "Charts"},
                                                             {MonitorDetailTab::details, "Details"}};

// The widget's rectangle in its window, cut only by the panes between it and `within` (and by `within`): what shows
// of it once `within` is wholly in sight.
QRect showableWithin(const QWidget* widget, const QWidget* within)
{
    const QWidget* window = widget->window();
    QRect part(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* holder = widget->parentWidget(); holder; holder = holder->parentWidget()) {
        part &= QRect(holder->mapTo(window, QPoint(0, 0)), holder->size());
        if (holder == within) {
            break;
        }
    }
    return part;
}

// The lowest widget of the page that Tab stops at and that its own panes show.
QWidget* lowestTabStop(QWidget* page)
{
    QWidget* lowest = nullptr;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus) ||
            widget->focusProxy()) {
            continue;
        }
        const QRect showable = showableWithin(widget, page);
        if (!showable.isEmpty() && (!lowest || showable.bottom() > showableWithin(lowest, page).bottom())) {
            lowest = widget;
        }
    }
    return lowest;
}

// The main window with the application's tabs over a monitor with a day of checks and one without any.
class DetailOnSmallScreen : public WorkspaceViewFixture, public ::testing::WithParamInterface<WindowOnScreen>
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

    Uuid m_unchecked;
    ShellCommands m_commands;
    std::optional<ScopedAvailableArea> m_area;
    std::unique_ptr<MainWindow> m_window;
};

// Where the window is too short for the header, the tab bar and a usable tab (larger desktop fonts on a small screen),
// the detail scrolls as a page: a wheel over the header scrolls it away and leaves every tab at least 160 points, and
// a field the focus moves to comes into sight. Where the tab has that room under the header, the wheel over the
// header moves nothing.
class MonitorDetailPageAtFontDpiTest : public DetailOnSmallScreen
{};

TEST_P(MonitorDetailPageAtFontDpiTest, theHeaderScrollsAwayForRoomAndAFocusedFieldComesIntoSight)
{
    if (!isOffscreenScreenRun()) {
        runCurrentTestOnOffscreenScreen({1366, 768}, GetParam().fontDpi);
        return;
    }
    for (const auto& [monitor, monitorName] :
         {std::pair{m_monitor, "Probe, with checks"}, std::pair{m_unchecked, "Weather in Oslo, without checks"}}) {
        SCOPED_TRACE(monitorName);
        for (const auto& [tab, tabName] : everyTab) {
            SCOPED_TRACE(std::string(tabName) + " tab");
            {
                const MonitorDetailView* detail = showAnew(monitor, tab);
                ASSERT_NE(detail, nullptr);
                const int roomUnderHeader = bodyRoomInSight(*detail);
                const int moved = scrollHeaderAway(*detail);
                if (roomUnderHeader >= leastTabRoom) {
                    EXPECT_EQ(moved, 0) << "the tab had " << roomUnderHeader << " points under the header";
                } else {
                    EXPECT_GT(moved, 0) << "the wheel over the header left it where it was, the tab " << roomUnderHeader
                                        << " points tall";
                }
                EXPECT_GE(bodyRoomInSight(*detail), leastTabRoom)
                    << "under the header: " << roomUnderHeader << ", the header moved by " << moved;
            }
            {
                MonitorDetailView* detail = showAnew(monitor, tab);
                ASSERT_NE(detail, nullptr);
                QWidget* page = detail->tabWidget()->currentWidget();
                QWidget* field = lowestTabStop(page);
                ASSERT_NE(field, nullptr) << "nothing on the tab takes focus";
                SCOPED_TRACE(std::string("focused ") + field->metaObject()->className() + " " +
                             field->objectName().toStdString() +
                             ", in sight before: " + tavlen::test::describe(partInSight(field)));
                field->setFocus(Qt::TabFocusReason);
                EXPECT_TRUE(waitUntil([&] {
                    const QRect showable = showableWithin(field, page);
                    return !showable.isEmpty() && partInSight(field) == showable;
                })) << "in sight "
                    << tavlen::test::describe(partInSight(field)) << " of "
                    << tavlen::test::describe(showableWithin(field, page));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LaptopWithTwoPanels,
                         MonitorDetailPageAtFontDpiTest,
                         ::testing::Values(WindowOnScreen{144, false},
                                           WindowOnScreen{144, true},
                                           WindowOnScreen{168, false},
                                           WindowOnScreen{168, true},
                                           WindowOnScreen{192, false},
                                           WindowOnScreen{192, true},
                                           WindowOnScreen{216, false},
                                           WindowOnScreen{216, true}),
                         nameOf);

// The first key typed into a field of Steps, Schedule or Details makes Discard changes and Save appear, and taking
// the change back makes them go: the field keeps its place on the screen and what of it shows, also where the two
// buttons take a row of their own under Check now.
class MonitorEditsButtonsAtFontDpiTest : public DetailOnSmallScreen
{};

TEST_P(MonitorEditsButtonsAtFontDpiTest, theFieldBeingTypedInKeepsItsPlaceAsSaveComesAndGoes)
{
    if (!isOffscreenScreenRun()) {
        runCurrentTestOnOffscreenScreen({1366, 768}, GetParam().fontDpi);
        return;
    }

    // The field, the key that changes it and the one that takes the change back.
    const struct
    {
        MonitorDetailTab tab;
        const char* field;
        Qt::Key change;
        Qt::Key back;
    } rows[] = {{MonitorDetailTab::steps, "steps-page-url", Qt::Key_X, Qt::Key_Backspace},
                {MonitorDetailTab::schedule, "intervalPreset", Qt::Key_Down, Qt::Key_Up},
                {MonitorDetailTab::details, "monitor-name-field", Qt::Key_X, Qt::Key_Backspace}};

    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        MonitorDetailView* detail = showAnew(m_monitor, row.tab);
        ASSERT_NE(detail, nullptr);
        auto* field = detail->findChild<QWidget*>(QString::fromUtf8(row.field));
        ASSERT_NE(field, nullptr);
        field->setFocus(Qt::TabFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(field)) {
            edit->end(false);
        }
        settle();
        const QWidget* save = detail->findChild<QWidget*>(QStringLiteral("monitor-save-button"));
        ASSERT_TRUE(save && !save->isVisible());
        const FieldPlace before = fieldPlace(field);

        QTest::keyClick(field, row.change);
        ASSERT_TRUE(waitUntil([&] { return save->isVisible(); })) << "Save did not appear";
        settle();
        EXPECT_EQ(fieldPlace(field), before)
            << "with Save: " << describe(fieldPlace(field)) << "\n  before " << describe(before);

        QTest::keyClick(field, row.back);
        ASSERT_TRUE(waitUntil([&] { return !save->isVisible(); })) << "Save stayed";
        settle();
        EXPECT_EQ(fieldPlace(field), before)
            << "Save gone: " << describe(fieldPlace(field)) << "\n  before " << describe(before);
    }
}

INSTANTIATE_TEST_SUITE_P(LaptopWithTwoPanels,
                         MonitorEditsButtonsAtFontDpiTest,
                         ::testing::Values(WindowOnScreen{192, false},
                                           WindowOnScreen{192, true},
                                           WindowOnScreen{216, false},
                                           WindowOnScreen{216, true}),
                         nameOf);

} // namespace
} // namespace tavlen::ui::test
