#include "StepsDiagramView.h"

#include "KitColors.h"
#include "ModelSettings.h"
#include "Sleep.h"
#include "Step.h"
#include "StepsCardView.h"
#include "StepsCropPreview.h"
#include "StepsDiagramLayout.h"
#include "StepsDiagramState.h"
#include "StepsDraft.h"
#include "StepsFocusRegistry.h"
#include "StepsReadingResults.h"
#include "StepsSession.h"
#include "StepsStore.h"
#include "StepsStoreObservation.h"
#include "StepsValidationFocus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tavlen::ui {

// The padded column: lays the cards out and draws the drop slots and the connectors around them.
class StepsDiagramColumn final : public QWidget
{
public:
    explicit StepsDiagramColumn(StepsDiagramView& diagram)
        : m_diagram(diagram)
    {
        setObjectName(QStringLiteral("steps-diagram-column"));
    }

    std::vector<QRectF> slotRows;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest) {
            m_diagram.layoutColumn();
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& drag = m_diagram.state().drag();
        for (std::size_t boundary = 0; boundary < slotRows.size(); ++boundary) {
            if (drag.dropBoundary == std::int64_t(boundary)) {
                painter.fillRect(stepsDropSlotFill(slotRows[boundary], true), accentColor(palette()));
            }
        }
        const auto& anchors = m_diagram.anchors();
        const auto& draft = *m_diagram.m_draft;
        for (const auto& step : draft.steps()) {
            if (!step->sourceID()) {
                continue;
            }
            const auto source = anchors.find(StepsAnchor::card(*step->sourceID()));
            const auto card = anchors.find(StepsAnchor::card(step->id()));
            const auto header = anchors.find(StepsAnchor::header(step->id()));
            if (source == anchors.end() || card == anchors.end() || header == anchors.end()) {
                continue;
            }
            const bool selected = draft.selectedID() == step->id();
            QPen pen(selected ? accentColor(palette()) : withOpacity(secondaryColor(palette()), 0.4),
                     selected ? 1.5 : 1);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            pen.setMiterLimit(10);
            painter.strokePath(stepsConnectorPath(source->second, card->second, header->second), pen);
        }
    }

private:
    StepsDiagramView& m_diagram;
};

StepsDiagramView::StepsDiagramView(Uuid monitorID,
                                   std::shared_ptr<StepsDraft> draft,
                                   StepsStore& store,
                                   std::shared_ptr<StepsSession> session,
                                   ModelSettings* models,
                                   std::function<void()> manageModels,
                                   QWidget* parent)
    : QScrollArea(parent)
    , m_monitorID(monitorID)
    , m_draft(std::move(draft))
    , m_store(store)
    , m_session(std::move(session))
    , m_models(models)
    , m_manageModels(std::move(manageModels))
    , m_state(new StepsDiagramState(this))
    , m_focus(new StepsFocusRegistry(*m_state, this))
    , m_column(new StepsDiagramColumn(*this))
    , m_scrollAnimation(new QPropertyAnimation(verticalScrollBar(), "value", this))
    , m_focusTask(this, [this](Uuid, std::stop_token stop) { return focusFirstIssue(std::move(stop)); })
{
    setObjectName(QStringLiteral("steps-diagram"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setWidget(m_column);
    m_scrollAnimation->setDuration(250);
    m_scrollAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    // Whoever scrolls by hand decides what is in view from then on.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { m_resultsKeptInView = nullptr; });

    connect(m_draft.get(), &StepsDraft::stepsChanged, this, &StepsDiagramView::syncCards);
    connect(m_draft.get(), &StepsDraft::selectedIDChanged, m_column, qOverload<>(&QWidget::update));
    connect(m_state, &StepsDiagramState::dragChanged, m_column, qOverload<>(&QWidget::update));
    connect(m_state, &StepsDiagramState::scrollTargetChanged, this, &StepsDiagramView::scrollToRequestedCard);
    // The registry moves the inputs' focus as the state names fields, and names the field of an input the user
    // focuses in the state.
    connect(m_focus, &StepsFocusRegistry::focusedFieldChanged, this, [this] {
        const auto& field = m_focus->focusedField();
        if (!field) {
            return;
        }
        if (QWidget* control = m_focus->control(*field)) {
            m_resultsKeptInView = nullptr;
            ensureWidgetVisible(control, 0, viewport()->height() / 2);
        }
    });
    connect(m_session.get(), &StepsSession::submissionChanged, this, [this] {
        m_focusTask.setKey(m_session->submission());
    });
    // Whatever may change why a step cannot be tested: its inputs and the earlier steps' (an edit), the steps'
    // outcomes (a succeeded step is not run again by a later step's test), the configured models, the run state.
    const auto testability = [this] { refreshTestability(); };
    connect(m_draft.get(), &StepsDraft::revisionChanged, this, testability);
    connect(&m_store.state(), &StepsStoreState::sessionsChanged, this, testability);
    connect(&m_store.state(), &StepsStoreState::modelsChanged, this, testability);
    if (m_models) {
        connect(m_models, &ModelSettings::registryChanged, this, testability);
    }
    observeStepsRunState(m_store, this, testability);
    syncCards();
    m_focusTask.setKey(m_session->submission());
}

StepsDiagramView::~StepsDiagramView()
{
    // The cards and inputs go after this body: a focused input losing its focus then must not reach the
    // half-destroyed diagram or its cards through the shared state.
    disconnect(m_focus, nullptr, nullptr, nullptr);
    disconnect(m_state, nullptr, nullptr, nullptr);
}

StepsCardView* StepsDiagramView::card(const Uuid& stepID) const
{
    const auto found = m_cards.find(stepID);
    return found == m_cards.end() ? nullptr : found->second;
}

void StepsDiagramView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    layoutColumn();
}

QWidget* StepsDiagramView::column() const
{
    return m_column;
}

void StepsDiagramView::syncCards()
{
    std::map<Uuid, StepsCardView*> kept;
    const auto& steps = m_draft->steps();
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const auto& step = steps[index];
        StepsCardView* view = card(step->id());
        if (!view) {
            view = new StepsCardView(m_monitorID,
                                     step,
                                     m_draft,
                                     m_store,
                                     *m_state,
                                     m_models,
                                     StepsValidationContext{m_session,
                                                            m_focus,
                                                            [state = QPointer<StepsDiagramState>(m_state)] {
                                                                if (state) {
                                                                    state->configurationDidClose();
                                                                }
                                                            }},
                                     m_manageModels,
                                     m_column);
            view->show();
            connect(step.get(), &Step::executionChanged, view, [this] { refreshTestability(); });
            connect(view, &StepsCardView::testResultsShown, this, [this, view] { revealResults(view); });
        }
        m_cards.erase(step->id());
        view->setIndex(int(index));
        kept[step->id()] = view;
    }
    for (const auto& [id, view] : m_cards) {
        if (m_state->configurationStepID() == id) {
            m_state->setConfigurationStepID(std::nullopt);
        }
        view->deleteLater();
        view->hide();
    }
    m_cards = std::move(kept);
    refreshTestability();
    layoutColumn();
}

void StepsDiagramView::refreshTestability()
{
    const std::map<Uuid, std::optional<std::string>> blockers = m_store.gate().stepTestBlockers(m_monitorID);
    for (const auto& [stepID, view] : m_cards) {
        const auto found = blockers.find(stepID);
        view->setTestBlocker(found == blockers.end() ? std::nullopt : found->second);
    }
}

void StepsDiagramView::layoutColumn()
{
    const int available = viewport()->width();
    // Narrower than its cards need (large desktop fonts on a small screen), the column keeps their least width and
    // scrolls sideways rather than squeezing their headers and texts.
    double least = 0;
    for (const auto& [id, view] : m_cards) {
        least = std::max(least, double(view->minimumSizeHint().width()));
    }
    const double width = std::max(stepsColumnWidth(available), least);
    double y = 0;
    m_column->slotRows.clear();
    m_anchors.clear();
    for (const auto& step : m_draft->steps()) {
        StepsCardView* view = card(step->id());
        m_column->slotRows.emplace_back(stepsDiagram::leadingPadding, y, width, stepsDiagram::slotRowHeight);
        y += stepsDiagram::slotRowHeight;
        if (!view) {
            continue;
        }
        const int height = view->heightForWidth(int(width));
        view->setGeometry(int(stepsDiagram::leadingPadding), int(y), int(width), height);
        // Lay the card out now, also while it is hidden, so its header frame is known at once.
        view->layout()->setGeometry(view->rect());
        m_anchors[StepsAnchor::card(step->id())] = QRectF(view->geometry());
        m_anchors[StepsAnchor::header(step->id())] = QRectF(view->headerGeometry().translated(view->pos()));
        y += height;
    }
    m_column->slotRows.emplace_back(stepsDiagram::leadingPadding, y, width, stepsDiagram::slotRowHeight);
    y += stepsDiagram::slotRowHeight + stepsDiagram::bottomPadding;
    m_column->resize(
        std::max(available, int(std::ceil(stepsDiagram::leadingPadding + width + stepsDiagram::trailingPadding))),
        int(std::ceil(y)));
    m_state->dragGeometry.headerFrames = stepsHeaderFrames(m_anchors);
    m_column->update();
    if (m_resultsKeptInView) {
        keepResultsInView();
    }
}

void StepsDiagramView::scrollToRequestedCard()
{
    const std::optional<Uuid> target = m_state->scrollTarget();
    if (!target) {
        return;
    }
    // Let the new card be laid out first, so its place is known.
    layoutColumn();
    scrollToCard(*target, true);
    m_state->setScrollTarget(std::nullopt);
}

void StepsDiagramView::scrollToCard(const Uuid& stepID, bool animated)
{
    StepsCardView* view = card(stepID);
    if (!view) {
        return;
    }
    m_resultsKeptInView = nullptr;
    m_scrollAnimation->stop();
    const int top = std::min(view->y(), verticalScrollBar()->maximum());
    if (!animated) {
        verticalScrollBar()->setValue(top);
        return;
    }
    m_scrollAnimation->setStartValue(verticalScrollBar()->value());
    m_scrollAnimation->setEndValue(top);
    m_scrollAnimation->start();
}

QCoro::Task<void> StepsDiagramView::focusFirstIssue(std::stop_token stop)
{
    const std::optional<StepsValidationFocus> focus =
        stepsValidationFocus(m_session->showsValidation(), m_draft->validationIssues(), m_state->configurationStepID());
    if (!focus) {
        co_return;
    }
    m_state->setFocusedField(std::nullopt);
    scrollToCard(focus->field.stepID, false);
    // One turn of the event loop, for the scroll to settle. The wait ends at once when the view goes (its task is
    // stopped), so a view destroyed in it leaves no suspended frame behind.
    co_await sleepFor(std::chrono::milliseconds(0), stop);
    switch (focus->action) {
    case StepsValidationFocus::Action::openConfiguration:
        m_state->setFocusAfterConfiguration(std::nullopt);
        m_state->setConfigurationStepID(focus->field.stepID);
        break;
    case StepsValidationFocus::Action::focusField:
        m_state->setFocusedField(focus->field);
        centerControl(focus->field);
        break;
    case StepsValidationFocus::Action::closeConfigurationThenFocus:
        m_state->setFocusAfterConfiguration(focus->field);
        m_state->setConfigurationStepID(std::nullopt);
        centerControl(focus->field);
        break;
    }
}

void StepsDiagramView::revealResults(StepsCardView* view)
{
    // Once the card has grown to hold them: the rows and the running time that come with the results are shown a
    // turn after they are added, and then lay out a level at a time.
    const auto reveal = [this, card = QPointer<StepsCardView>(view)] {
        if (!card || !card->readingResults()) {
            return;
        }
        for (int level = 0; level < 4; ++level) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        layoutColumn();
        m_scrollAnimation->stop();
        m_resultsKeptInView = card;
        keepResultsInView();
    };
    QMetaObject::invokeMethod(
        this, [this, reveal] { QMetaObject::invokeMethod(this, reveal, Qt::QueuedConnection); }, Qt::QueuedConnection);
}

void StepsDiagramView::keepResultsInView()
{
    StepsCardView* card = m_resultsKeptInView;
    if (!card || !card->readingResults()) {
        m_resultsKeptInView = nullptr;
        return;
    }
    ensureWidgetVisible(card->readingResults(), 0, int(stepsDiagram::slotRowHeight));
    // The crops of the run's new screenshot may come after its results, on a busy machine well after, and grow the
    // cards above them: the results stay in view until every crop is in.
    const bool cropsLoading = std::ranges::any_of(m_cards, [](const auto& entry) {
        const StepsCropPreview* crop = entry.second->cropPreview();
        return crop && crop->isLoading();
    });
    if (!cropsLoading) {
        m_resultsKeptInView = nullptr;
    }
}

void StepsDiagramView::centerControl(const StepsField& field)
{
    QWidget* control = m_focus->control(field);
    if (!control) {
        return;
    }
    // Also when the input is already in view: the user's eye goes to the middle.
    const int middle = control->mapTo(m_column, control->rect().center()).y();
    m_resultsKeptInView = nullptr;
    m_scrollAnimation->stop();
    verticalScrollBar()->setValue(middle - viewport()->height() / 2);
}

} // namespace tavlen::ui
