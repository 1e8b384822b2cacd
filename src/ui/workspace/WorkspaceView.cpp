/*
 * Lays out the workspace as a splitter of sidebar and detail column and keeps both in step with
 * the workspace, the steps store, the navigation and the scheduler. Change signals from these lead
 * to refresh methods, which read the current state afresh and set the widgets; buttons and alert
 * answers go the other way, to the model objects, and leave the display to the signals. The
 * constructor must build the widgets before it runs the refreshes, which rely on them. One detail
 * view at a time shows the selected monitor, while the chosen tab is kept here.
 */
#include "WorkspaceView.h"

#include "AlertPresenter.h"
#include "ContentUnavailableView.h"
#include "KitColors.h"
#include "KitDivider.h"
#include "KitTextColor.h"
#include "LoadingIndicator.h"
#include "MonitorCheckStore.h"
#include "MonitorDetailView.h"
#include "MonitorEditorView.h"
#include "MonitorScheduler.h"
#include "MonitorSidebarList.h"
#include "MonitorWorkspace.h"
#include "QtText.h"
#include "StartDetached.h"
#include "StepsNavigation.h"
#include "StepsStore.h"
#include "TavlenButton.h"
#include "TextStyles.h"
#include "WorkspaceAlerts.h"
#include "WorkspaceBanner.h"
#include "WorkspaceViewText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

namespace tavlen::ui {

namespace {

// The minimum and maximum bind the sidebar itself; the ideal width is just its starting share of
// the splitter.
constexpr int sidebarMinimumWidth = 200;
constexpr int sidebarIdealWidth = 250;
constexpr int sidebarMaximumWidth = 340;

// Holds no view: the banner's retry runs to its end even when the window goes.
QCoro::Task<void> refreshSummaries(QPointer<MonitorWorkspace> workspace, std::stop_token stop = {})
{
    // The workspace may have been destroyed before the task gets to run. A caller that passes no
    // stop token, as the banner does, gets a refresh that can't be stopped through it.
    if (!workspace) {
        co_return;
    }
    auto refreshing = workspace->refreshSidebarSummaries(std::move(stop));
    co_await std::move(refreshing);
}

QCoro::Task<void> retryScheduling(QPointer<MonitorScheduler> scheduler)
{
    if (!scheduler) {
        co_return;
    }
    // Cleared before the pass, so that an error standing afterwards is not the old one.
    scheduler->setError(std::nullopt);
    auto pass = scheduler->runCheckPass();
    co_await std::move(pass);
}

QFrame* divider(QWidget* parent)
{
    return new KitDivider(parent);
}

} // namespace

// The scheduler may be null; the scheduling banner then stays hidden. The workspace and the store
// are used without a check throughout, so they must outlive the view.
WorkspaceView::WorkspaceView(MonitorWorkspace& workspace,
                             StepsStore& stepsStore,
                             StepsNavigation& navigation,
                             MonitorScheduler* scheduler,
                             MonitorTabViews tabViews,
                             QWidget* parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_store(stepsStore)
    , m_navigation(&navigation)
    , m_scheduler(scheduler)
    , m_tabViews(std::move(tabViews))
    , m_unsavedAlert(new AlertPresenter(this))
    , m_deleteAlert(new AlertPresenter(this))
    , m_errorAlert(new AlertPresenter(this))
    , m_refresh(this, [workspace = QPointer(&workspace)](SidebarRefreshID, std::stop_token stop) {
        // The key just tells that the summaries are due again; what to read comes from the
        // workspace. The guarded pointer keeps this from reaching a destroyed one.
        return refreshSummaries(workspace, std::move(stop));
    })
{
    setObjectName(QStringLiteral("workspace"));
    setWindowTitle(text::appTitle);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(makeSidebar());
    splitter->addWidget(makeDetailColumn());
    // The detail column takes the extra width when the window grows, and the sidebar keeps the
    // width it was given.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({sidebarIdealWidth, minimumWindowSize.width()});
    layout->addWidget(splitter);
    navigation.attachPromptView(*this);

    // One handler serves the four signals below, after which the answer of canStartAction is asked
    // for again.
    const auto actions = [this] { refreshActions(); };
    connect(&workspace, &MonitorWorkspaceState::isBusyChanged, this, actions);
    connect(&workspace, &MonitorWorkspaceState::loadStateChanged, this, actions);
    connect(&workspace, &MonitorWorkspaceState::editorChanged, this, actions);
    connect(&workspace, &MonitorWorkspaceState::deletionCandidateChanged, this, actions);
    // The detail is refreshed too, because its placeholder waits for the workspace to be ready.
    connect(&workspace, &MonitorWorkspaceState::loadStateChanged, this, [this] {
        refreshLoadState();
        refreshDetail();
    });
    connect(&workspace, &MonitorWorkspaceState::isBusyChanged, this, [this] { refreshLoadState(); });
    connect(&workspace, &MonitorWorkspaceState::sidebarErrorChanged, this, [this] { refreshBanners(); });
    // A changed list can mean new data for the open detail, another order or set of ids in the
    // refresh key, and another name in the unsaved changes alert.
    connect(&workspace, &MonitorWorkspaceState::monitorsChanged, this, [this] {
        refreshDetail();
        refreshRefreshKey();
        refreshUnsavedChangesAlert();
    });
    connect(&workspace, &MonitorWorkspaceState::selectionChanged, this, [this] { refreshDetail(); });
    connect(&workspace, &MonitorWorkspaceState::editFocusChanged, this, [this] { followEditFocus(); });
    connect(&workspace, &MonitorWorkspaceState::deletionCandidateChanged, this, [this] { refreshDeleteAlert(); });
    connect(&workspace, &MonitorWorkspaceState::actionErrorChanged, this, [this] { refreshErrorAlert(); });
    connect(&workspace, &MonitorWorkspaceState::editorChanged, this, [this] { refreshSheet(); });
    connect(&navigation, &StepsNavigation::promptMonitorIDChanged, this, [this] { refreshUnsavedChangesAlert(); });
    connect(&stepsStore.state(), &StepsStoreState::savedStepsRevisionChanged, this, [this] { refreshRefreshKey(); });
    connect(&stepsStore.results(), &MonitorCheckStore::checksRevisionChanged, this, [this] { refreshRefreshKey(); });
    if (scheduler) {
        connect(scheduler, &MonitorScheduler::errorChanged, this, [this] { refreshBanners(); });
    }

    // Signals report later changes only, so the state found at construction is read once here.
    refreshActions();
    refreshLoadState();
    refreshBanners();
    refreshDetail();
    refreshRefreshKey();
}

WorkspaceView::~WorkspaceView()
{
    // While the view is whole: a prompt it shows is cancelled, and the answer comes back to it.
    if (m_navigation) {
        m_navigation->detachPromptView(*this);
    }
}

QSize WorkspaceView::minimumSizeHint() const
{
    return minimumWindowSize;
}

ContentUnavailableView* WorkspaceView::placeholder() const
{
    // isVisibleTo asks whether the placeholder would show if this view did, so the answer also
    // holds before the window is on screen.
    return m_placeholder->isVisibleTo(const_cast<WorkspaceView*>(this)) ? m_placeholder : nullptr;
}

QWidget* WorkspaceView::makeSidebar()
{
    // Made without a parent, like the detail column: the splitter takes ownership when the widget
    // is added.
    auto* sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("workspace-sidebar"));
    sidebar->setMinimumWidth(sidebarMinimumWidth);
    sidebar->setMaximumWidth(sidebarMaximumWidth);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    header->setSpacing(8);
    m_newMonitor = new TavlenButton(
        text::newMonitor, {TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::compact}, sidebar);
    m_newMonitor->setObjectName(QStringLiteral("workspace-new-monitor"));
    m_newMonitor->setSymbolName(QStringLiteral("plus"));
    m_newMonitor->setToolTip(text::newMonitorHelp);
    connect(m_newMonitor, &QAbstractButton::clicked, this, [this] { m_workspace.beginNewMonitor(); });
    header->addWidget(m_newMonitor);
    header->addStretch(1);
    column->addLayout(header);
    column->addWidget(divider(sidebar));
    m_list = new MonitorSidebarList(m_workspace, m_store, m_scheduler.data(), sidebar);
    column->addWidget(m_list, 1);
    return sidebar;
}

QWidget* WorkspaceView::makeDetailColumn()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The loading part, the failure part, the two banners and the detail area share one column.
    // The refresh methods hide what doesn't apply, and hidden widgets take up no room in the
    // layout.
    m_loading = new QWidget(column);
    m_loading->setObjectName(QStringLiteral("workspace-loading"));
    auto* loading = new QHBoxLayout(m_loading);
    loading->setContentsMargins(24, 24, 24, 24);
    loading->addStretch(1);
    loading->addWidget(new LoadingIndicator(text::loadingWorkspace, m_loading));
    loading->addStretch(1);
    layout->addWidget(m_loading);

    m_failure = new QWidget(column);
    m_failure->setObjectName(QStringLiteral("workspace-failure"));
    auto* failure = new QVBoxLayout(m_failure);
    failure->setContentsMargins(24, 24, 24, 24);
    failure->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    titleRow->addStretch(1);
    auto* symbol = new QLabel(m_failure);
    setSymbol(symbol, QStringLiteral("exclamationmark.triangle"), QSize(16, 16), &primaryColor);
    titleRow->addWidget(symbol);
    auto* title = new QLabel(text::workspaceUnavailable, m_failure);
    title->setFont(textStyleFont(TextStyle::headline));
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    failure->addLayout(titleRow);
    m_failureMessage = new QLabel(m_failure);
    m_failureMessage->setObjectName(QStringLiteral("workspace-failure-message"));
    m_failureMessage->setAlignment(Qt::AlignCenter);
    m_failureMessage->setWordWrap(true);
    failure->addWidget(m_failureMessage);
    m_retryLoad = new TavlenButton(
        text::retry, {TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::regular}, m_failure);
    m_retryLoad->setObjectName(QStringLiteral("workspace-retry-load"));
    connect(m_retryLoad, &QAbstractButton::clicked, this, [this] {
        // Checked again at the click, so that no load is begun during other work even if the
        // button's enabled state lags behind.
        if (!m_workspace.isBusy()) {
            m_workspace.load();
        }
    });
    failure->addWidget(m_retryLoad, 0, Qt::AlignHCenter);
    layout->addWidget(m_failure);

    // The action captures the workspace and not this view. refreshSummaries takes the pointer by
    // value, so the running task has its own copy and doesn't depend on the banner or its lambda.
    m_sidebarBanner = new WorkspaceBanner(
        text::retry,
        [workspace = QPointer(&m_workspace)] { startDetached([workspace] { return refreshSummaries(workspace); }); },
        column);
    m_sidebarBanner->setObjectName(QStringLiteral("workspace-sidebar-banner"));
    layout->addWidget(m_sidebarBanner);
    m_schedulingBanner = new WorkspaceBanner(
        text::retryScheduling,
        [scheduler = m_scheduler] { startDetached([scheduler] { return retryScheduling(scheduler); }); },
        column);
    m_schedulingBanner->setObjectName(QStringLiteral("workspace-scheduling-banner"));
    layout->addWidget(m_schedulingBanner);

    // Holds the placeholder for good and, after it, the detail view that refreshDetail adds and
    // replaces.
    m_detailArea = new QVBoxLayout;
    m_detailArea->setContentsMargins(0, 0, 0, 0);
    m_placeholder = new ContentUnavailableView(QStringLiteral("eye"), text::selectAMonitor, QString(), column);
    m_placeholder->setObjectName(QStringLiteral("workspace-placeholder"));
    m_createMonitor =
        new TavlenButton(text::createMonitor, {TavlenButtonStyle::Variant::primary, TavlenButtonStyle::Size::regular});
    m_createMonitor->setObjectName(QStringLiteral("workspace-create-monitor"));
    connect(m_createMonitor, &QAbstractButton::clicked, this, [this] { m_workspace.beginNewMonitor(); });
    m_placeholder->addActionWidget(m_createMonitor);
    m_detailArea->addWidget(m_placeholder);
    layout->addLayout(m_detailArea, 1);
    return column;
}

void WorkspaceView::refreshActions()
{
    // Both buttons begin a new monitor, so they share one condition.
    const bool canStart = m_workspace.canStartAction();
    m_newMonitor->setEnabled(canStart);
    m_createMonitor->setEnabled(canStart);
}

void WorkspaceView::refreshLoadState()
{
    const WorkspaceLoadState& state = m_workspace.loadState();
    m_loading->setVisible(state.kind() == WorkspaceLoadState::Kind::loading);
    m_failure->setVisible(state.kind() == WorkspaceLoadState::Kind::failed);
    // Without an error the label keeps its last sentence.
    if (state.error()) {
        m_failureMessage->setText(toQString(state.error()->errorDescription()));
    }
    m_retryLoad->setEnabled(!m_workspace.isBusy());
}

void WorkspaceView::refreshBanners()
{
    // Both banners are set anew whichever error changed; an error that has cleared gives none,
    // which hides its banner.
    const auto& sidebarError = m_workspace.sidebarError();
    m_sidebarBanner->present(
        sidebarError ? std::optional(text::sidebarUnavailablePrefix + toQString(sidebarError->errorDescription()))
                     : std::nullopt);
    // The pointer is tested first, since there may be no scheduler to ask for an error.
    const bool hasSchedulingError = m_scheduler && m_scheduler->error();
    m_schedulingBanner->present(hasSchedulingError ? std::optional(text::schedulingPausedPrefix +
                                                                   toQString(m_scheduler->error()->errorDescription()))
                                                   : std::nullopt);
}

// Matches the detail view to the selection by monitor id. If monitor A is renamed, the id is the
// same and its view just receives the new data, keeping its own state. If the selection goes from
// A to B, A's view is dropped and a new one is made for B. With nothing selected no detail
// remains.
void WorkspaceView::refreshDetail()
{
    const std::optional<Monitor> selected = m_workspace.selectedMonitor();
    if (m_detail && (!selected || selected->id != m_detail->monitor().id)) {
        // Deferred: the old detail may be inside one of its own handlers (a deletion confirmed in Details).
        m_detail->hide();
        // Deletion waits for the event loop, so the view is hidden first; otherwise it would stand
        // beside its successor until then. Clearing the pointer is what lets the code below make a
        // new one.
        m_detail->deleteLater();
        m_detail = nullptr;
    }
    if (selected && m_detail) {
        m_detail->setMonitor(*selected);
    } else if (selected) {
        // The new view starts on the remembered tab and reports the user's changes back, so going
        // from one monitor to another keeps the tab.
        m_detail = new MonitorDetailView(
            *selected,
            m_store,
            m_workspace,
            m_scheduler.data(),
            m_selectedTab,
            [this](MonitorDetailTab tab) { m_selectedTab = tab; },
            m_tabViews);
        m_detailArea->addWidget(m_detail);
    }
    // Waits for a finished load: before that an empty list doesn't yet mean that there are no
    // monitors, and the loading or failure part has its say.
    const bool showsPlaceholder = !selected && m_workspace.loadState().isReady();
    m_placeholder->setTitle(m_workspace.monitors().empty() ? text::noMonitorsYet : text::selectAMonitor);
    m_placeholder->setVisible(showsPlaceholder);
}

void WorkspaceView::refreshRefreshKey()
{
    // The key is built whole from the current state, whichever signal came. With monitors A and B,
    // steps at 3 and checks at 7, a move to 8 in the checks alone makes an unequal key, and so
    // does the order B, A.
    SidebarRefreshID key;
    for (const Monitor& monitor : m_workspace.monitors()) {
        key.monitors.push_back(monitor.id);
    }
    key.steps = m_store.state().savedStepsRevision();
    key.checks = m_store.results().checksRevision();
    m_refresh.setKey(std::move(key));
}

void WorkspaceView::refreshUnsavedChangesAlert()
{
    if (!m_navigation) {
        return;
    }
    // Also run when the monitors change, since the message names one of them. The answer goes
    // through a pointer that is tested again, as it may come much later.
    m_unsavedAlert->present(unsavedChangesAlert(m_navigation->promptMonitorID(),
                                                m_workspace.monitors(),
                                                [navigation = m_navigation](StepsNavigation::Choice choice) {
                                                    if (navigation) {
                                                        navigation->decide(choice);
                                                    }
                                                }));
}

void WorkspaceView::refreshDeleteAlert()
{
    QPointer<MonitorWorkspace> workspace(&m_workspace);
    // Cancelling clears the candidate in the workspace instead of closing the alert here;
    // deletionCandidateChanged then brings the alert in line. Confirming passes on the id stored
    // when the alert was made.
    m_deleteAlert->present(deleteMonitorAlert(
        m_workspace.deletionCandidate(),
        [workspace] {
            if (workspace) {
                workspace->setDeletionCandidate(std::nullopt);
            }
        },
        [workspace](const Uuid& id) {
            if (workspace) {
                workspace->deleteMonitor(id);
            }
        }));
}

void WorkspaceView::refreshErrorAlert()
{
    QPointer<MonitorWorkspace> workspace(&m_workspace);
    // Acknowledging clears the stored error, so the alert's state lives in the workspace and not
    // in this view.
    m_errorAlert->present(workspaceErrorAlert(m_workspace.actionError(), [workspace] {
        if (workspace) {
            workspace->setActionError(std::nullopt);
        }
    }));
}

// Opens a sheet when the workspace has an editor, and does nothing when the editor goes or while a
// sheet is still visible, so two never stand open together.
void WorkspaceView::refreshSheet()
{
    // A sheet still closing (its deletion deferred) does not stand in the way of the next one.
    if (!m_workspace.editor() || (m_sheet && m_sheet->isVisible())) {
        return;
    }
    m_sheet = openMonitorEditor(m_workspace, this);
    // The editor's opener may return no sheet, so the result is tested before use.
    if (m_sheet) {
        m_sheet->open();
    }
}

void WorkspaceView::followEditFocus()
{
    const auto& focus = m_workspace.editFocus();
    // A focus on another monitor is passed over: with A selected, a focus on B must not switch the
    // tab that A is shown on.
    if (focus && focus->monitorID == m_workspace.selection()) {
        setSelectedTab(focus->tab);
    }
}

void WorkspaceView::setSelectedTab(MonitorDetailTab tab)
{
    // Stored even when no detail exists, so the next one made starts on this tab.
    m_selectedTab = tab;
    if (m_detail) {
        m_detail->setSelectedTab(tab);
    }
}

void WorkspaceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A focus set before this view was built sent its signal too early to be heard, so it is
    // picked up at the first show. Later shows skip this, or they would throw the user back from a
    // tab chosen since.
    if (!m_hasBeenShown) {
        m_hasBeenShown = true;
        followEditFocus();
    }
}

} // namespace tavlen::ui
