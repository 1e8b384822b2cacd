/*
 * Builds one step's card from the step, the draft, the store and the diagram, and keeps it current
 * by listening to their signals. Nothing is cached from these beyond the index, the reveal state
 * and the last painted selection: each refresh function reads its inputs again, so it can run at
 * any time and in any order. Clicks, drags and tests go the other way, as calls on the draft, the
 * diagram or the store, and the card changes when their signals come back. The kind of the step
 * decides at construction which child widgets exist; those of the other kind stay null, so code
 * that touches them first asks isRead or is connected for Read steps only.
 */
#include "StepsCardView.h"

#include "Accessibility.h"
#include "AccessibleTraits.h"
#include "Icons.h"
#include "KitColors.h"
#include "KitDivider.h"
#include "KitTextColor.h"
#include "ModelSettings.h"
#include "QtText.h"
#include "Step.h"
#include "StepsConfigurationPopoverAnchor.h"
#include "StepsCropPreview.h"
#include "StepsDiagramState.h"
#include "StepsDraft.h"
#include "StepsEditorText.h"
#include "StepsModelReconciliation.h"
#include "StepsOpenPageCard.h"
#include "StepsReadFields.h"
#include "StepsReadingResults.h"
#include "StepsStore.h"
#include "StepsStoreObservation.h"
#include "StepsTestControl.h"
#include "TavlenButton.h"
#include "TextStyles.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tavlen::ui {

namespace {

constexpr TavlenButtonStyle iconButton{TavlenButtonStyle::Variant::icon, TavlenButtonStyle::Size::compact};
constexpr double cornerRadius = 10;
// A press that moves less than this is a tap.
constexpr double dragDistance = 4;

// Both the fill and the border of paintEvent use this path, so they round their corners alike.
QPainterPath cardShape(const QRectF& rect)
{
    QPainterPath shape;
    shape.addRoundedRect(rect, cornerRadius, cornerRadius);
    return shape;
}

} // namespace

// The order matters: the header makes the configure button the popover anchor needs, the body is
// built next, and the refresh at the end touches widgets of both. The store, the diagram and the
// models are kept by reference or pointer and must outlive the card; the step and the draft are
// shared.
StepsCardView::StepsCardView(Uuid monitorID,
                             std::shared_ptr<Step> step,
                             std::shared_ptr<StepsDraft> draft,
                             StepsStore& store,
                             StepsDiagramState& diagram,
                             ModelSettings* models,
                             std::optional<StepsValidationContext> validation,
                             std::function<void()> manageModels,
                             QWidget* parent)
    : QWidget(parent)
    , m_monitorID(monitorID)
    , m_step(std::move(step))
    , m_draft(std::move(draft))
    , m_store(store)
    , m_diagram(diagram)
    , m_models(models)
    , m_validation(std::move(validation))
    , m_layout(new QVBoxLayout(this))
    , m_header(new QWidget(this))
    , m_headerLayout(new QHBoxLayout(m_header))
{
    setObjectName(QStringLiteral("steps-card-") + QString::fromUtf8(m_step->id().uppercaseString()));
    m_layout->setContentsMargins(14, 14, 14, 14);
    m_layout->setSpacing(12);
    buildHeader();
    // The anchor reports opening and closing to the diagram instead of changing the button. The
    // diagram holds which step is configured, and its signal brings the answer back through
    // refresh, so a card whose popover gave way to another's unchecks its button too.
    m_configuration = new StepsConfigurationPopoverAnchor(
        m_configure,
        m_step,
        m_models,
        m_validation,
        std::move(manageModels),
        [this](bool presented) { m_diagram.setConfigurationPresented(m_step->id(), presented); },
        this);
    m_layout->addWidget(m_header);
    m_layout->addWidget(new KitDivider(this));

    if (isRead()) {
        m_crop = new StepsCropPreview(this);
        m_layout->addWidget(m_crop, 0, Qt::AlignLeft);
        connect(m_crop, &StepsCropPreview::selectRequested, this, [this] {
            m_draft->toggleReadStepSelection(m_step->id());
        });
        // The crop depends on the region, on the source step still being in the draft and on that
        // step's screenshot, so each of the three has its own connection.
        connect(m_step.get(), &Step::regionChanged, this, &StepsCardView::refreshCrop);
        connect(m_draft.get(), &StepsDraft::stepsChanged, this, &StepsCardView::refreshCrop);
        if (const auto source = m_step->sourceID() ? m_draft->step(*m_step->sourceID()) : nullptr) {
            if (const auto* page = source->content().openPageSettings()) {
                connect(page, &StepsOpenPageSettings::screenshotChanged, this, &StepsCardView::refreshCrop);
            }
        }
        // Without models there is no signal to follow, yet the reconcileModel call below still
        // runs once, with the null pointer passed on.
        if (m_models) {
            connect(m_models, &ModelSettings::registryChanged, this, &StepsCardView::reconcileModel);
            connect(m_models, &ModelSettings::isLoadingChanged, this, &StepsCardView::reconcileModel);
            connect(m_models, &ModelSettings::errorChanged, this, &StepsCardView::reconcileModel);
        }
        m_fields =
            new StepsReadFields(*m_step->content().readSettings(), StepsFieldEnvironment{m_step, m_validation}, this);
        m_layout->addWidget(m_fields);
        m_refusal = new QLabel(this);
        m_refusal->setFont(textStyleFont(TextStyle::caption));
        m_refusal->setWordWrap(true);
        setTextColor(m_refusal, &secondaryColor);
        setIdentifier(m_refusal, QStringLiteral("steps-test-refusal"));
        m_layout->addWidget(m_refusal);
        m_results = new StepsReadingResults(true, this);
        m_layout->addWidget(m_results);
        // The results are updated before the signal goes out, so a receiver that scrolls to them
        // measures the card with its new content.
        connect(m_step.get(), &Step::executionChanged, this, [this] {
            refreshResults();
            const StepsExecutionState::Kind kind = m_step->execution().kind();
            // Any kind but running ends the wait, a failure as much as a success. The reveal is
            // cleared before the signal, so one test is announced once even if a receiver causes
            // another change of the execution.
            if (m_reveal != Reveal::none && kind != StepsExecutionState::Kind::running) {
                m_reveal = Reveal::none;
                Q_EMIT testResultsShown();
            }
        });
        connect(m_step.get(), &Step::executionDurationChanged, this, &StepsCardView::refreshResults);
        // The connections above report only later changes; these calls show the state the step
        // already has.
        refreshCrop();
        refreshResults();
        reconcileModel();
    } else {
        // The Open page card has test and append controls of its own; the callbacks lead them to
        // the same testStep as the header's button and to the diagram's scroll target.
        m_openPageCard = new StepsOpenPageCard(
            m_monitorID,
            m_step,
            m_draft,
            m_store,
            m_models,
            m_validation,
            [this] { testStep(); },
            [this](const Uuid& id) { appendedStep(id); },
            this);
        m_layout->addWidget(m_openPageCard);
    }

    // Each input reaches only what depends on it: an edit or a drag move touches every card, and the order checks
    // walk the steps. Why the step cannot be tested comes from the diagram, which asks once for every card.
    connect(m_draft.get(), &StepsDraft::selectedIDChanged, this, &StepsCardView::refreshSelection);
    connect(m_draft.get(), &StepsDraft::stepsChanged, this, &StepsCardView::refresh);
    connect(&m_store.state(), &StepsStoreState::sessionsChanged, this, &StepsCardView::refresh);
    connect(&m_diagram, &StepsDiagramState::dragChanged, this, &StepsCardView::refreshDrag);
    connect(&m_diagram, &StepsDiagramState::configurationStepIDChanged, this, &StepsCardView::refresh);
    observeStepsRunState(m_store, this, [this] {
        // A test that ended before it reached this step (an earlier step failed) brought it no results: none are
        // waiting to be shown, so a later run's are not brought into view in their place.
        if (m_reveal == Reveal::running && !isRunningSteps()) {
            m_reveal = Reveal::none;
        }
        refresh();
    });
    refresh();
}

StepsCardView::~StepsCardView() = default;

// Fills the header from left to right. An Open page step returns before the move and delete
// buttons and gets no number, so m_number, m_moveUp, m_moveDown and m_delete stay null for it and
// are used only behind isRead.
void StepsCardView::buildHeader()
{
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_headerLayout->setSpacing(8);
    m_testControl = new StepsTestControl(m_step, m_header);
    connect(m_testControl, &StepsTestControl::testRequested, this, &StepsCardView::testStep);
    m_headerLayout->addWidget(m_testControl);
    const QString kindTitle = isRead() ? text::readStepKind() : text::openPageStepKind();
    if (isRead()) {
        m_number = new QLabel(m_header);
        m_number->setFont(withEqualWidthDigits(m_number->font()));
        setTextColor(m_number, &secondaryColor);
        m_headerLayout->addWidget(m_number);
    }
    auto* kind = new QWidget(m_header);
    auto* kindLayout = new QHBoxLayout(kind);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    kindLayout->setSpacing(4);
    auto* symbol = new QLabel(kind);
    QFont semibold = font();
    semibold.setWeight(QFont::DemiBold);
    // The symbol is as tall as a line of the title's semibold font, so the two match at any font
    // size.
    const int side = QFontMetrics(semibold).height();
    symbol->setPixmap(kitIcon(isRead() ? QStringLiteral("eye") : QStringLiteral("globe")).pixmap(QSize(side, side)));
    auto* title = new QLabel(kindTitle, kind);
    title->setFont(semibold);
    kindLayout->addWidget(symbol);
    kindLayout->addWidget(title);
    m_headerLayout->addWidget(kind);
    m_headerLayout->addStretch(1);
    m_headerLayout->addSpacing(4);

    m_configure = new TavlenButton(iconButton, m_header);
    m_configure->setSymbolName(QStringLiteral("gearshape"));
    setHelp(m_configure, text::configurePrefix() + kindTitle);
    setIdentifier(m_configure, itemIdentifier(text::configureIdentifierPrefix(), m_step->id()));
    connect(m_configure, &QAbstractButton::clicked, this, [this] {
        // The click toggles the diagram's state, not the card's. Whatever the button did to its
        // own checked state, refresh sets it from the diagram.
        m_diagram.setConfigurationPresented(m_step->id(), !m_diagram.isConfigurationPresented(m_step->id()));
    });
    m_headerLayout->addWidget(m_configure);
    if (!isRead()) {
        return;
    }

    // Each row holds a reference to the member pointer, so the loop below assigns m_moveUp,
    // m_moveDown and m_delete themselves.
    const struct
    {
        TavlenButton*& button;
        const char* symbol;
        QString help;
        const char* identifier;
    } buttons[] = {
        {m_moveUp, "chevron.up", text::moveStepUp(), "steps-move-up-"},
        {m_moveDown, "chevron.down", text::moveStepDown(), "steps-move-down-"},
        {m_delete, "trash", text::deleteStep(), "steps-delete-"},
    };

    for (const auto& item : buttons) {
        item.button = new TavlenButton(iconButton, m_header);
        item.button->setSymbolName(QString::fromUtf8(item.symbol));
        item.button->setToolTip(item.help);
        setIdentifier(item.button, itemIdentifier(QString::fromUtf8(item.identifier), m_step->id()));
        m_headerLayout->addWidget(item.button);
    }
    m_delete->setRole(ButtonRole::destructive);
    // The index is read at the click, not when connecting, so a card renumbered by setIndex still
    // moves from its present place. A card at index 2 passes 1 to go up and 4 to go down; refresh
    // tries the same two targets to enable the buttons, so the numbers must change together.
    connect(m_moveUp, &QAbstractButton::clicked, this, [this] { m_draft->moveStep(m_step->id(), m_index - 1); });
    connect(m_moveDown, &QAbstractButton::clicked, this, [this] { m_draft->moveStep(m_step->id(), m_index + 2); });
    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_draft->removeStep(m_step->id()); });
}

bool StepsCardView::isRead() const
{
    return m_step->content().kind() == StepKind::read;
}

bool StepsCardView::isRunningSteps() const
{
    return m_store.isRunningSteps(m_monitorID);
}

// An unchanged index costs nothing, so the owner can number all cards after each change of the
// steps.
void StepsCardView::setIndex(int index)
{
    if (index != m_index) {
        m_index = index;
        refresh();
    }
}

QRect StepsCardView::headerGeometry() const
{
    return m_header->geometry();
}

// The wrapping labels make the height depend on the width; if the layout has no such dependence,
// the height of its size hint serves for every width.
int StepsCardView::heightForWidth(int width) const
{
    return m_layout->hasHeightForWidth() ? m_layout->totalHeightForWidth(width) : m_layout->totalSizeHint().height();
}

// Updates everything but the crop and the results, which have their own triggers. It runs for many
// signals and may repeat with nothing changed, so each step only sets a value computed from the
// current state.
void StepsCardView::refresh()
{
    refreshDrag();
    refreshTestability();
    // A button that is not checkable ignores setChecked, so this comes first.
    m_configure->setCheckable(true);
    m_configure->setChecked(m_diagram.isConfigurationPresented(m_step->id()));
    m_configure->setAccessibleDescription(m_configure->isChecked() ? text::expandedValue() : text::collapsedValue());
    // A popover that is open when a run starts, or when the card is disabled, stays open with its
    // editing locked.
    m_configuration->update(m_configure->isChecked(), !isEnabled() || isRunningSteps());
    if (isRead()) {
        const QString number = QString::number(m_index);
        m_number->setText(number);
        const bool running = isRunningSteps();
        // The draft is asked for the order the move would give, and only whether there is one
        // counts; the order itself is dropped and the click makes the move.
        m_moveUp->setEnabled(!running && m_draft->reorderedSteps(m_step->id(), m_index - 1).has_value());
        m_moveDown->setEnabled(!running && m_draft->reorderedSteps(m_step->id(), m_index + 2).has_value());
        m_delete->setEnabled(!running);
        m_fields->setEnabled(!running);
        m_moveUp->setAccessibleName(text::moveStepPrefix() + number + text::upSuffix());
        m_moveDown->setAccessibleName(text::moveStepPrefix() + number + text::downSuffix());
        m_delete->setAccessibleName(text::deleteStep() + QStringLiteral(" ") + number);
        // During a run the store is not asked, so the label hides, and a hidden label takes no
        // room in the layout.
        const std::optional<std::string> refusal =
            running ? std::nullopt : m_store.testRefusal(m_monitorID, m_step->id());
        m_refusal->setVisible(refusal.has_value());
        m_refusal->setText(refusal ? toQString(*refusal) : QString());
    }
    refreshSelection();
}

// The opacity effect is itself the record that the card is drawn as dragged, so no flag can
// disagree with it. Every card hears every drag change, and all but the one being picked up or
// dropped return at the comparison.
void StepsCardView::refreshDrag()
{
    const bool dragged = m_diagram.drag().draggingID == m_step->id();
    if (dragged == (graphicsEffect() != nullptr)) {
        return;
    }
    if (dragged) {
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0.7);
        setGraphicsEffect(effect);
    } else {
        // Qt deletes the installed effect here, so nothing else has to free it.
        setGraphicsEffect(nullptr);
    }
}

void StepsCardView::setTestBlocker(const std::optional<std::string>& reason)
{
    m_testControl->setUnavailableReason(reason ? std::optional<QString>(toQString(*reason)) : std::nullopt);
}

// Asks whether the store is busy at all, not whether this monitor's steps run: isBusy takes no
// monitor, unlike isRunningSteps.
void StepsCardView::refreshTestability()
{
    m_testControl->setExecuting(m_store.isBusy());
}

void StepsCardView::refreshSelection()
{
    const bool selected = m_draft->selectedID() == m_step->id();
    if (m_crop) {
        m_crop->setSelected(selected);
    }
    // Only Read steps are selected; the Open page card is a plain group.
    setAccessibleTraits(this,
                        isRead() ? AccessibleTraits::selectable(QAccessible::Grouping, selected)
                                 : AccessibleTraits::of(QAccessible::Grouping));
    // The border shows the selection; other inputs leave the painting as it is.
    if (selected != m_borderSelected) {
        m_borderSelected = selected;
        update();
    }
}

// The source step is looked up each time because the draft's steps can change. The crop shows only
// with a source that is an Open page step, a screenshot of it and a region; if one is missing it
// is hidden and keeps its former image, unseen.
void StepsCardView::refreshCrop()
{
    const auto source = m_step->sourceID() ? m_draft->step(*m_step->sourceID()) : nullptr;
    const StepsOpenPageSettings* page = source ? source->content().openPageSettings() : nullptr;
    const bool shows = page && page->screenshot() && m_step->region();
    m_crop->setVisible(shows);
    if (shows) {
        m_crop->setSource(page->screenshot(), *m_step->region());
    }
}

void StepsCardView::refreshResults()
{
    m_results->setExecution(m_step->execution(), m_step->executionDuration());
}

void StepsCardView::reconcileModel()
{
    reconcileStepModel(*m_step, stepsConfiguredModels(m_models));
    // A blocker found while the models were loading ("not configured") goes once they are known.
    refreshTestability();
}

void StepsCardView::testStep()
{
    // The user asked for this step's results; they are brought into view when they come. Asked before the start:
    // a run whose every step is ready at once ends before the start returns.
    m_reveal = isRead() ? Reveal::asked : Reveal::none;
    m_store.startExecution(m_monitorID, StepsExecutionMode::testStep(m_step->id()));
    // If the run ended inside startExecution, the executionChanged handler has already announced
    // the results and set none, so this is skipped. If the state is still asked, the run state
    // decides: for example asked, then running, then none once the execution changes to another
    // kind.
    if (m_reveal == Reveal::asked) {
        // Still going, or refused (no run started, nothing to show).
        m_reveal = isRunningSteps() ? Reveal::running : Reveal::none;
    }
}

void StepsCardView::appendedStep(const Uuid& stepID)
{
    m_diagram.setScrollTarget(stepID);
}

// The border's path is inset by half its pen's width so the whole line falls inside the widget: on
// a card 100 wide it runs from 0.5 to 99.5, and the 1 wide pen covers 0 to 100 without being cut
// at the edges.
void StepsCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    painter.fillPath(cardShape(bounds), palette().color(QPalette::Base));
    // The draft is asked again here; m_borderSelected only decides when refreshSelection requests
    // a repaint.
    const bool selected = m_draft->selectedID() == m_step->id();
    const QColor border =
        selected ? withOpacity(accentColor(palette()), 0.65) : withOpacity(primaryColor(palette()), 0.12);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(cardShape(bounds.adjusted(0.5, 0.5, -0.5, -0.5)));
}

void StepsCardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A popover asked for while the card was off screen opens now.
    refresh();
}

// Being enabled is an input of refresh through the popover's lock, and no signal reports it, so
// the event stands in for one.
void StepsCardView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        refresh();
    }
}

// A set m_pressAt means a left press on a Read card is in progress; moves and releases without it
// go to the base class.
void StepsCardView::mousePressEvent(QMouseEvent* event)
{
    if (!isRead() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressAt = event->position();
    m_dragging = false;
}

void StepsCardView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Moving by 3 and 2 is a length of about 3.6 and still a tap; 3 and 3 is about 4.2 and starts
    // a drag. Once dragging, coming back near the press does not turn it into a tap again.
    if (!m_dragging && QLineF(*m_pressAt, event->position()).length() < dragDistance) {
        return;
    }
    // Set before the run is checked, so a press moved during a run does not select the step when
    // released.
    m_dragging = true;
    if (isRunningSteps()) {
        return;
    }
    // The drag is shared by the whole diagram: it is copied, updated and set back, so observers
    // hear of one complete change. The pointer is given in the parent's coordinates, since the
    // card's own mean nothing to the other cards.
    StepsDragState drag = m_diagram.drag();
    updateStepsDrag(drag, *m_draft, m_step->id(), mapToParent(event->position()), m_diagram.dragGeometry.headerFrames);
    m_diagram.setDrag(drag);
}

void StepsCardView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressAt || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressAt.reset();
    if (!m_dragging) {
        m_draft->toggleReadStepSelection(m_step->id());
        return;
    }
    m_dragging = false;
    StepsDragState drag = m_diagram.drag();
    // A drag that started while the steps ran set nothing, so it commits nothing either.
    if (drag.draggingID == m_step->id()) {
        // The last argument is false when a run started in the middle of the drag, after the card
        // had already been picked up.
        commitStepsDrop(drag, *m_draft, m_step->id(), !isRunningSteps());
    }
    m_diagram.setDrag(drag);
}

} // namespace tavlen::ui
