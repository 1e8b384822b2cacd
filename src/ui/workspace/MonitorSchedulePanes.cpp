/*
 * Two scrollable panes edit one monitor through a shared draft: one its schedule, the other its
 * name, with a button to ask for deletion. An edit goes from the control into the draft, and
 * signals of the draft, the workspace and the store lead to a refresh that writes values and
 * permissions back to the controls. Both panes follow the workspace's focus request, once after
 * construction and again on each change. Workspace, store and scheduler are not owned and must
 * outlive the panes.
 */
#include "MonitorSchedulePanes.h"

#include "Accessibility.h"
#include "Icons.h"
#include "KitColors.h"
#include "KitDivider.h"
#include "KitTextColor.h"
#include "LayoutsAround.h"
#include "MonitorChangesDraft.h"
#include "MonitorCheckStore.h"
#include "MonitorSaveErrorView.h"
#include "MonitorScheduler.h"
#include "MonitorWorkspace.h"
#include "QtText.h"
#include "ScheduleEditing.h"
#include "ScheduleEditorFields.h"
#include "StartDetached.h"
#include "StepsStore.h"
#include "StepsStoreObservation.h"
#include "SymbolLabel.h"
#include "TavlenButton.h"
#include "TextStyles.h"
#include "WorkspaceViewText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tavlen::ui {

namespace {

constexpr TavlenButtonStyle paneButton{TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::regular};

QLabel* secondaryText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    setTextColor(label, &secondaryColor);
    return label;
}

// Whether the workspace's latest focus request names this monitor's tab.
bool focusNames(const MonitorWorkspace& workspace, const Uuid& monitorID, MonitorDetailTab tab)
{
    const auto& focus = workspace.editFocus();
    return focus && focus->monitorID == monitorID && focus->tab == tab;
}

// The scroll area takes ownership of the page. Being resizable, the page follows the viewport's
// width, which gives the wrapped labels a width to wrap at.
QWidget* pageOf(QScrollArea* area)
{
    auto* page = new QWidget;
    area->setWidget(page);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return page;
}

} // namespace

MonitorScheduleView::MonitorScheduleView(Monitor monitor,
                                         std::shared_ptr<MonitorChangesDraft> draft,
                                         MonitorWorkspace& workspace,
                                         StepsStore& stepsStore,
                                         MonitorScheduler* scheduler,
                                         QWidget* parent,
                                         const TimeSource& time)
    : QScrollArea(parent)
    , m_monitor(std::move(monitor))
    , m_draft(std::move(draft))
    , m_workspace(workspace)
    , m_store(stepsStore)
    , m_scheduler(scheduler)
{
    setIdentifier(this, QStringLiteral("monitor-schedule-pane"));
    QWidget* page = pageOf(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 12, 20, 20);
    // Reads the member, because the draft parameter was moved into it and is null by now.
    m_editor = new ScheduleEditorFields(m_draft->schedule(), page, time);
    layout->addWidget(m_editor);
    layout->addWidget(secondaryText(text::saveToApplySchedule, page));
    m_statusNote = new SymbolLabel(QString(), &primaryColor, page);
    setIdentifier(m_statusNote, QStringLiteral("schedule-status-note"));
    layout->addWidget(m_statusNote);
    m_storeError = new QWidget(page);
    auto* storeError = new QVBoxLayout(m_storeError);
    storeError->setContentsMargins(0, 0, 0, 0);
    m_storeErrorText = new QLabel(m_storeError);
    m_storeErrorText->setWordWrap(true);
    setTextColor(m_storeErrorText, kitColorRule(KitColor::red));
    setIdentifier(m_storeErrorText, QStringLiteral("schedule-waiting-to-store"));
    m_retryResults = new TavlenButton(text::retrySavingResults, paneButton, m_storeError);
    setIdentifier(m_retryResults, QStringLiteral("schedule-retry-saving-results"));
    storeError->addWidget(m_storeErrorText);
    storeError->addWidget(m_retryResults, 0, Qt::AlignLeft);
    layout->addWidget(m_storeError);
    // Gets the monitor's id once, here; it is not told of a later one.
    m_saveError = new MonitorSaveErrorView(m_monitor.id, m_draft, m_workspace, m_store, page);
    layout->addWidget(m_saveError);
    layout->addStretch(1);

    connect(m_editor, &ScheduleEditorFields::draftEdited, this, [this](const ScheduleDraft& edited) {
        m_draft->setSchedule(edited);
    });
    connect(m_retryResults, &QAbstractButton::clicked, this, [this] {
        // The store and the id are captured, not the pane, so the pane may go away while the retry
        // runs.
        startDetached([store = &m_store, id = m_monitor.id] { return store->retryStoringResult(id); });
    });
    // The direct connections below name the pane as their context, so Qt drops them with it and
    // the captured pointer is not used afterwards.
    const auto update = [this] { refresh(); };
    connect(m_draft.get(), &MonitorChangesDraft::scheduleChanged, this, update);
    connect(m_draft.get(), &MonitorChangesDraft::showsScheduleValidationChanged, this, update);
    // The loop needs signals of one and the same pointer type; a signal with other parameters must
    // be connected on its own.
    for (const auto signal : {&MonitorWorkspaceState::isBusyChanged,
                              &MonitorWorkspaceState::loadStateChanged,
                              &MonitorWorkspaceState::editorChanged,
                              &MonitorWorkspaceState::deletionCandidateChanged,
                              &MonitorWorkspaceState::changeDraftsChanged}) {
        connect(&m_workspace, signal, this, update);
    }
    connect(m_draft.get(), &MonitorChangesDraft::saveErrorChanged, this, update);
    // Whether the store is busy and whether the monitor's steps run decide what may be edited and retried.
    observeStepsRunState(m_store, this, update);
    connect(&m_store.state(), &StepsStoreState::sessionsChanged, this, update);
    connect(&m_store.results(), &MonitorCheckStore::resultStorageErrorsChanged, this, update);
    // The scheduler may be null: the pane then works without a snapshot and hears of no change of
    // time zone.
    if (m_scheduler) {
        connect(m_scheduler, &MonitorScheduler::snapshotChanged, this, &MonitorScheduleView::followSnapshot);
        connect(m_scheduler, &MonitorScheduler::timeZoneChanged, m_editor, &ScheduleEditorFields::refreshPreview);
    }
    connect(&m_workspace, &MonitorWorkspaceState::editFocusChanged, this, &MonitorScheduleView::followEditFocus);
    // All widgets must exist by now, since the refresh writes to each of them.
    refresh();
    // Once laid out, so the control can be centred.
    QTimer::singleShot(0, this, &MonitorScheduleView::followEditFocus);
}

// Replaces the saved monitor but leaves the draft alone, so typed changes stay in the form. The
// new value must carry the same id, because the save error view keeps the one it was built with.
void MonitorScheduleView::setMonitor(const Monitor& monitor)
{
    m_monitor = monitor;
    refresh();
}

// Gathers what the pane shows from the snapshot, which is null without a scheduler. The refresh
// and the check for changes both use it, so the comparison is always against what was last shown.
// The runtime state also depends on the draft and the saved monitor.
MonitorScheduleView::SnapshotFacts MonitorScheduleView::snapshotFacts() const
{
    const ScheduleSnapshot* snapshot = m_scheduler ? &m_scheduler->snapshot() : nullptr;
    return {scheduleRuntimeState(m_draft->schedule(), m_monitor, snapshot), scheduleStatusNote(snapshot, m_monitor.id)};
}

void MonitorScheduleView::followSnapshot()
{
    // The scheduler publishes its snapshot every second, changed or not: the form and its preview are redone only
    // when what the snapshot says of this monitor changed.
    if (snapshotFacts() != m_shownFacts) {
        refresh();
    }
}

void MonitorScheduleView::refresh()
{
    // Stored first, because the runtime state and the note below are read from it and the next
    // snapshot is compared with it.
    m_shownFacts = snapshotFacts();
    m_editor->setDraft(m_draft->schedule());
    m_editor->setShowsErrors(m_draft->showsScheduleValidation());
    m_editor->setRuntimeState(m_shownFacts.runtimeState);
    m_editor->setEnabled(m_workspace.canEditChanges(m_monitor.id));
    // Asked only after the draft and the error switch have been passed on, so the editor answers
    // for the current draft. The sentence then keeps the save error view from saying the same
    // thing twice.
    m_saveError->setShownElsewhere(m_editor->validationMessage());

    const auto& note = m_shownFacts.note;
    m_statusNote->setVisible(note.has_value());
    if (note) {
        m_statusNote->setSymbolName(note->symbol);
        m_statusNote->setText(note->text);
        m_statusNote->setToolTip(note->text);
    }

    const auto& errors = m_store.results().resultStorageErrors();
    // The errors are keyed by monitor, and only this monitor's entry is shown. Without one the
    // whole block is hidden, and its old text stays in the label unseen.
    const auto error = errors.find(m_monitor.id);
    m_storeError->setVisible(error != errors.end());
    if (error != errors.end()) {
        m_storeErrorText->setText(text::waitingToStore + toQString(error->second.errorDescription()));
    }
    m_retryResults->setEnabled(!m_store.isBusy() && !m_store.isNavigating());
}

// Brings the field named by the draft into view, together with its message, and gives it the
// focus. A request for another monitor or tab moves nothing.
void MonitorScheduleView::followEditFocus()
{
    if (!focusNames(m_workspace, m_monitor.id, MonitorDetailTab::schedule)) {
        return;
    }
    // Chosen from the draft, so the field depends on the values being saved and not on where the
    // user last was.
    const ScheduleDraft::Field field = scheduleFocusTarget(m_draft->schedule());
    QWidget* target = m_editor->fieldWidget(field);
    // Measured where it is drawn: the save that asks for the field has just shown its message, which Qt lays out on
    // posted requests, a level at a time up to this pane. The message may lie in another section than the field.
    QWidget* message = m_editor->fieldWidget(ScheduleDraft::Field::scheduleRule);
    layOutAround(message, this);
    layOutAround(target, this);
    // With its message, where one shows (the rule's line holds it): centred where the two do not show whole.
    QRect shown(target->mapTo(widget(), QPoint(0, 0)), target->size());
    // A hidden message must not stretch the area. A field 30 high at y = 100 and a message 20 high
    // at y = 300 make an area from 100 that is 220 high.
    if (message != target && message->isVisibleTo(widget())) {
        shown |= QRect(message->mapTo(widget(), QPoint(0, 0)), message->size());
    }
    // The page's position turns negative as it scrolls: at -200 the visible part starts at 200 in
    // the page's own coordinates. If the whole area already lies inside, the pane does not scroll.
    if (!QRect(-widget()->pos(), viewport()->size()).contains(shown)) {
        // A margin of half the viewport's height brings the point to the middle, as far as the
        // ends of the page allow.
        ensureVisible(shown.center().x(), shown.center().y(), 0, viewport()->height() / 2);
    }
    m_editor->focusField(field);
}

MonitorDetailsView::MonitorDetailsView(Monitor monitor,
                                       std::shared_ptr<MonitorChangesDraft> draft,
                                       MonitorWorkspace& workspace,
                                       StepsStore& stepsStore,
                                       QWidget* parent)
    : QScrollArea(parent)
    , m_monitor(std::move(monitor))
    , m_draft(std::move(draft))
    , m_workspace(workspace)
    , m_store(stepsStore)
{
    setIdentifier(this, QStringLiteral("monitor-details-pane"));
    QWidget* page = pageOf(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(24);

    auto* nameSection = new QVBoxLayout;
    nameSection->setSpacing(8);
    auto* nameTitle = new QLabel(text::monitorName, page);
    nameTitle->setFont(textStyleFont(TextStyle::headline));
    nameSection->addWidget(nameTitle);
    m_name = new QLineEdit(page);
    m_name->setPlaceholderText(text::monitorName);
    setAccessibility(m_name, text::monitorName, text::monitorNameHint);
    setIdentifier(m_name, QStringLiteral("monitor-name-field"));
    nameSection->addWidget(m_name);
    // Needs no member, since it follows the draft through its own connections and the page owns
    // it. No sentence is passed to it here, so validation errors are shown in full.
    nameSection->addWidget(new MonitorSaveErrorView(m_monitor.id, m_draft, m_workspace, m_store, page));
    layout->addLayout(nameSection);

    layout->addWidget(new KitDivider(page));

    auto* danger = new QVBoxLayout;
    danger->setSpacing(12);
    auto* dangerTitle = new QLabel(text::dangerZone, page);
    dangerTitle->setFont(textStyleFont(TextStyle::headline));
    danger->addWidget(dangerTitle);
    danger->addWidget(secondaryText(text::deleteWarning, page));
    m_delete = new TavlenButton(text::deleteMonitor, paneButton, page);
    m_delete->setRole(ButtonRole::destructive);
    setIdentifier(m_delete, QStringLiteral("monitor-delete-button"));
    danger->addWidget(m_delete, 0, Qt::AlignLeft);
    layout->addLayout(danger);
    layout->addStretch(1);

    // Qt sends textEdited only for the user's typing, not for setText, so the refresh can write to
    // the field without feeding the draft again.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& name) { m_draft->setName(fromQString(name)); });
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        // Asked again at the click, since the button's state is only as fresh as the last refresh.
        // The pane merely names the monitor as the candidate for deletion; it deletes nothing
        // itself.
        if (m_workspace.canStartAction()) {
            m_workspace.setDeletionCandidate(m_monitor);
        }
    });
    const auto update = [this] { refresh(); };
    connect(m_draft.get(), &MonitorChangesDraft::nameChanged, this, update);
    connect(m_draft.get(), &MonitorChangesDraft::saveErrorChanged, this, update);
    for (const auto signal : {&MonitorWorkspaceState::isBusyChanged,
                              &MonitorWorkspaceState::loadStateChanged,
                              &MonitorWorkspaceState::editorChanged,
                              &MonitorWorkspaceState::deletionCandidateChanged,
                              &MonitorWorkspaceState::changeDraftsChanged}) {
        connect(&m_workspace, signal, this, update);
    }
    observeStepsRunState(m_store, this, update);
    connect(&m_store.state(), &StepsStoreState::sessionsChanged, this, update);
    connect(&m_workspace, &MonitorWorkspaceState::editFocusChanged, this, &MonitorDetailsView::followEditFocus);
    refresh();
    // Runs from the event loop once the constructor has returned. It picks up a request made
    // before the pane existed, whose signal the pane could not have received.
    QTimer::singleShot(0, this, &MonitorDetailsView::followEditFocus);
}

void MonitorDetailsView::refresh()
{
    const QString name = toQString(m_draft->name());
    // setText moves the cursor to the end, so writing back the same text after each key would
    // disturb typing in the middle of the name.
    if (m_name->text() != name) {
        m_name->setText(name);
    }
    m_name->setEnabled(m_workspace.canEditChanges(m_monitor.id));
    // Stricter than for the name field: deletion needs the workspace free for an action and no
    // navigation under way.
    m_delete->setEnabled(m_workspace.canStartAction() && !m_store.isNavigating());
}

void MonitorDetailsView::followEditFocus()
{
    // Only sets the focus; unlike the schedule pane it does no scrolling of its own.
    if (focusNames(m_workspace, m_monitor.id, MonitorDetailTab::details)) {
        m_name->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace tavlen::ui
