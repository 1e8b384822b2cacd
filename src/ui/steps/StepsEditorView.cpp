/*
 * Keeps the tab's widgets in step with the store. Change signals from the store, its results, the
 * current session and the workspace lead to refresh(), which takes a new snapshot of inputs, has
 * stepsEditorPresentation() judge it and applies the outcome to the widgets. The recovery buttons
 * start detached store or workspace operations, or first open the reload confirmation, and what
 * those operations change comes back through the same signals. The diagram is tied to one draft
 * object and is replaced when the session holds another.
 */
#include "StepsEditorView.h"

#include "AlertPresenter.h"
#include "ContentUnavailableView.h"
#include "LoadingIndicator.h"
#include "MonitorWorkspace.h"
#include "QtText.h"
#include "StartDetached.h"
#include "StepsDiagramView.h"
#include "StepsEditorText.h"
#include "StepsSession.h"
#include "StepsStore.h"
#include "StepsWarningBanner.h"
#include "TavlenButton.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavlen::ui {

namespace {

QWidget* makeLoadingView(QWidget* parent)
{
    auto* view = new QWidget(parent);
    auto* layout = new QVBoxLayout(view);
    // No stretch and centre alignment keep the indicator at its own size in the middle instead of
    // spreading it over the tab.
    layout->addWidget(new LoadingIndicator(text::loadingSteps(), view), 0, Qt::AlignCenter);
    view->setObjectName(QStringLiteral("steps-loading"));
    return view;
}

// Where the tab is shorter than the state's symbol, title, sentence and button (large desktop fonts on a small
// screen), the state scrolls whole rather than being squeezed.
QScrollArea* scrolling(QWidget* page, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}

} // namespace

// Members are initialized in the order the class declares them, so m_content has to stay declared
// before the widgets and the layout that take it as their parent. The load closure captures the
// store's address and not the view.
StepsEditorView::StepsEditorView(Uuid monitorID,
                                 StepsStore& store,
                                 MonitorWorkspace* workspace,
                                 ModelSettings* models,
                                 std::function<void()> manageModels,
                                 QWidget* parent)
    : QWidget(parent)
    , m_monitorID(monitorID)
    , m_store(store)
    , m_workspace(workspace)
    , m_models(models)
    , m_manageModels(std::move(manageModels))
    , m_content(new QWidget(this))
    , m_loading(makeLoadingView(m_content))
    , m_unavailable(new ContentUnavailableView(
          QStringLiteral("exclamationmark.triangle"), text::stepsUnavailable(), {}, m_content))
    , m_resultBanner(new StepsWarningBanner(m_content))
    , m_storageBanner(new StepsWarningBanner(m_content))
    , m_layout(new QVBoxLayout(m_content))
    , m_alert(new AlertPresenter(this))
    , m_load(this, [store = &store](Uuid id, std::stop_token) { return store->loadSteps(id, false); })
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Everything visible sits in m_content, so refresh() can disable the whole tab through this
    // one widget.
    outer->addWidget(m_content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_resultBanner);
    m_layout->addWidget(m_storageBanner);
    // The loading, unavailable and diagram widgets get stretch 1 and the banners none. Whichever
    // of the three is visible fills the height the banners leave.
    m_layout->addWidget(m_loading, 1);
    m_unavailableArea = scrolling(m_unavailable, m_content);
    m_layout->addWidget(m_unavailableArea, 1);

    auto* retry = new TavlenButton(
        text::retry(), TavlenButtonStyle{TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::regular});
    // refresh() finds the button again by this name among the descendants of m_unavailable, so the
    // two strings must stay equal and the button must stay inside that view.
    retry->setObjectName(QStringLiteral("steps-retry-load"));
    m_unavailable->addActionWidget(retry);
    m_unavailable->setObjectName(QStringLiteral("steps-unavailable"));
    m_resultBanner->setObjectName(QStringLiteral("steps-result-banner"));
    m_resultBanner->button()->setText(text::retrySavingResults());
    m_storageBanner->setObjectName(QStringLiteral("steps-storage-banner"));

    connect(retry, &QAbstractButton::clicked, this, [this] {
        // The store and the id are captured instead of this, so the detached operation does not
        // reach back into a view that may be gone by the time it finishes. The other recovery
        // operations do the same.
        startDetached([store = &m_store, id = m_monitorID] { return store->loadSteps(id, false); });
    });
    connect(m_resultBanner->button(), &QAbstractButton::clicked, this, [this] {
        startDetached([store = &m_store, id = m_monitorID] { return store->retryStoringResult(id); });
    });
    connect(m_storageBanner->button(), &QAbstractButton::clicked, this, [this] {
        // Reads the action the last refresh() stored, the same one the button's caption came from.
        // Should none be set, the fallback only opens the confirmation and changes nothing by
        // itself.
        switch (m_presentation.storageAction.value_or(StepsStorageAction::reloadSaved)) {
        case StepsStorageAction::retryStorage:
            retryStorage();
            break;
        case StepsStorageAction::retrySave:
            retrySave();
            break;
        case StepsStorageAction::reloadSaved:
            setConfirmsReload(true);
            break;
        }
    });
    connect(m_alert, &AlertPresenter::dismissed, this, [this] { setConfirmsReload(false); });

    const StepsStoreState& state = m_store.state();
    connect(&state, &StepsStoreState::sessionsChanged, this, &StepsEditorView::observeSession);
    connect(&state, &StepsStoreState::isNavigatingChanged, this, &StepsEditorView::refresh);
    connect(&state, &StepsStoreState::operationIDChanged, this, &StepsEditorView::refresh);
    connect(&m_store.results(), &MonitorCheckStore::resultStorageErrorsChanged, this, &StepsEditorView::refresh);
    connect(&m_store.results(), &MonitorCheckStore::storingResultsChanged, this, &StepsEditorView::refresh);
    if (m_workspace) {
        connect(m_workspace, &MonitorWorkspaceState::isBusyChanged, this, &StepsEditorView::refresh);
    }
    // This first call also sets the initial visibility of all states and banners. The load gets
    // its key only afterwards, when the connections exist, so that what it changes is noticed.
    observeSession();
    m_load.setKey(m_monitorID);
}

StepsEditorView::~StepsEditorView() = default;

// Points the view at the store's current session for this monitor. The view shares ownership of
// the session it observes, so the old one is still alive when its connections are cut.
void StepsEditorView::observeSession()
{
    std::shared_ptr<StepsSession> session = m_store.state().session(m_monitorID);
    if (session != m_session) {
        if (m_session) {
            // Cuts every connection from the old session to this view; without it, a replaced
            // session would go on triggering refreshes.
            disconnect(m_session.get(), nullptr, this, nullptr);
        }
        m_session = std::move(session);
        if (m_session) {
            const StepsSession* observed = m_session.get();
            // The braced list deduces one element type, so a signal added here must have the same
            // signature as the others.
            for (auto signal : {&StepsSession::draftChanged,
                                &StepsSession::isLoadingChanged,
                                &StepsSession::isSavingChanged,
                                &StepsSession::errorChanged,
                                &StepsSession::needsReconciliationChanged}) {
                connect(observed, signal, this, &StepsEditorView::refresh);
            }
        }
    }
    // Runs even when the session is the same. In the constructor both pointers may be null, and
    // the widgets still need their first state.
    refresh();
}

StepsEditorInputs StepsEditorView::inputs() const
{
    StepsEditorInputs inputs;
    inputs.hasResultError = m_store.results().resultStorageErrors().contains(m_monitorID);
    inputs.isNavigating = m_store.isNavigating();
    // Without a session the remaining inputs keep their false defaults, which the presentation
    // turns into the loading state.
    if (m_session) {
        inputs.hasSession = true;
        inputs.hasDraft = m_session->draft() != nullptr;
        inputs.isLoading = m_session->isLoading();
        inputs.isSaving = m_session->isSaving();
        inputs.needsReconciliation = m_session->needsReconciliation();
        inputs.error = m_session->error();
    }
    return inputs;
}

void StepsEditorView::refresh()
{
    using Content = StepsEditorPresentation::Content;
    m_presentation = stepsEditorPresentation(inputs());
    // Works on top of the separate flags below: Qt keeps an explicitly disabled child disabled
    // when its parent is enabled again.
    m_content->setEnabled(!(m_workspace && m_workspace->isBusy()));

    const bool showsDiagram = m_presentation.content == Content::diagram;
    m_loading->setVisible(m_presentation.content == Content::loading);
    m_unavailableArea->setVisible(m_presentation.content == Content::unavailable);
    if (m_presentation.content == Content::unavailable) {
        // The unavailable state is chosen only for a session that holds an error, so both
        // dereferences rest on the inputs read at the top of this call.
        m_unavailable->setDescription(toQString(m_session->error()->errorDescription()));
        m_unavailable->findChild<TavlenButton*>(QStringLiteral("steps-retry-load"))
            ->setEnabled(m_presentation.isRetryEnabled);
    }

    m_resultBanner->setVisible(m_presentation.showsResultBanner);
    if (m_presentation.showsResultBanner) {
        // The entry for this monitor exists, because the banner shows only when inputs() found it
        // in the same map.
        m_resultBanner->setMessage(
            text::resultsNotStoredPrefix() +
            toQString(m_store.results().resultStorageErrors().at(m_monitorID).errorDescription()));
        // This button's state is not part of the presentation; it is read from the store directly.
        m_resultBanner->button()->setEnabled(!m_store.isBusy() && !m_store.isNavigating());
    }

    const auto& action = m_presentation.storageAction;
    m_storageBanner->setVisible(action.has_value());
    if (action) {
        const auto& error = m_session->error();
        // The error can be absent here: a session that only needs reconciling has an action but no
        // message of its own.
        m_storageBanner->setMessage(error ? toQString(error->errorDescription()) : text::savedStepsInDoubt());
        switch (*action) {
        case StepsStorageAction::retryStorage:
            m_storageBanner->button()->setText(text::retryStorage());
            break;
        case StepsStorageAction::retrySave:
            m_storageBanner->button()->setText(text::retrySave());
            break;
        case StepsStorageAction::reloadSaved:
            m_storageBanner->button()->setText(m_workspace ? text::reloadSavedMonitor() : text::reloadSavedSteps());
            break;
        }
        m_storageBanner->setEnabled(m_presentation.isStorageBannerEnabled);
    }

    if (showsDiagram) {
        // Has to come before the next line, since it may be what creates m_diagram.
        showDiagram(m_session);
        m_diagram->setEnabled(m_presentation.isDiagramEnabled);
    } else if (m_diagram) {
        m_diagram->hide();
        // Deletion waits for the event loop, so a handler of the diagram that led here can still
        // finish. The pointer is cleared at once, which makes diagram() return null from now on.
        m_diagram->deleteLater();
        m_diagram = nullptr;
        // Gives up the view's share in the draft.
        m_shownDraft.reset();
    }
}

void StepsEditorView::showDiagram(const std::shared_ptr<StepsSession>& session)
{
    // Compares the identity of the draft, not its content. Edits inside the same draft keep the
    // diagram and its scroll position, while a newly loaded draft object gets a new diagram.
    if (m_diagram && m_shownDraft == session->draft()) {
        return;
    }
    if (m_diagram) {
        // Gone from the layout at once, not when deleted: the new diagram takes the whole tab from the start.
        m_diagram->hide();
        m_diagram->deleteLater();
    }
    m_shownDraft = session->draft();
    m_diagram = new StepsDiagramView(m_monitorID, m_shownDraft, m_store, session, m_models, m_manageModels, m_content);
    m_layout->addWidget(m_diagram, 1);
    m_diagram->show();
}

void StepsEditorView::setConfirmsReload(bool confirms)
{
    if (confirms == m_confirmsReload) {
        return;
    }
    // Set before the presenter is called. If closing the alert reports dismissed, the resulting
    // call with false finds the flag already false and returns, so the two cannot call each other
    // without end.
    m_confirmsReload = confirms;
    if (!confirms) {
        m_alert->present(std::nullopt);
        return;
    }
    m_alert->present(
        AlertContent{m_workspace ? text::reloadSavedMonitorQuestion() : text::reloadSavedStepsQuestion(),
                     text::reloadMessage(),
                     {{text::cancel(), AlertButtonRole::cancel, {}},
                      {text::discardAndReload(), AlertButtonRole::destructive, [this] { discardAndReload(); }}}});
}

void StepsEditorView::retryStorage()
{
    if (m_workspace) {
        startDetached([workspace = m_workspace, id = m_monitorID] { return workspace->retryStorage(id); });
    } else {
        startDetached([store = &m_store, id = m_monitorID] { return store->reloadSteps(id); });
    }
}

void StepsEditorView::retrySave()
{
    if (m_workspace) {
        // The coroutine awaits the save and drops its result, so the tab learns the outcome only
        // from the signals it observes. A coroutine lambda reads its captures from the closure
        // object, which therefore has to live until the save has finished.
        startDetached([workspace = m_workspace, id = m_monitorID]() -> QCoro::Task<void> {
            co_await workspace->saveChanges(id);
        });
    } else {
        startDetached([store = &m_store, id = m_monitorID]() -> QCoro::Task<void> { co_await store->saveSteps(id); });
    }
}

void StepsEditorView::discardAndReload()
{
    if (m_workspace) {
        startDetached([workspace = m_workspace, id = m_monitorID] { return workspace->discardAndReload(id); });
    } else {
        // The true is what sets this apart from the first load and from "Retry", which pass false;
        // it is passed only after the user has confirmed the loss of the edits.
        startDetached([store = &m_store, id = m_monitorID] { return store->loadSteps(id, true); });
    }
}

} // namespace tavlen::ui
