/*
 * Builds the history tab's widgets once and afterwards only switches, fills and hides them to
 * match the model. The constructor puts an error banner above a stack of pages, connects the
 * model's change signals to refresh() and its deletion candidate to presentDeletion(), and hands
 * the revision to m_load, whose task calls the model's refresh. Retry and a confirmed deletion
 * start work on the model detached from the view, which keeps no result itself and redraws when a
 * signal arrives. Hiding the view cancels the model's requests.
 */
#include "MonitorHistoryView.h"

#include "AlertPresenter.h"
#include "ContentUnavailableView.h"
#include "HistoryCheckList.h"
#include "HistoryViewText.h"
#include "KitColors.h"
#include "KitTextColor.h"
#include "MonitorHistory.h"
#include "ProgressSpinner.h"
#include "QtText.h"
#include "StartDetached.h"
#include "TavlenButton.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>

namespace tavlen::ui {

namespace {

QWidget* loadingPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("history-loading"));
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(new ProgressSpinner(ProgressSpinner::Size::small, page));
    row->addWidget(new QLabel(text::loadingChecks, page));
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    return page;
}

// Where the tab is shorter than the empty state's symbol and wrapped sentence (large desktop fonts on a small screen),
// the state scrolls whole rather than being squeezed; and its wrapped lines no longer ask the detail for the height
// they need at the tab's width, which the detail had taken out of its header.
QWidget* scrolling(QWidget* page)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}

int pageOf(HistoryContent content)
{
    // The enumerator's number is the stack index, so a new or moved enumerator needs its page at
    // the same position in the constructor.
    return static_cast<int>(content);
}

} // namespace

// The task captures the address of the model, not the view, and ignores the key it is given: a new
// revision matters only as a reason to load again. m_load is declared last in the class, so it is
// destroyed before the other members.
MonitorHistoryView::MonitorHistoryView(std::int64_t revision, MonitorHistory& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_load(this, [model = &m_model](std::int64_t, std::stop_token stop) { return model->refresh(std::move(stop)); })
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_banner = makeBanner());

    // Pages in the order of HistoryContent.
    m_content = new QStackedWidget(this);
    m_content->addWidget(loadingPage());
    auto* empty = new ContentUnavailableView(QStringLiteral("clock"), text::noChecksTitle, text::noChecksDescription);
    empty->setObjectName(QStringLiteral("history-empty"));
    m_content->addWidget(scrolling(empty));
    // A blank page that holds index 2, so that the list lands on index 3.
    m_content->addWidget(new QWidget);
    m_content->addWidget(m_list = new HistoryCheckList(m_model));
    column->addWidget(m_content, 1);

    m_alert = new AlertPresenter(this);
    // After a confirmed deletion the candidate is already cleared by the button's action; this
    // covers the cancel button, Escape and closing the window.
    connect(m_alert, &AlertPresenter::dismissed, this, [this] { m_model.setDeletionCandidate(std::nullopt); });
    connect(&m_model, &MonitorHistory::deletionCandidateChanged, this, &MonitorHistoryView::presentDeletion);

    // The braced list has to deduce one type, so a signal added here needs the same signature as
    // the others.
    for (auto signal : {&MonitorHistory::checksChanged,
                        &MonitorHistory::hasLoadedChanged,
                        &MonitorHistory::isRefreshingChanged,
                        &MonitorHistory::isLoadingOlderChanged,
                        &MonitorHistory::hasOlderChanged,
                        &MonitorHistory::errorChanged,
                        &MonitorHistory::olderErrorChanged}) {
        connect(&m_model, signal, this, &MonitorHistoryView::refresh);
    }
    // The signals tell only of later changes, so both methods run once for what the model already
    // holds. The key is set last, when the connections are in place to carry what the load
    // changes.
    refresh();
    presentDeletion();
    m_load.setKey(revision);
}

MonitorHistoryView::~MonitorHistoryView() = default;

void MonitorHistoryView::setRevision(std::int64_t revision)
{
    m_load.setKey(revision);
}

void MonitorHistoryView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Spontaneous hides are not told apart, so minimising the window cancels just as switching
    // tabs does.
    m_model.cancel();
}

QWidget* MonitorHistoryView::makeBanner()
{
    auto* banner = new QWidget(this);
    banner->setObjectName(QStringLiteral("history-error"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 12, 12, 12);
    row->addStretch(1);
    m_bannerText = new QLabel(banner);
    m_bannerText->setObjectName(QStringLiteral("history-error-text"));
    // An error text that contains markup is shown literally instead of being rendered.
    m_bannerText->setTextFormat(Qt::PlainText);
    m_bannerText->setWordWrap(true);
    setTextColor(m_bannerText, &secondaryColor);
    row->addWidget(m_bannerText);
    m_retry =
        new TavlenButton(text::retry, {TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::regular}, banner);
    m_retry->setObjectName(QStringLiteral("history-retry"));
    connect(m_retry, &QAbstractButton::clicked, this, [model = &m_model] {
        startDetached([model] { return model->refresh(); });
    });
    row->addWidget(m_retry);
    row->addStretch(1);
    return banner;
}

void MonitorHistoryView::refresh()
{
    const std::optional<std::string>& error = m_model.error();
    // The banner is independent of the page below it, so checks already listed stay visible under
    // an error.
    m_banner->setVisible(error.has_value());
    m_bannerText->setText(error ? toQString(*error) : QString());
    // Keeps a second click from starting another refresh while one runs.
    m_retry->setEnabled(!m_model.isRefreshing());

    m_contentKind = historyContentOf(HistoryListFlags::of(m_model));
    m_content->setCurrentIndex(pageOf(m_contentKind));
}

void MonitorHistoryView::presentDeletion()
{
    const std::optional<MonitorCheck>& candidate = m_model.deletionCandidate();
    if (!candidate) {
        m_alert->present(std::nullopt);
        return;
    }
    // The check is captured by value because the action clears the candidate before it deletes.
    // Clearing it can bring presentDeletion() back in while the action runs; the presenter has
    // dropped its box and content by then, so present(nullopt) closes nothing. The ui:: is needed,
    // since deletionAlert alone names the member accessor here.
    m_alert->present(ui::deletionAlert(*candidate, [model = &m_model, check = *candidate] {
        model->setDeletionCandidate(std::nullopt);
        startDetached([model, check] { return model->deleteCheck(check); });
    }));
}

} // namespace tavlen::ui
