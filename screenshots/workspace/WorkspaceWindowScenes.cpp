/*
 * Shows the whole workspace window on a temporary workspace file, and the unsaved-changes alert by
 * itself. WorkspaceScene first writes its monitors and checks with SQL and the steps store, then
 * loads the workspace, sets the selection and builds the view, so the data passes through the real
 * loading path. isReady holds the picture back until the session, the workspace and, for the drag
 * scene, the preview are in place. Scene time and check times both come from sceneNowMilliseconds,
 * so ages shown on screen don't depend on the real date.
 */
#include "AlertPresenter.h"
#include "MonitorChangesDraft.h"
#include "MonitorDetailHeader.h"
#include "MonitorSidebarList.h"
#include "MonitorSidebarRow.h"
#include "MonitorWorkspace.h"
#include "SQLiteMonitorRepository.h"
#include "Scene.h"
#include "SceneSettling.h"
#include "StepsNavigation.h"
#include "StepsSession.h"
#include "StepsStoreWorld.h"
#include "VirtualTime.h"
#include "WorkspaceAlerts.h"
#include "WorkspaceView.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <iterator>
#include <optional>

namespace tavlen::screenshots {
namespace {

enum class WindowSetup
{
    empty,      // no monitors
    unselected, // monitors, none selected
    selected,   // monitors in every stored state, one selected on a tab
    dragging,   // as selected, with a row's drag preview held over the list
};

// The link between showEvent, which gives the preview this name, and isReady, which looks for it.
const QString dragPreviewName = QStringLiteral("scene-drag-preview");

// The workspace window over a workspace file of its own with the real workspace, navigation and steps store.
class WorkspaceScene final : public QWidget, public ReadyScene
{
public:
    explicit WorkspaceScene(WindowSetup setup, MonitorDetailTab tab = MonitorDetailTab::steps)
    {
        // The navigation is declared before the workspace, so it can't receive it on construction
        // and gets the pointer here.
        m_navigation.setWorkspace(&m_workspace);
        // The fixture starts with a monitor of its own, which the empty scene has to remove before
        // the load.
        if (setup == WindowSetup::empty) {
            m_world.execute("DELETE FROM monitors");
        } else {
            fill();
        }
        m_workspace.load();
        // The selection below needs the loaded list. If the load does not settle, the scene ends
        // with an exception and not with a half-filled picture.
        if (!test::waitUntil([this] { return m_workspace.loadState().isReady() && !m_workspace.isBusy(); })) {
            throw test::TimedOut();
        }
        // Clears whatever selection the load may have made, so the unselected scene really has
        // none.
        m_workspace.select(std::nullopt);
        m_dragging = setup == WindowSetup::dragging;
        // The drag scene is a selected scene with a preview on top, so it also takes the selection
        // and the waiting that goes with it.
        m_selected = setup == WindowSetup::selected || m_dragging;
        if (m_selected) {
            m_workspace.focusMonitor(m_world.m_monitor, tab);
        }
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Set before the view is built, so its tabs start from the scene time.
        m_time.setDate(Date::fromMilliseconds(sceneNowMilliseconds));
        ui::MonitorTabViews tabViews = ui::standardMonitorTabViews();
        tabViews.time = &m_time;
        m_view = new ui::WorkspaceView(m_workspace, m_world.m_store, m_navigation, nullptr, std::move(tabViews));
        layout->addWidget(m_view);
    }

    // The view refers to the workspace and the store: it goes first.
    ~WorkspaceScene() override { delete m_view; }

    // The tab's loads from the workspace file in, and the selected monitor's steps, which the header's Check now
    // waits for; the drag preview placed.
    bool isReady() const override
    {
        // A selected monitor needs a session that exists and has finished loading. A missing
        // session counts as not ready yet, not as an error.
        if (m_selected) {
            const std::shared_ptr<StepsSession> session = m_world.m_store.session(m_world.m_monitor);
            if (!session || session->isLoading() || m_workspace.isBusy()) {
                return false;
            }
        }
        return nothingSpins(*this) && (!m_dragging || findChild<QLabel*>(dragPreviewName) != nullptr);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        if (!m_dragging) {
            return;
        }
        // Once the rows have their widths: the preview of the second row, held between the fourth and fifth. A drag
        // preview floats above the window, so it lies over the scene rather than inside the list, which clipped it.
        QTimer::singleShot(0, this, [this] {
            ui::MonitorSidebarList* list = m_view->list();
            auto* preview = new QLabel(this);
            preview->setObjectName(dragPreviewName);
            preview->setPixmap(list->row(1)->dragPreview());
            preview->adjustSize();
            // Works out the place in the list's viewport, then maps it to this widget, which is
            // the preview's parent. If the fifth row starts at y = 200, the preview's top edge
            // lies at 190 in the viewport, overlapping the end of the fourth row.
            preview->move(list->viewport()->mapTo(this, QPoint(16, list->visualItemRect(list->item(4)).top() - 10)));
            preview->raise();
            preview->show();
        });
    }

private:
    // Makes the test fixture usable as a plain member: the test body is empty, and the using
    // declarations open the fixture's helpers to the scene.
    struct World final : test::StepsStoreWorld
    {
        void TestBody() override {}

        using WorkspaceFixture::execute;
        using WorkspaceFixture::insertMonitor;

        std::shared_ptr<MonitorRepository> monitors()
        {
            return std::make_shared<SQLiteMonitorRepository>(m_database, m_clock);
        }

        // A stored check, failed or with the price it read when a field is given.
        void check(const Uuid& monitorID,
                   std::int64_t completedAt,
                   const char* failure,
                   const std::optional<Uuid>& priceField = std::nullopt,
                   double price = 0)
        {
            // Kept in a variable because the reading inserted below must name the same check.
            const std::string id = Uuid::random().lowercaseString();
            // Fills two columns at once, error code and message. A null failure writes NULL to
            // both, which is how a successful check is stored here.
            const std::string error =
                failure ? "'" + std::string(failure) + "', 'The page did not load.'" : "NULL, NULL";
            // The start is set 4000 ms before completion, so a stored check lasts four seconds.
            execute("INSERT INTO monitor_checks (id, monitor_id, started_at_ms, completed_at_ms, error_code, "
                    "error_message) VALUES ('" +
                    id + "', '" + monitorID.lowercaseString() + "', " + std::to_string(completedAt - 4000) + ", " +
                    std::to_string(completedAt) + ", " + error + ")");
            if (priceField) {
                execute("INSERT INTO check_readings (check_id, position, field_id, field_name, value_type, "
                        "number_value) VALUES ('" +
                        id + "', 0, '" + priceField->lowercaseString() + "', 'Price', 'number', " +
                        std::to_string(price) + ")");
            }
        }
    };

    // Six monitors: succeeded, failed, cancelled and never checked, with and without a saved page.
    void fill()
    {
        const std::int64_t now = sceneNowMilliseconds;
        // There is no WHERE clause, so this renames every monitor in the file. It has to run while
        // the fixture's own monitor is the only one, before the inserts below.
        m_world.execute("UPDATE monitors SET name = 'Coffee prices', schedule_enabled = 1");
        // The same id goes into the Price field of the saved steps and into the stored readings,
        // so the readings belong to that field.
        const Uuid price = Uuid::random();
        m_world.store(m_world.document({{test::numberField("Price", price)}}), std::nullopt, m_world.m_monitor);
        // A day of hourly checks whose price moves, oldest first, so the History and Charts tabs show readings.
        const double prices[] = {4.20, 4.25, 4.25, 4.30, 4.28, 4.35, 4.40, 4.38, 4.45, 4.50, 4.48, 4.42,
                                 4.40, 4.45, 4.52, 4.55, 4.60, 4.58, 4.55, 4.62, 4.65, 4.60, 4.58, 4.62};
        const std::int64_t hours = std::size(prices);
        // Completion times are one hour apart and end one minute before now. With 24 prices, hour
        // 0 lies 23 hours and one minute back, and hour 23 just the minute.
        for (std::int64_t hour = 0; hour < hours; ++hour) {
            m_world.check(
                m_world.m_monitor, now - 60'000 - (hours - 1 - hour) * 3'600'000, nullptr, price, prices[hour]);
        }

        // A null url means that no steps are saved for the monitor. failure counts only when
        // checked is true, and null then means success.
        const struct
        {
            const char* name;
            const char* url;
            bool checked;
            const char* failure;
            bool scheduled;
        } others[] = {
            {"Weather in Oslo", "https://www.yr.example/oslo", true, "pageLoadFailed", true},
            {"Train delays", "https://trains.example/board", true, "cancelled", false},
            {"Concert tickets \u2014 every venue in town, sorted by date",
             "https://tickets.example/",
             true,
             nullptr,
             true},
            {"Apartment listings", "https://homes.example/search", false, nullptr, false},
            {"New monitor", nullptr, false, nullptr, false},
        };

        // Grows by 1000 before each insert, so the five monitors get 3000 to 7000 in list order.
        std::int64_t created = 2000;
        for (const auto& other : others) {
            // Inserted under a placeholder name. The update that follows sets the real name and
            // the schedule switch.
            const Uuid id = m_world.insertMonitor("x", created += 1000);
            m_world.execute("UPDATE monitors SET name = '" + std::string(other.name) + "', schedule_enabled = " +
                            (other.scheduled ? "1" : "0") + " WHERE id = '" + id.lowercaseString() + "'");
            if (other.url) {
                StepsDocument document = m_world.document({{test::textField("Headline")}});
                // Relies on the first step of the document being the Open page step. std::get
                // throws if it holds another kind.
                std::get<StepsDocument::OpenPage>(document.steps.front().content).url = other.url;
                m_world.store(document, std::nullopt, id);
            }
            if (other.checked) {
                // Spreads the checks over time by using the creation value again: 3000 * 1000 ms
                // is 50 minutes before now, and 5000 * 1000 ms is 83 minutes and 20 seconds.
                m_world.check(id, now - created * 1000, other.failure);
            }
        }
    }

    test::VirtualTime m_time;
    World m_world;
    // The aliasing constructor with an empty owner gives a shared_ptr that points to the store
    // without owning it. The store lives in m_world, so m_world has to be declared before this and
    // before the two members that take the pointer.
    std::shared_ptr<WorkspaceStepsStore> m_sharedStore{std::shared_ptr<void>(), &m_world.m_store};
    StepsNavigation m_navigation{m_sharedStore};
    MonitorWorkspace m_workspace{m_world.monitors(), m_sharedStore};
    // Owned by the layout's widget as well, but QWidget would delete it only after the members
    // above, hence the explicit delete in the destructor.
    ui::WorkspaceView* m_view = nullptr;
    bool m_dragging = false;
    bool m_selected = false;
};

// The unsaved-changes question as the window asks it.
std::unique_ptr<QWidget> unsavedChangesAlert()
{
    Monitor monitor;
    monitor.id = Uuid::random();
    monitor.name = "Coffee prices";
    auto content = ui::unsavedChangesAlert(monitor.id, {monitor}, {});
    // The box is made without a parent, so the unique_ptr becomes its sole owner. The content is
    // dereferenced without a test, which is why the alert asks about the very monitor passed in
    // the list.
    return std::unique_ptr<QWidget>(ui::makeAlertBox(*content, nullptr));
}

// Shared by the window scenes, so their pictures can be compared side by side. The alert at the
// end passes no size.
constexpr QSize windowSize{960, 600};

const SceneRegistrar windowEmpty{QStringLiteral("workspace-window-empty"),
                                 [] { return std::make_unique<WorkspaceScene>(WindowSetup::empty); },
                                 windowSize};
const SceneRegistrar windowUnselected{QStringLiteral("workspace-window-select-a-monitor"),
                                      [] { return std::make_unique<WorkspaceScene>(WindowSetup::unselected); },
                                      windowSize};
const SceneRegistrar steps{QStringLiteral("workspace-window-steps"),
                           [] { return std::make_unique<WorkspaceScene>(WindowSetup::selected); },
                           windowSize};
const SceneRegistrar schedule{
    QStringLiteral("workspace-window-schedule"),
    [] { return std::make_unique<WorkspaceScene>(WindowSetup::selected, MonitorDetailTab::schedule); },
    windowSize};
const SceneRegistrar history{
    QStringLiteral("workspace-window-history"),
    [] { return std::make_unique<WorkspaceScene>(WindowSetup::selected, MonitorDetailTab::history); },
    windowSize};
const SceneRegistrar charts{
    QStringLiteral("workspace-window-charts"),
    [] { return std::make_unique<WorkspaceScene>(WindowSetup::selected, MonitorDetailTab::charts); },
    windowSize};
const SceneRegistrar details{
    QStringLiteral("workspace-window-details"),
    [] { return std::make_unique<WorkspaceScene>(WindowSetup::selected, MonitorDetailTab::details); },
    windowSize};
const SceneRegistrar dragging{QStringLiteral("workspace-window-drag"),
                              [] { return std::make_unique<WorkspaceScene>(WindowSetup::dragging); },
                              windowSize};
const SceneRegistrar unsavedAlert{QStringLiteral("workspace-unsaved-changes-alert"), unsavedChangesAlert};

} // namespace
} // namespace tavlen::screenshots
