/*
 * Shows a draft's save error and offers a way out of it. Changes of the error, of the workspace's
 * busy state and of the store's navigation all lead to one refresh, which sets the text, picks the
 * button and enables it only while neither is going on. Reloading passes through a confirmation
 * whose flag and alert change together.
 */
#include "MonitorSaveErrorView.h"

#include "Accessibility.h"
#include "AlertPresenter.h"
#include "KitColors.h"
#include "KitTextColor.h"
#include "MonitorChangesDraft.h"
#include "MonitorWorkspace.h"
#include "QtText.h"
#include "ScheduleEditing.h"
#include "StartDetached.h"
#include "StepsStore.h"
#include "TavlenButton.h"
#include "TextStyles.h"
#include "WorkspaceViewText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavlen::ui {

namespace {

constexpr TavlenButtonStyle paneButton{TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::regular};

} // namespace

MonitorSaveErrorView::MonitorSaveErrorView(Uuid monitorID,
                                           std::shared_ptr<MonitorChangesDraft> draft,
                                           MonitorWorkspace& workspace,
                                           StepsStore& stepsStore,
                                           QWidget* parent)
    : QWidget(parent)
    , m_monitorID(monitorID)
    , m_draft(std::move(draft))
    , m_workspace(workspace)
    , m_store(stepsStore)
    , m_message(new QLabel(this))
    , m_reload(new TavlenButton(text::reloadSavedMonitor, paneButton, this))
    , m_retry(new TavlenButton(text::retryStorage, paneButton, this))
    , m_alert(new AlertPresenter(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* line = new QHBoxLayout;
    auto* icon = new QLabel(this);
    setSymbol(icon, QStringLiteral("exclamationmark.triangle"), QSize(14, 14), kitColorRule(KitColor::red));
    line->addWidget(icon, 0, Qt::AlignTop);
    m_message->setWordWrap(true);
    m_message->setFont(textStyleFont(TextStyle::callout));
    setTextColor(m_message, kitColorRule(KitColor::red));
    setIdentifier(m_message, QStringLiteral("monitor-save-error"));
    line->addWidget(m_message, 1);
    layout->addLayout(line);
    layout->addWidget(m_reload, 0, Qt::AlignLeft);
    layout->addWidget(m_retry, 0, Qt::AlignLeft);
    setIdentifier(m_reload, QStringLiteral("monitor-reload-saved"));
    setIdentifier(m_retry, QStringLiteral("monitor-retry-storage"));

    // Only raises the question; the reload itself starts from the alert's destructive button.
    connect(m_reload, &QAbstractButton::clicked, this, [this] { setConfirmsReload(true); });
    connect(m_retry, &QAbstractButton::clicked, this, [this] {
        // Captures the workspace and the id rather than this view, so the started work relies on
        // the workspace living on, not on the view.
        startDetached([workspace = &m_workspace, id = m_monitorID] { return workspace->retryStorage(id); });
    });
    // Without this the flag would stay set after the alert is gone, and the next click on the
    // button would return early and ask nothing.
    connect(m_alert, &AlertPresenter::dismissed, this, [this] { setConfirmsReload(false); });
    connect(m_draft.get(), &MonitorChangesDraft::saveErrorChanged, this, &MonitorSaveErrorView::refresh);
    connect(&m_workspace, &MonitorWorkspaceState::isBusyChanged, this, &MonitorSaveErrorView::refresh);
    connect(&m_store.state(), &StepsStoreState::isNavigatingChanged, this, &MonitorSaveErrorView::refresh);
    // The signals tell only of later changes, so the first state is set here.
    refresh();
}

void MonitorSaveErrorView::setConfirmsReload(bool confirms)
{
    if (confirms == m_confirmsReload) {
        return;
    }
    // Set before the alert is told, so a dismissal signalled during that call finds the flag
    // already cleared and goes no further.
    m_confirmsReload = confirms;
    if (!confirms) {
        m_alert->present(std::nullopt);
        return;
    }
    m_alert->present(AlertContent{
        text::reloadSavedMonitorQuestion,
        text::reloadMessage,
        {{text::cancel, AlertButtonRole::cancel, {}}, {text::discardAndReload, AlertButtonRole::destructive, [this] {
                                                           // As with the retry, only the workspace and the id
                                                           // go into the work, not the view.
                                                           startDetached([workspace = &m_workspace, id = m_monitorID] {
                                                               return workspace->discardAndReload(id);
                                                           });
                                                       }}}});
}

void MonitorSaveErrorView::setShownElsewhere(std::optional<QString> sentence)
{
    // A new sentence can hide the error or bring it back, so it calls for a refresh; the same one
    // changes nothing.
    if (sentence != m_shownElsewhere) {
        m_shownElsewhere = std::move(sentence);
        refresh();
    }
}

void MonitorSaveErrorView::refresh()
{
    const auto& error = m_draft->saveError();
    // Both the kind and the text must match: an error of another kind shows even with the same
    // words. While no sentence is set the comparison is false, so nothing counts as a repeat.
    const bool repeats = error && error->kind() == MonitorStoreError::Kind::validation &&
                         m_shownElsewhere == toQString(error->errorDescription());
    setVisible(error.has_value() && !repeats);
    if (!error) {
        // The confirmation belongs to the error: it goes with it.
        setConfirmsReload(false);
        return;
    }
    m_message->setText(toQString(error->errorDescription()));
    // One action is chosen for an error, so at most one button shows, and neither does when the
    // action is something else.
    const SaveErrorAction action = saveErrorAction(*error);
    m_reload->setVisible(action == SaveErrorAction::reloadSavedMonitor);
    m_retry->setVisible(action == SaveErrorAction::retryStorage);
    const bool enabled = !m_workspace.isBusy() && !m_store.isNavigating();
    m_reload->setEnabled(enabled);
    m_retry->setEnabled(enabled);
}

} // namespace tavlen::ui
