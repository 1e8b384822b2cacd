/*
 * Builds the card for an Open page step and keeps it in agreement with the step, the draft and the
 * store's run state. The constructor lays out the widgets and connects change signals from all
 * three to refresh, which rereads everything and sets text, visibility and enabled state. User
 * input goes the other way: the slots write to the settings or the draft, and the change signals
 * that follow bring the widgets up to date. Whether steps are running is asked of the store at
 * each use; a run locks the address, region edits and the adding of Read steps.
 */
#include "StepsOpenPageCard.h"

#include "Accessibility.h"
#include "Icons.h"
#include "KitColors.h"
#include "KitTextColor.h"
#include "QtText.h"
#include "Step.h"
#include "StepsAddStepHint.h"
#include "StepsDraft.h"
#include "StepsEditorText.h"
#include "StepsFieldWrapper.h"
#include "StepsModelReconciliation.h"
#include "StepsOpenPageEditing.h"
#include "StepsScreenshotCapturing.h"
#include "StepsScreenshotFrame.h"
#include "StepsScreenshotView.h"
#include "StepsStore.h"
#include "StepsStoreObservation.h"
#include "SymbolLabel.h"
#include "TavlenButton.h"
#include "TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tavlen::ui {

namespace {

// The two magnifiers are the icon buttons; the buttons with a title, in the zoom bar and "Add
// step" alike, use compactButton.
constexpr TavlenButtonStyle iconButton{TavlenButtonStyle::Variant::icon, TavlenButtonStyle::Size::compact};
constexpr TavlenButtonStyle compactButton{TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::compact};

// The box shown before the first capture: a faint rounded background behind a symbol and a sentence.
class ScreenshotPlaceholder final : public QWidget
{
public:
    explicit ScreenshotPlaceholder(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("steps-screenshot-placeholder"));
        // Taller only where the sentence needs more lines than that (large desktop fonts in a narrow card).
        setMinimumHeight(130);
        auto* layout = new QVBoxLayout(this);
        layout->setSpacing(8);
        // This stretch and the one at the end share the spare height, so the symbol and the
        // sentence stay centred together however tall the box gets.
        layout->addStretch(1);
        auto* symbol = new QLabel(this);
        // The symbol is as tall as a line of title text, so it scales with that font instead of
        // keeping a fixed pixel size.
        const int side = QFontMetrics(textStyleFont(TextStyle::title2)).height();
        setSymbol(symbol, QStringLiteral("photo"), QSize(side, side), &secondaryColor);
        layout->addWidget(symbol, 0, Qt::AlignHCenter);
        auto* sentence = new QLabel(text::screenshotPlaceholder(), this);
        sentence->setFont(textStyleFont(TextStyle::callout));
        sentence->setWordWrap(true);
        sentence->setAlignment(Qt::AlignCenter);
        setTextColor(sentence, &secondaryColor);
        // Centred at the width it would take, and wrapped into more lines where the card is narrower than that. The
        // stretches of a row centre it: the row gives the sentence its height at the width it gets, where an item
        // aligned in the column would get the height for the column's width and draw more lines than that holds.
        sentence->setMaximumWidth(sentence->sizeHint().width());
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(sentence);
        row->addStretch(1);
        layout->addLayout(row);
        layout->addStretch(1);
    }

protected:
    // The colour is taken from the palette at each paint, so a palette change leaves no stored
    // brush to update. At an opacity of 0.025 the fill only tints what lies behind it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(shape, withOpacity(primaryColor(palette()), 0.025));
    }
};

void setSecondary(QLabel* label)
{
    setTextColor(label, &secondaryColor);
}

} // namespace

// The step must be an Open page step: openPageSettings() is dereferenced here and in the slots
// without a check. Members are initialized in the header's order, which matters twice: m_imageSize
// takes m_toolbar as its parent and m_hint takes m_addStep, so each must be declared after the
// widget it uses. The store is kept by reference and must outlive the card, while the step and the
// draft are held by shared pointers.
StepsOpenPageCard::StepsOpenPageCard(Uuid monitorID,
                                     std::shared_ptr<Step> step,
                                     std::shared_ptr<StepsDraft> draft,
                                     StepsStore& store,
                                     ModelSettings* models,
                                     std::optional<StepsValidationContext> validation,
                                     std::function<void()> onTestStep,
                                     std::function<void(const Uuid&)> onAppend,
                                     QWidget* parent)
    : QWidget(parent)
    , m_monitorID(monitorID)
    , m_step(std::move(step))
    , m_draft(std::move(draft))
    , m_store(store)
    , m_models(models)
    , m_onTestStep(std::move(onTestStep))
    , m_onAppend(std::move(onAppend))
    , m_zoomRequest{Uuid::random(), StepsZoomRequest::Action::fit}
    , m_url(new QLineEdit(this))
    , m_status(new QLabel(this))
    , m_failure(new SymbolLabel(QStringLiteral("exclamationmark.circle"), kitColorRule(KitColor::red), this))
    , m_toolbar(new QWidget(this))
    , m_imageSize(new QLabel(m_toolbar))
    , m_screenshot(new StepsScreenshotView(this))
    , m_placeholder(new ScreenshotPlaceholder(this))
    , m_addStep(new TavlenButton(text::addStep(), compactButton, this))
    , m_menu(new QMenu(this))
    , m_hint(new StepsAddStepHint(m_addStep, systemTime(), this))
{
    // Read through m_step, since the step parameter has been moved from by now.
    StepsOpenPageSettings& settings = *m_step->content().openPageSettings();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_url->setPlaceholderText(text::pageURLPlaceholder());
    m_url->setText(toQString(settings.url()));
    setAccessibility(m_url, text::pageURL());
    setIdentifier(m_url, QStringLiteral("steps-page-url"));
    layout->addWidget(new StepsFieldWrapper(m_url, StepsField::Kind::url(), {m_step, std::move(validation)}, this));

    m_status->setFont(textStyleFont(TextStyle::caption));
    m_status->setWordWrap(true);
    setSecondary(m_status);
    setIdentifier(m_status, QStringLiteral("steps-capture-status"));
    layout->addWidget(m_status);

    m_failure->setFont(textStyleFont(TextStyle::callout));
    setIdentifier(m_failure, QStringLiteral("steps-page-failure"));
    layout->addWidget(m_failure);

    auto* toolbar = new QHBoxLayout(m_toolbar);
    toolbar->setContentsMargins(0, 0, 0, 0);
    toolbar->setSpacing(8);

    // A null symbol marks a button with a title; the others show an icon and carry their wording
    // as help text.
    const struct
    {
        const char* symbol;
        QString title;
        QString help;
        StepsZoomRequest::Action action;
        const char* identifier;
    } zoomItems[] = {
        {"minus.magnifyingglass", {}, text::zoomOut(), StepsZoomRequest::Action::zoomOut, "steps-zoom-out"},
        {"plus.magnifyingglass", {}, text::zoomIn(), StepsZoomRequest::Action::zoomIn, "steps-zoom-in"},
        {nullptr, text::fitWidth(), {}, StepsZoomRequest::Action::fit, "steps-zoom-fit"},
        {nullptr, text::actualSize(), {}, StepsZoomRequest::Action::actual, "steps-zoom-actual"},
    };

    for (const auto& item : zoomItems) {
        auto* button = item.symbol ? new TavlenButton(iconButton, m_toolbar)
                                   : new TavlenButton(item.title, compactButton, m_toolbar);
        if (item.symbol) {
            button->setSymbolName(QString::fromUtf8(item.symbol));
            setHelp(button, item.help);
        }
        setIdentifier(button, QString::fromUtf8(item.identifier));
        // The action is copied into the lambda: item refers to the local table, which is gone when
        // the first click arrives.
        connect(button, &QAbstractButton::clicked, this, [this, action = item.action] { requestZoom(action); });
        toolbar->addWidget(button);
    }
    toolbar->addStretch(1);
    // Equal digit widths keep the label from changing width between sizes with the same number of
    // digits, such as 1280 × 5400 and 1111 × 5400.
    m_imageSize->setFont(withEqualWidthDigits(textStyleFont(TextStyle::caption)));
    setSecondary(m_imageSize);
    setIdentifier(m_imageSize, QStringLiteral("steps-image-size"));
    toolbar->addWidget(m_imageSize);
    layout->addWidget(m_toolbar);

    auto* screenshotFrame = new StepsScreenshotFrame(m_screenshot, this);
    // A fixed height keeps the card's size independent of the screenshot, which can be many times
    // taller for a long page.
    screenshotFrame->setFixedHeight(300);
    layout->addWidget(screenshotFrame);
    layout->addWidget(m_placeholder);

    m_addStep->setSymbolName(QStringLiteral("chevron.down"));
    m_addStep->setSymbolTrails(true);
    // The step's id is part of the identifier, so the buttons of several Open page cards can be
    // told apart.
    setIdentifier(m_addStep, itemIdentifier(text::addStepIdentifierPrefix(), m_step->id()));
    QAction* read = m_menu->addAction(kitIcon(QStringLiteral("eye")), text::readStepKind());
    QAction* anything = m_menu->addAction(kitIcon(QStringLiteral("sparkles")), text::doAnythingComingSoon());
    anything->setEnabled(false);
    connect(read, &QAction::triggered, this, &StepsOpenPageCard::addReadStep);
    // popup returns at once, and the choice arrives through the action's triggered signal. The
    // point (0, height) is the button's lower left corner, so the menu opens directly under it.
    connect(m_addStep, &QAbstractButton::clicked, this, [this] {
        m_menu->popup(m_addStep->mapToGlobal(QPoint(0, m_addStep->height())));
    });
    layout->addWidget(m_addStep, 0, Qt::AlignLeft);

    // textEdited fires for typing but not for setText, so an address that refresh writes into the
    // field is not sent back as an edit.
    connect(m_url, &QLineEdit::textEdited, this, [this](const QString& url) {
        m_step->content().openPageSettings()->setUrl(fromQString(url));
    });
    // While another run goes on, the store refuses the test and the status line says why; the field is locked
    // while this monitor's own steps run.
    connect(m_url, &QLineEdit::returnPressed, this, [this] {
        if (!isRunningSteps() && m_onTestStep) {
            m_onTestStep();
        }
    });
    connect(m_screenshot, &StepsScreenshotView::regionSelected, this, [this](std::optional<Uuid> id) {
        selectStepsRegion(*m_draft, *m_step->content().openPageSettings(), id);
    });
    // The run state is asked when the drag is committed, not when it starts: a run begun in
    // between makes commitStepsRegion drop the change.
    connect(
        m_screenshot, &StepsScreenshotView::regionCommitted, this, [this](BrowserRect rect, std::optional<Uuid> id) {
            commitStepsRegion(*m_draft, *m_step->content().openPageSettings(), isRunningSteps(), id, rect);
        });

    const auto refreshAll = [this] { refresh(); };
    // The list needs signals of one and the same type, because auto deduces a single pointer type
    // for all of them; a signal with other parameters needs its own connect.
    for (auto signal : {&StepsOpenPageSettings::urlChanged,
                        &StepsOpenPageSettings::phaseChanged,
                        &StepsOpenPageSettings::screenshotChanged,
                        &StepsOpenPageSettings::selectionChanged,
                        &StepsOpenPageSettings::focusRegionTokenChanged}) {
        connect(&settings, signal, this, refreshAll);
    }
    connect(m_step.get(), &Step::executionChanged, this, refreshAll);
    // The overlays depend on the whole workflow: a step inserted ahead of a Read step changes the
    // number drawn on its region, so changes of the draft refresh the card too.
    connect(m_draft.get(), &StepsDraft::stepsChanged, this, refreshAll);
    connect(m_draft.get(), &StepsDraft::selectedIDChanged, this, refreshAll);
    connect(m_draft.get(), &StepsDraft::revisionChanged, this, refreshAll);
    observeStepsRunState(m_store, this, refreshAll);
    // Nothing above hides a widget, so this first call decides which of the failure line, zoom
    // bar, screenshot and placeholder show.
    refresh();
}

StepsOpenPageCard::~StepsOpenPageCard() = default;

bool StepsOpenPageCard::isRunningSteps() const
{
    return m_store.isRunningSteps(m_monitorID);
}

// The request is stored even when there is no screenshot to apply it to, and goes out with the
// first one that arrives. Later refreshes send the same request with its id unchanged.
void StepsOpenPageCard::requestZoom(StepsZoomRequest::Action action)
{
    m_zoomRequest = {Uuid::random(), action};
    applyScreenshotInputs();
}

// Repeats the conditions that enable the "Add step" button, because the method is public and a run
// can start while the menu is open. On success appendStepsReadStep clears the pending area, so a
// second call returns early until another area is drawn. m_onAppend is called last, when the draft
// holds the step.
void StepsOpenPageCard::addReadStep()
{
    StepsOpenPageSettings& settings = *m_step->content().openPageSettings();
    if (isRunningSteps() || !settings.selection()) {
        return;
    }
    const std::optional<Uuid> added =
        appendStepsReadStep(*m_draft, settings, m_step->id(), defaultStepModelID(m_models), *settings.selection());
    if (added && m_onAppend) {
        m_onAppend(*added);
    }
}

// Gathers what the view shows into one value and hands it over whole, so regions, selection and
// zoom belong to the same moment. Without a screenshot the view keeps its former inputs; refresh
// hides it then.
void StepsOpenPageCard::applyScreenshotInputs()
{
    const StepsOpenPageSettings& settings = *m_step->content().openPageSettings();
    if (!settings.screenshot()) {
        return;
    }
    StepsScreenshotViewInputs inputs;
    inputs.screenshot = settings.screenshot();
    inputs.regions = openPageRegionOverlays(*m_draft, m_step->id());
    inputs.selectedID = selectedReadStepID(*m_draft, m_step->id());
    inputs.selection = settings.selection();
    inputs.zoomRequest = m_zoomRequest;
    inputs.focusToken = settings.focusRegionToken();
    inputs.allowsEditing = !isRunningSteps();
    m_screenshot->apply(inputs);
}

// Recomputes the whole card on each change, so the order in which signals arrive does not matter.
// It must write to widgets only: a change to the settings or the draft from here would signal and
// call refresh again.
void StepsOpenPageCard::refresh()
{
    const StepsOpenPageSettings& settings = *m_step->content().openPageSettings();
    const bool running = isRunningSteps();
    // After a keystroke the stored address already equals the text and the field is left alone;
    // setText would move the cursor to the end in the middle of typing.
    if (m_url->text() != toQString(settings.url())) {
        m_url->setText(toQString(settings.url()));
    }
    m_url->setEnabled(!running);

    const std::optional<QString> status = openPageStatusText(settings.phase(),
                                                             running,
                                                             m_store.testRefusal(m_monitorID, m_step->id()),
                                                             m_store.isBusy(),
                                                             m_store.gate().captureService().unavailableReason());
    // A hidden label takes no room in the layout, so an absent status leaves no gap.
    m_status->setVisible(status.has_value());
    m_status->setText(status.value_or(QString()));

    const StepsExecutionState& execution = m_step->execution();
    const bool failed = execution.kind() == StepsExecutionState::Kind::failed;
    m_failure->setVisible(failed);
    if (failed) {
        m_failure->setText(toQString(execution.message()));
    }

    const bool hasScreenshot = settings.screenshot() != nullptr;
    m_toolbar->setVisible(hasScreenshot);
    // The parent is the frame built round the view in the constructor, so both go together. This
    // relies on the frame having taken the view as its child; were the card still the parent, the
    // line would hide the whole card.
    m_screenshot->parentWidget()->setVisible(hasScreenshot);
    m_placeholder->setVisible(!hasScreenshot);
    if (hasScreenshot) {
        const RgbaImage& image = settings.screenshot()->image();
        m_imageSize->setText(screenshotSizeText(image.width, image.height));
        applyScreenshotInputs();
    }

    const bool hasSelection = settings.selection().has_value();
    // These are the conditions addReadStep checks. The hint follows the area alone, so a run
    // disables the button without bringing the hint up.
    m_addStep->setEnabled(hasSelection && !running);
    m_hint->setNeeded(!hasSelection);
    setAccessibility(m_addStep, text::addStep(), hasSelection ? text::addStepForSelection() : text::selectAreaFirst());
}

} // namespace tavlen::ui
