#include "MonitorDetailView.h"

#include "EditedFieldKeeper.h"
#include "FittingTabWidget.h"
#include "KitDivider.h"
#include "LoadingIndicator.h"
#include "MonitorChangesDraft.h"
#include "MonitorCheckStore.h"
#include "MonitorControls.h"
#include "MonitorDetailHeader.h"
#include "MonitorDetailTabs.h"
#include "MonitorScheduleFacts.h"
#include "MonitorSchedulePanes.h"
#include "MonitorScheduler.h"
#include "MonitorSelectionPresentation.h"
#include "MonitorWorkspace.h"
#include "ScrollingPage.h"
#include "StepsSession.h"
#include "StepsStore.h"
#include "WorkspaceViewText.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tavlen::ui {

namespace {

constexpr int tabsTopMargin = 12;
// About eight lines of a tab: less is no room to work in.
constexpr int leastTabPageHeight = 160;

int orderOf(MonitorDetailTab tab)
{
    return static_cast<int>(tab);
}

QWidget* makePlaceholder(MonitorSelectionPresentation* presentation)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("monitor-detail-loading"));
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(presentation, 0, 0);
    auto* box = new QWidget(page);
    auto* column = new QVBoxLayout(box);
    column->addWidget(new LoadingIndicator(text::loadingSteps, box), 0, Qt::AlignCenter);
    grid->addWidget(box, 0, 0);
    return page;
}

// The tabs' room is what the header leaves. A tab page that wraps text would otherwise have the layout give it the
// height its lines need at its width, out of the header's, whatever its size policy.
class TabsRoom final : public QStackedWidget
{
public:
    bool hasHeightForWidth() const override { return false; }
};

} // namespace

MonitorDetailView::MonitorDetailView(Monitor monitor,
                                     StepsStore& stepsStore,
                                     MonitorWorkspace& workspace,
                                     MonitorScheduler* scheduler,
                                     MonitorDetailTab selectedTab,
                                     std::function<void(MonitorDetailTab)> onTabSelected,
                                     MonitorTabViews tabViews,
                                     QWidget* parent)
    : QWidget(parent)
    , m_monitor(std::move(monitor))
    , m_store(stepsStore)
    , m_workspace(workspace)
    , m_scheduler(scheduler)
    , m_selectedTab(selectedTab)
    , m_onTabSelected(std::move(onTabSelected))
    , m_tabViews(std::move(tabViews))
    , m_header(new MonitorDetailHeader(m_monitor,
                                       workspace,
                                       stepsStore,
                                       scheduleFactsOf(scheduler ? &scheduler->snapshot() : nullptr, m_monitor.id)))
    , m_content(new TabsRoom)
    , m_presentation(new MonitorSelectionPresentation([this] { present(); }))
{
    setObjectName(QStringLiteral("monitor-detail"));
    auto* head = new QWidget;
    auto* headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(0, 0, 0, 0);
    headColumn->setSpacing(0);
    headColumn->addWidget(m_header);
    headColumn->addWidget(new KitDivider(head));
    // Where the window is too short for the header and a usable tab (large desktop fonts on a small screen), the
    // header scrolls away above the tabs; elsewhere the tabs take what the header leaves, and their panes scroll.
    m_page = new ScrollingPage(head, m_content, this);
    m_page->setObjectName(QStringLiteral("monitor-detail-page"));
    m_page->setLeastBodyHeight(
        [this] { return m_tabs ? tabsTopMargin + m_tabs->tabBar()->sizeHint().height() + leastTabPageHeight : 0; });
    // Discard changes and Save come and go with the first key typed and with a save: on a row of their own they
    // grow the header, and the page scrolls on by as much rather than move the field being typed in.
    m_page->setPassingHeadHeight([this] { return m_header->editsRowHeight(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    m_content->addWidget(makePlaceholder(m_presentation));

    if (scheduler) {
        connect(scheduler, &MonitorScheduler::snapshotChanged, this, [this] { refreshScheduleFacts(); });
    }
    // Before the tabs' own answers to the request, which give the field the focus.
    connect(&m_workspace, &MonitorWorkspaceState::editFocusChanged, this, &MonitorDetailView::followEditFocus);
}

MonitorDetailView::~MonitorDetailView() = default;

std::vector<MonitorDetailTab> MonitorDetailView::tabs() const
{
    std::vector<MonitorDetailTab> shown;
    for (const auto& [tab, page] : m_tabPages) {
        shown.push_back(tab);
    }
    return shown;
}

std::optional<MonitorDetailTab> MonitorDetailView::currentTab() const
{
    if (!m_tabs || m_tabs->currentIndex() < 0) {
        return std::nullopt;
    }
    return m_tabPages.at(static_cast<std::size_t>(m_tabs->currentIndex())).first;
}

void MonitorDetailView::setMonitor(const Monitor& monitor)
{
    m_monitor = monitor;
    m_header->setMonitor(monitor);
    for (const auto& [tab, page] : m_tabPages) {
        if (auto* schedule = qobject_cast<MonitorScheduleView*>(page)) {
            schedule->setMonitor(monitor);
        } else if (auto* details = qobject_cast<MonitorDetailsView*>(page)) {
            details->setMonitor(monitor);
        }
    }
}

void MonitorDetailView::setSelectedTab(MonitorDetailTab tab)
{
    m_selectedTab = tab;
    showSelectedTab();
}

void MonitorDetailView::present()
{
    m_tabsPage = new QWidget;
    auto* column = new QVBoxLayout(m_tabsPage);
    // The panes reach the window's bottom edge: each scrolls with margins of its own, and on a short screen every
    // point of height goes to what they show.
    column->setContentsMargins(20, tabsTopMargin, 20, 0);
    column->setSpacing(16);
    m_tabs = new FittingTabWidget(m_tabsPage);
    m_tabs->setObjectName(QStringLiteral("monitor-detail-tabs"));
    m_tabs->setDocumentMode(true);
    column->addWidget(m_tabs);
    connect(m_tabs, &QTabWidget::currentChanged, this, &MonitorDetailView::handleCurrentChanged);
    auto* keeper = new EditedFieldKeeper(m_tabs, m_header->controls(), m_page, m_workspace, this);
    connect(m_header->controls(), &MonitorControls::editsApplying, keeper, &EditedFieldKeeper::hold);
    connect(m_header->controls(), &MonitorControls::editsApplied, keeper, &EditedFieldKeeper::release);

    const std::int64_t revision = m_store.results().checksRevision();
    const MonitorTabContext context{m_monitor, m_store, m_workspace, revision, *m_tabViews.time};
    m_showingTab = true;
    for (const auto& [tab, factory] : {std::pair{MonitorDetailTab::steps, &m_tabViews.steps},
                                       std::pair{MonitorDetailTab::history, &m_tabViews.history},
                                       std::pair{MonitorDetailTab::charts, &m_tabViews.charts}}) {
        MonitorTabContent content = *factory ? (*factory)(context) : placeholderTab(QString());
        m_tabs->addTab(content.widget, detailTabLabel(tab));
        m_tabPages.emplace_back(tab, content.widget);
        if (content.setChecksRevision) {
            m_revisionHooks.push_back(std::move(content.setChecksRevision));
        }
    }
    m_showingTab = false;
    connect(&m_store.results(), &MonitorCheckStore::checksRevisionChanged, this, [this] { refreshChecksRevision(); });
    connect(&m_workspace, &MonitorWorkspaceState::changeDraftsChanged, this, [this] { refreshDraftTabs(); });
    refreshDraftTabs();
    showSelectedTab();

    m_content->addWidget(m_tabsPage);
    m_content->setCurrentWidget(m_tabsPage);
    m_page->updatePage();
    m_stepsLoad = std::make_unique<KeyedViewTask<Uuid>>(
        m_tabsPage, [store = &m_store](Uuid monitorID, std::stop_token) -> QCoro::Task<void> {
            // The store outlives every view; the load ends in the session, which the Steps tab shows.
            auto loading = store->loadSteps(monitorID, false);
            co_await std::move(loading);
        });
    m_stepsLoad->setKey(m_monitor.id);
}

void MonitorDetailView::refreshScheduleFacts()
{
    m_header->setScheduleFacts(scheduleFactsOf(m_scheduler ? &m_scheduler->snapshot() : nullptr, m_monitor.id));
}

void MonitorDetailView::refreshDraftTabs()
{
    std::shared_ptr<MonitorChangesDraft> draft = m_workspace.changeDraft(m_monitor.id);
    if (draft == m_draft) {
        return;
    }
    m_draft = std::move(draft);
    m_showingTab = true;
    for (auto it = m_tabPages.begin(); it != m_tabPages.end();) {
        if (it->first == MonitorDetailTab::schedule || it->first == MonitorDetailTab::details) {
            m_tabs->removeTab(static_cast<int>(it - m_tabPages.begin()));
            delete it->second;
            it = m_tabPages.erase(it);
        } else {
            ++it;
        }
    }
    if (m_draft) {
        const auto insert = [this](MonitorDetailTab tab, QWidget* page) {
            const auto position = std::find_if(m_tabPages.begin(), m_tabPages.end(), [tab](const auto& entry) {
                return orderOf(entry.first) > orderOf(tab);
            });
            m_tabs->insertTab(static_cast<int>(position - m_tabPages.begin()), page, detailTabLabel(tab));
            m_tabPages.emplace(position, tab, page);
        };
        insert(MonitorDetailTab::schedule,
               new MonitorScheduleView(
                   m_monitor, m_draft, m_workspace, m_store, m_scheduler.data(), nullptr, *m_tabViews.time));
        insert(MonitorDetailTab::details, new MonitorDetailsView(m_monitor, m_draft, m_workspace, m_store));
    }
    m_showingTab = false;
    showSelectedTab();
}

void MonitorDetailView::showSelectedTab()
{
    if (!m_tabs) {
        return;
    }
    const std::vector<MonitorDetailTab> shown = tabs();
    const MonitorDetailTab tab = shownDetailTab(m_selectedTab, shown);
    const auto position = std::find(shown.begin(), shown.end(), tab);
    if (position == shown.end()) {
        return;
    }
    m_showingTab = true;
    m_tabs->setCurrentIndex(static_cast<int>(position - shown.begin()));
    m_showingTab = false;
}

void MonitorDetailView::handleCurrentChanged(int index)
{
    if (m_showingTab || index < 0) {
        return;
    }
    m_selectedTab = m_tabPages.at(static_cast<std::size_t>(index)).first;
    if (m_onTabSelected) {
        m_onTabSelected(m_selectedTab);
    }
}

void MonitorDetailView::followEditFocus()
{
    // The workspace asks for a tab's field when a save fails on it; the field then comes into sight however far the
    // page had been scrolled to reach Save. A tab brought to the front without a failure leaves the page in place.
    const auto& focus = m_workspace.editFocus();
    if (!focus || focus->monitorID != m_monitor.id) {
        return;
    }
    const std::shared_ptr<MonitorChangesDraft> draft = m_workspace.changeDraft(m_monitor.id);
    const std::shared_ptr<StepsSession> session = m_store.session(m_monitor.id);
    const bool failed = (draft && draft->saveError()) || (session && session->showsValidation());
    if (failed) {
        m_page->revealFocusInAnswer();
    }
}

void MonitorDetailView::refreshChecksRevision()
{
    const std::int64_t revision = m_store.results().checksRevision();
    for (const auto& hook : m_revisionHooks) {
        hook(revision);
    }
}

} // namespace tavlen::ui
