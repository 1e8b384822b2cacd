/*
 * Keeps three buttons in step with the state of one monitor and starts checks, saves and discards
 * from them. Signals of the stores, the workspace, the draft and the session lead to refresh(),
 * which reads the facts anew, gives the buttons their look and lets arrange() choose one row or
 * two. Save and discard run as detached coroutines, with editsApplying sent before the work starts
 * and editsApplied after it ends. The discard button opens an alert first, whose state
 * m_confirmsDiscardChanges holds.
 */
#include "MonitorControls.h"

#include "Accessibility.h"
#include "AlertPresenter.h"
#include "MonitorChangesDraft.h"
#include "MonitorCheckStore.h"
#include "MonitorWorkspace.h"
#include "StartDetached.h"
#include "StepsBrowser.h"
#include "StepsDraft.h"
#include "StepsExecutionMode.h"
#include "StepsScreenshotCapturing.h"
#include "StepsSession.h"
#include "StepsStore.h"
#include "TavlenButton.h"
#include "WorkspaceViewText.h"

#include <QBoxLayout>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>

#include <algorithm>

namespace tavlen::ui {

namespace {

constexpr TavlenButtonStyle controlStyle{TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::regular};
constexpr int buttonSpacing = 6;
// Between Check now and Discard changes at the least: the buttons' spacing and 8 more.
constexpr int sideBySideSpacing = 14;
constexpr int stackedSpacing = 8;

void apply(TavlenButton* button, const ControlButtonLook& look)
{
    button->setText(look.title);
    button->setSymbolName(look.symbol);
    button->setBusy(look.busy);
    button->setEnabled(look.enabled);
    button->setToolTip(look.tooltip);
    button->setAccessibleName(look.title);
}

// Waits for a save or a discard and tells its end to the controls, if they are still there.
QCoro::Task<void> tellApplied(QCoro::Task<bool> applying, QPointer<MonitorControls> controls)
{
    // The result is dropped, so editsApplied follows false just as it follows true. The pointer is
    // tested only after the wait, during which the controls can be destroyed.
    co_await std::move(applying);
    if (controls) {
        Q_EMIT controls->editsApplied();
    }
}

} // namespace

MonitorControls::MonitorControls(Uuid monitorID, StepsStore& store, MonitorWorkspace& workspace, QWidget* parent)
    : QWidget(parent)
    , m_monitorID(monitorID)
    , m_store(store)
    , m_workspace(workspace)
    , m_checkButton(new TavlenButton(controlStyle, this))
    , m_discardButton(new TavlenButton(controlStyle, this))
    , m_saveButton(new TavlenButton(controlStyle, this))
    , m_discardAlert(new AlertPresenter(this))
    , m_rows(new QBoxLayout(QBoxLayout::LeftToRight, this))
    , m_lead(new QHBoxLayout)
    , m_trail(new QHBoxLayout)
{
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(sideBySideSpacing);
    m_lead->setSpacing(buttonSpacing);
    m_lead->addWidget(m_checkButton);
    // This stretch keeps Check now at the leading edge; the one put before Discard changes keeps
    // that pair at the trailing edge, in one row or two.
    m_lead->addStretch(1);
    m_trail->setSpacing(buttonSpacing);
    m_trail->addStretch(1);
    m_trail->addWidget(m_discardButton);
    m_trail->addWidget(m_saveButton);
    m_rows->addLayout(m_lead);
    m_rows->addLayout(m_trail);
    setIdentifier(m_checkButton, QStringLiteral("monitor-check-button"));
    setIdentifier(m_discardButton, QStringLiteral("monitor-discard-button"));
    setIdentifier(m_saveButton, QStringLiteral("monitor-save-button"));

    connect(m_checkButton, &QAbstractButton::clicked, this, &MonitorControls::checkOrStop);
    connect(m_discardButton, &QAbstractButton::clicked, this, [this] { setConfirmsDiscardChanges(true); });
    connect(m_saveButton, &QAbstractButton::clicked, this, &MonitorControls::save);
    auto* saveShortcut = new QShortcut(QKeySequence::Save, this);
    saveShortcut->setContext(Qt::WindowShortcut);
    connect(saveShortcut, &QShortcut::activated, this, [this] {
        // The shortcut does not pass through the button, so the button's state has to be asked
        // here.
        if (m_saveButton->isVisible() && m_saveButton->isEnabled()) {
            save();
        }
    });
    // Puts the flag back when the alert closes; left true, it would make the next click on Discard
    // changes return early and show no alert.
    connect(m_discardAlert, &AlertPresenter::dismissed, this, [this] { setConfirmsDiscardChanges(false); });

    const auto update = [this] { refresh(); };
    const StepsStoreState& state = m_store.state();
    connect(&state, &StepsStoreState::activeMonitorIDChanged, this, update);
    connect(&state, &StepsStoreState::cancellingMonitorIDChanged, this, update);
    connect(&state, &StepsStoreState::operationIDChanged, this, update);
    connect(&state, &StepsStoreState::isNavigatingChanged, this, update);
    connect(&state, &StepsStoreState::modelsChanged, this, update);
    // Check now waits for Chrome: it follows Chrome connecting, going and becoming idle.
    connect(&m_store.gate().captureService().browser().changes(), &StepsBrowserChanges::changed, this, update);
    connect(&m_store.results(), &MonitorCheckStore::storingResultsChanged, this, update);
    connect(&m_workspace, &MonitorWorkspaceState::changeActivityChanged, this, update);
    connect(&m_workspace, &MonitorWorkspaceState::changeDraftsChanged, this, update);
    connect(&m_workspace, &MonitorWorkspaceState::isBusyChanged, this, update);
    connect(&m_workspace, &MonitorWorkspaceState::loadStateChanged, this, update);
    connect(&m_workspace, &MonitorWorkspaceState::editorChanged, this, update);
    connect(&m_workspace, &MonitorWorkspaceState::deletionCandidateChanged, this, update);
    if (const auto draft = m_workspace.changeDraft(m_monitorID)) {
        connect(draft.get(), &MonitorChangesDraft::hasUnsavedChangesChanged, this, update);
        connect(draft.get(), &MonitorChangesDraft::saveErrorChanged, this, update);
    }
    connect(&state, &StepsStoreState::sessionsChanged, this, &MonitorControls::watchSession);
    // Takes up a session that already exists, and its closing refresh() gives the buttons their
    // first look.
    watchSession();
}

// The layout's own minimum adds both rows up while they stand side by side: rows of 110 and 190
// would ask for 314 and keep the header too wide for arrange() ever to stack them. This asks for
// 190.
QSize MonitorControls::minimumSizeHint() const
{
    // As narrow as the rows stacked: the header may be narrower than the buttons side by side.
    return {std::max(m_lead->minimumSize().width(), m_trail->minimumSize().width()), m_rows->minimumSize().height()};
}

int MonitorControls::editsRowHeight() const
{
    return m_rows->direction() == QBoxLayout::TopToBottom ? m_trail->sizeHint().height() + stackedSpacing : 0;
}

void MonitorControls::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void MonitorControls::arrange()
{
    // Discard changes and Save take a row of their own under Check now where the header is too narrow for the three
    // side by side (large desktop fonts on a small screen): their titles stay whole and the sidebar keeps its width.
    const int sideBySide = m_lead->sizeHint().width() + sideBySideSpacing + m_trail->sizeHint().width();
    // isVisibleTo() also answers before the window is shown. With row hints of 110 and 190 the
    // limit is 314: a width of 313 stacks, 314 does not. The hints are those of the inner rows, so
    // stacking does not move the limit.
    const bool stacked = m_saveButton->isVisibleTo(this) && width() < sideBySide;
    const QBoxLayout::Direction direction = stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // This runs on each resize and refresh, so the layout is touched only when the direction
    // changes.
    if (m_rows->direction() != direction) {
        m_rows->setDirection(direction);
        m_rows->setSpacing(stacked ? stackedSpacing : sideBySideSpacing);
        updateGeometry();
    }
}

void MonitorControls::watchSession()
{
    // A new session or draft brings this method here again. Without dropping the old connections,
    // each call would add another set and one signal would refresh the buttons several times.
    for (const auto& connection : m_sessionConnections) {
        disconnect(connection);
    }
    m_sessionConnections.clear();
    if (const auto session = m_store.state().session(m_monitorID)) {
        const auto update = [this] { refresh(); };
        for (const auto signal : {&StepsSession::versionChanged,
                                  &StepsSession::isLoadingChanged,
                                  &StepsSession::isSavingChanged,
                                  &StepsSession::errorChanged,
                                  &StepsSession::needsReconciliationChanged,
                                  &StepsSession::baselineChanged}) {
            m_sessionConnections.push_back(connect(session.get(), signal, this, update));
        }
        m_sessionConnections.push_back(
            connect(session.get(), &StepsSession::draftChanged, this, [this] { watchSession(); }));
        if (session->draft()) {
            m_sessionConnections.push_back(connect(session->draft().get(), &StepsDraft::revisionChanged, this, update));
        }
    }
    refresh();
}

// Goes by the facts at the time of the call, not by the title shown. Where the store gives a
// reason against a check, nothing happens.
void MonitorControls::checkOrStop()
{
    if (MonitorControlsFacts::of(m_monitorID, m_store, m_workspace).isRunning) {
        m_store.cancelExecution(m_monitorID);
        return;
    }
    if (!m_store.unavailableReason(m_monitorID)) {
        m_store.startExecution(m_monitorID, StepsExecutionMode::manualCheck());
    }
}

// Does not ask whether saving is allowed; the button's enabled state and the shortcut's test do
// that. editsApplying goes first so that a directly connected listener can act before the work
// begins.
void MonitorControls::save()
{
    // Not bound to the view: the save runs to its end, and its outcome comes back through observed state.
    Q_EMIT editsApplying();
    // The save may outlive this widget, so the task gets a QPointer instead of a bare this. The
    // workspace is a plain pointer and has to outlive the save. tellApplied takes its arguments by
    // value, which keeps them in the coroutine once this lambda has returned.
    startDetached([workspace = &m_workspace, id = m_monitorID, self = QPointer(this)] {
        return tellApplied(workspace->saveChanges(id), self);
    });
}

// Asks nothing itself: the confirmation lies in the alert, whose destructive button calls this.
void MonitorControls::discard()
{
    Q_EMIT editsApplying();
    startDetached([workspace = &m_workspace, id = m_monitorID, self = QPointer(this)] {
        return tellApplied(workspace->discardChanges(id), self);
    });
}

void MonitorControls::setConfirmsDiscardChanges(bool confirms)
{
    if (confirms == m_confirmsDiscardChanges) {
        return;
    }
    // Set before the alert is touched, so that a dismissal reported while it closes finds the flag
    // already false and stops at the check above.
    m_confirmsDiscardChanges = confirms;
    if (!confirms) {
        m_discardAlert->present(std::nullopt);
        return;
    }
    m_discardAlert->present(
        AlertContent{text::discardMonitorTitle,
                     text::discardMonitorMessage,
                     {{text::cancel, AlertButtonRole::cancel, {}},
                      {text::discardChanges, AlertButtonRole::destructive, [this] { discard(); }}}});
}

void MonitorControls::refresh()
{
    // One snapshot serves all three buttons, so their looks agree with each other.
    const MonitorControlsFacts facts = MonitorControlsFacts::of(m_monitorID, m_store, m_workspace);
    apply(m_checkButton, checkButtonLook(facts));
    const bool showsEdits = facts.hasEdits();
    // Visibility and titles are set before arrange(), which tests the one and measures widths that
    // depend on the other.
    m_discardButton->setVisible(showsEdits);
    m_saveButton->setVisible(showsEdits);
    apply(m_discardButton, discardButtonLook(facts));
    apply(m_saveButton, saveButtonLook(facts));
    m_saveButton->setAccessibleDescription(saveStatusText(facts));
    arrange();
    updateGeometry();
}

} // namespace tavlen::ui
