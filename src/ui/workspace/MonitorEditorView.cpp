/*
 * Shows the sheet that names and creates a new monitor, and ties it to the workspace. Typed text
 * goes into the editor session, and the session's signals lead back to refresh, which derives the
 * visible state from the session and the busy and can-save flags. The view saves and dismisses
 * nothing itself: it calls the actions it was given. openMonitorEditor wires those to the
 * workspace and takes the sheet down once the workspace's editor is another session or none.
 */
#include "MonitorEditorView.h"

#include "Accessibility.h"
#include "AlertPresenter.h"
#include "KitColors.h"
#include "KitDivider.h"
#include "KitTextColor.h"
#include "MonitorEditorSession.h"
#include "MonitorWorkspace.h"
#include "ProgressSpinner.h"
#include "QtText.h"
#include "SymbolLabel.h"
#include "TavlenButton.h"
#include "TextStyles.h"
#include "WindowPlacement.h"
#include "WorkspaceViewText.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace tavlen::ui {

namespace {

constexpr TavlenButtonStyle standardStyle{TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::regular};
constexpr TavlenButtonStyle primaryStyle{TavlenButtonStyle::Variant::primary, TavlenButtonStyle::Size::regular};

QFrame* divider(QWidget* parent)
{
    return new KitDivider(parent);
}

// The tallest the sheet grows, for a very long error sentence.
constexpr int maximumContentHeight = 820;

// Retrying reloads the storage, which is not offered for a rejected value or a busy store.
bool offersRetry(const MonitorStoreError& error)
{
    return error.kind() != MonitorStoreError::Kind::validation && error.kind() != MonitorStoreError::Kind::busy;
}

} // namespace

// The session is shared, so it lives at least as long as the view. The actions may be empty
// functions; each is tested before it is called.
MonitorEditorView::MonitorEditorView(std::shared_ptr<MonitorEditorSession> session, Actions actions, QWidget* parent)
    : QDialog(parent)
    , m_session(std::move(session))
    , m_actions(std::move(actions))
    , m_form(new QWidget(this))
    , m_name(new QLineEdit(m_form))
    , m_validationRow(
          new SymbolLabel(QStringLiteral("exclamationmark.circle.fill"), kitColorRule(KitColor::red), m_form))
    , m_errorBox(new QWidget(this))
    , m_errorRow(new SymbolLabel(QStringLiteral("exclamationmark.triangle"), kitColorRule(KitColor::red), m_errorBox))
    , m_retryButton(new TavlenButton(text::retryStorage, standardStyle, m_errorBox))
    , m_spinner(new ProgressSpinner(ProgressSpinner::Size::small, this))
    , m_cancelButton(new TavlenButton(text::cancel, standardStyle, this))
    , m_createButton(new TavlenButton(text::createMonitor, primaryStyle, this))
    , m_discardAlert(new AlertPresenter(this))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(text::newMonitor);
    // 520 to 680 points wide; as tall as the content, which grows when an error shows (see fitHeight).
    setMinimumWidth(520);
    setMaximumWidth(680);
    // The height is provisional: the refresh at the end of the constructor fits it to the content.
    resize(560, 0);
    setIdentifier(this, QStringLiteral("new-monitor-sheet"));
    keepOnScreen(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* title = new QLabel(text::newMonitor, this);
    QFont titleFont = textStyleFont(TextStyle::title2);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(20, 20, 20, 20);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    layout->addLayout(titleRow);
    layout->addWidget(divider(this));

    auto* form = new QFormLayout(m_form);
    form->setContentsMargins(20, 16, 20, 12);
    form->addRow(text::name, m_name);
    setIdentifier(m_name, QStringLiteral("new-monitor-name"));
    m_name->setAccessibleName(text::name);
    m_validationRow->setText(text::enterName);
    m_validationRow->setFont(textStyleFont(TextStyle::caption));
    setIdentifier(m_validationRow, QStringLiteral("new-monitor-name-validation"));
    form->addRow(QString(), m_validationRow);
    layout->addWidget(m_form);

    auto* errorLayout = new QVBoxLayout(m_errorBox);
    errorLayout->setContentsMargins(20, 0, 20, 12);
    errorLayout->setSpacing(8);
    m_errorRow->setFont(textStyleFont(TextStyle::callout));
    // Red, as the same sentence is in the monitor's save-error panel.
    setIdentifier(m_errorRow->textLabel(), QStringLiteral("new-monitor-error"));
    errorLayout->addWidget(m_errorRow);
    errorLayout->addWidget(m_retryButton, 0, Qt::AlignLeft);
    setIdentifier(m_retryButton, QStringLiteral("new-monitor-retry-storage"));
    layout->addWidget(m_errorBox);
    layout->addWidget(divider(this));

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 16, 16, 16);
    // Its own spacing: a nested layout takes its parent's, which is none here.
    buttons->setSpacing(8);
    m_spinner->setAccessibleName(text::savingOrReloading);
    buttons->addWidget(m_spinner);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_createButton);
    setIdentifier(m_cancelButton, QStringLiteral("new-monitor-cancel"));
    setIdentifier(m_createButton, QStringLiteral("new-monitor-create"));
    layout->addLayout(buttons);

    // textEdited reports only the user's typing, not setText, so refresh can write the session's
    // name into the field without sending it back here.
    connect(
        m_name, &QLineEdit::textEdited, this, [this](const QString& name) { m_session->setName(fromQString(name)); });
    connect(m_createButton, &QAbstractButton::clicked, this, &MonitorEditorView::create);
    connect(m_cancelButton, &QAbstractButton::clicked, this, &MonitorEditorView::cancel);
    connect(m_retryButton, &QAbstractButton::clicked, this, [this] {
        if (m_actions.retryStorage) {
            m_actions.retryStorage();
        }
    });
    connect(m_session.get(), &MonitorEditorSession::nameChanged, this, &MonitorEditorView::refresh);
    connect(m_session.get(), &MonitorEditorSession::saveErrorChanged, this, &MonitorEditorView::refresh);
    // An alert that closes by itself has to clear the flag too, or the next cancel would find it
    // still set and ask nothing.
    connect(m_discardAlert, &AlertPresenter::dismissed, this, [this] { setConfirmsDiscard(false); });
    refresh();
}

MonitorEditorView::~MonitorEditorView() = default;

// While busy the form and the buttons are disabled and cancel does nothing, so the user can't
// leave the sheet until the work ends.
void MonitorEditorView::setBusy(bool isBusy)
{
    m_isBusy = isBusy;
    refresh();
}

void MonitorEditorView::setCanSave(bool canSave)
{
    m_canSave = canSave;
    refresh();
}

// The missing-name sentence stays hidden until the first attempt to create without a valid name.
// From then on m_showsValidation stays set, and the sentence comes and goes with the name's
// validity.
void MonitorEditorView::create()
{
    if (m_session->hasValidName()) {
        if (m_actions.save) {
            m_actions.save();
        }
        return;
    }
    m_showsValidation = true;
    refresh();
    m_name->setFocus(Qt::OtherFocusReason);
}

void MonitorEditorView::cancel()
{
    if (m_isBusy) {
        return;
    }
    // Any typed character counts, even a single space: the user typed something and may want it.
    if (!m_session->name().empty()) {
        setConfirmsDiscard(true);
    } else if (m_actions.dismiss) {
        m_actions.dismiss();
    }
}

// QDialog calls this for Escape. The base version is not called, since it would hide the dialog
// without asking about typed text.
void MonitorEditorView::reject()
{
    cancel();
}

// Each close request is refused and treated as a cancel, so the window's close button can't drop
// typed text either. That also means close() can't take the sheet down from code;
// openMonitorEditor hides and deletes it instead.
void MonitorEditorView::closeEvent(QCloseEvent* event)
{
    event->ignore();
    cancel();
}

void MonitorEditorView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitHeight();
    m_name->setFocus(Qt::OtherFocusReason);
}

void MonitorEditorView::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // fitHeight changes the height, which brings another resize event; reacting to width alone
    // keeps that from going round in circles.
    if (event->oldSize().width() != width()) {
        fitHeight(); // wrapped sentences take another height at another width
    }
}

void MonitorEditorView::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier, which is masked out, so it counts as a plain
    // Return. Ctrl+Return keeps its modifier and goes to QDialog, as Escape does.
    if (!isReturn || (event->modifiers() & ~Qt::KeypadModifier)) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Return is the default action wherever the focus is, except on a button, which it presses.
    if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()); button && button->isEnabled()) {
        // With Cancel focused, Return therefore cancels rather than creates.
        button->click();
    } else if (m_createButton->isEnabled()) {
        create();
    }
    event->accept();
}

// Fits the window to its content at the present width. The layout is invalidated first so that
// rows just shown or hidden and texts just changed are measured anew. Wrapped sentences make the
// height depend on the width, hence the height-for-width path.
void MonitorEditorView::fitHeight()
{
    QLayout* content = layout();
    content->invalidate();
    const int height =
        content->hasHeightForWidth() ? content->totalHeightForWidth(width()) : content->totalSizeHint().height();
    const int fitted = std::clamp(height, content->totalMinimumSize().height(), maximumContentHeight);
    // The minimum is compared as well, because a window can happen to have the right height
    // without being fixed to it yet.
    if (fitted != this->height() || minimumHeight() != fitted) {
        setFixedWindowHeight(*this, fitted);
    }
}

// The flag says whether the discard question is up. It changes before the alert is touched, so a
// dismissed signal sent from within present(std::nullopt) comes back here, finds nothing to change
// and ends.
void MonitorEditorView::setConfirmsDiscard(bool confirms)
{
    if (confirms == m_confirmsDiscard) {
        return;
    }
    m_confirmsDiscard = confirms;
    if (!confirms) {
        m_discardAlert->present(std::nullopt);
        return;
    }
    m_discardAlert->present(AlertContent{
        text::discardChangesQuestion,
        text::changesWillBeLost,
        {{text::keepEditing, AlertButtonRole::cancel, {}}, {text::discardChanges, AlertButtonRole::destructive, [this] {
                                                                // Keep editing has no action of its own; only this
                                                                // button leaves the sheet.
                                                                if (m_actions.dismiss) {
                                                                    m_actions.dismiss();
                                                                }
                                                            }}}});
}

void MonitorEditorView::refresh()
{
    const QString name = toQString(m_session->name());
    // setText moves the cursor to the end and drops the undo history, so it is called only when
    // the texts differ. Typing in the middle of a name would otherwise lose its place at each key.
    if (m_name->text() != name) {
        m_name->setText(name);
    }
    m_form->setEnabled(!m_isBusy);
    m_validationRow->setVisible(m_showsValidation && !m_session->hasValidName());
    const auto& error = m_session->saveError();
    m_errorBox->setVisible(error.has_value());
    if (error) {
        m_errorRow->setText(toQString(error->errorDescription()));
        m_retryButton->setVisible(offersRetry(*error));
    }
    m_retryButton->setEnabled(!m_isBusy);
    m_spinner->setVisible(m_isBusy);
    m_cancelButton->setEnabled(!m_isBusy);
    // An empty name does not by itself disable the button here: pressing it is what brings up the
    // missing-name sentence.
    m_createButton->setEnabled(m_canSave && !m_isBusy);
    // Comes last, after every row has its text and visibility, since those decide the height.
    fitHeight();
}

// Returns null when the workspace has no editor session. Otherwise the view comes back not yet
// shown, and showing it is left to the caller.
MonitorEditorView* openMonitorEditor(MonitorWorkspace& workspace, QWidget* parent)
{
    const auto session = workspace.editor();
    if (!session) {
        return nullptr;
    }
    // The actions are stored in the view and hold the workspace weakly, so one that runs after the
    // workspace is gone does nothing.
    QPointer<MonitorWorkspace> weakWorkspace(&workspace);
    MonitorEditorView::Actions actions;
    actions.save = [weakWorkspace] {
        if (weakWorkspace) {
            weakWorkspace->saveNewMonitor();
        }
    };
    actions.dismiss = [weakWorkspace] {
        // Tested when the action runs, not when the question was asked: the workspace may have
        // become busy while the discard alert was up.
        if (weakWorkspace && !weakWorkspace->isBusy()) {
            weakWorkspace->setEditor(nullptr);
        }
    };
    actions.retryStorage = [weakWorkspace] {
        if (weakWorkspace && !weakWorkspace->isBusy()) {
            weakWorkspace->load();
        }
    };
    auto* view = new MonitorEditorView(session, std::move(actions), parent);
    view->setAttribute(Qt::WA_DeleteOnClose);
    // Both flags are read afresh on each signal, whichever one it was. The view is the
    // connections' context, so they end with it and the captured pointer can't dangle.
    const auto follow = [view, &workspace] {
        view->setBusy(workspace.isBusy());
        view->setCanSave(workspace.canSaveNewMonitor());
    };
    QObject::connect(&workspace, &MonitorWorkspaceState::isBusyChanged, view, follow);
    QObject::connect(&workspace, &MonitorWorkspaceState::loadStateChanged, view, follow);
    QObject::connect(session.get(), &MonitorEditorSession::saveErrorChanged, view, follow);
    // The captured session keeps the object alive, so its address can't be reused by a later
    // editor and the comparison stays sound.
    QObject::connect(&workspace, &MonitorWorkspaceState::editorChanged, view, [view, &workspace, session] {
        if (workspace.editor() != session) {
            // hide is used because closeEvent refuses a close. Deletion is deferred since this can
            // run inside one of the view's own handlers: dismissing calls setEditor from within
            // cancel.
            view->hide();
            view->deleteLater();
        }
    });
    // Brings the view up to the workspace's present state, as the signals report only later
    // changes.
    follow();
    return view;
}

} // namespace tavlen::ui
