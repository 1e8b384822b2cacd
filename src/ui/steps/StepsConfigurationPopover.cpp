/*
 * Shows a step's settings form in a scrolling column of fixed width and sizes itself to the form's
 * content. A layout change in the column leads through the event filter to one queued measurement,
 * which sets the scroll area's size and reports it through the resize callback. Separately, when
 * the popover is shown or a submission changes, the field that should get the focus is looked up,
 * focused and scrolled into view. The form reports to a focus registry owned by the popover, so
 * its fields do not mix with those of the card behind it.
 */
#include "StepsConfigurationPopover.h"

#include "Step.h"
#include "StepsConfigurationPopoverRules.h"
#include "StepsConfigurationPresentation.h"
#include "StepsEditorText.h"
#include "StepsFocusRegistry.h"
#include "StepsOpenPageConfiguration.h"
#include "StepsReadConfiguration.h"
#include "TextStyles.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tavlen::ui {

StepsConfigurationPopover::StepsConfigurationPopover(std::shared_ptr<Step> step,
                                                     ModelSettings* models,
                                                     bool isEditingLocked,
                                                     std::optional<StepsValidationContext> validation,
                                                     StepsConfigurationPresentation& presentation,
                                                     std::function<void()> manageModels,
                                                     std::function<void(QSize)> resize,
                                                     QWidget* parent)
    : QWidget(parent)
    , m_step(std::move(step))
    , m_validation(std::move(validation))
    , m_presentation(presentation)
    , m_resize(std::move(resize))
    , m_focus(new StepsFocusRegistry(this))
    , m_scroll(new QScrollArea(this))
    , m_column(new QWidget)
    , m_title(new QLabel(m_column))
    , m_contentHeight(stepsConfigurationPopover::initialHeight)
{
    setObjectName(QStringLiteral("steps-configuration-popover"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    // A starting size only; the measurement at the end of the constructor replaces it if the
    // content needs another height.
    m_scroll->setFixedSize(stepsConfigurationPopover::width, m_contentHeight);

    // Inside, the inputs find the same session but this popover's own focus; a popover inside the popover has
    // nothing to report when it closes.
    std::optional<StepsValidationContext> inner;
    if (m_validation) {
        inner = StepsValidationContext{m_validation->session, m_focus, [] {}};
    }
    const StepsFieldEnvironment environment{m_step, inner};
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    const bool isRead = m_step->content().kind() == StepKind::read;
    m_title->setText((isRead ? text::readStepKind() : text::openPageStepKind()) + text::settingsTitleSuffix());
    m_title->setFont(textStyleFont(TextStyle::headline));
    column->addWidget(m_title);
    if (isRead) {
        m_form = new StepsReadConfiguration(
            *m_step->content().readSettings(), models, std::move(manageModels), environment, m_column);
    } else {
        m_form = new StepsOpenPageConfiguration(*m_step->content().openPageSettings(), environment, m_column);
    }
    column->addWidget(m_form);
    column->addStretch(1);
    // The column was made without a parent; from here the scroll area owns it and deletes it.
    m_scroll->setWidget(m_column);
    // Needs the form, so it cannot come earlier.
    setEditingLocked(isEditingLocked);

    m_column->installEventFilter(this);
    // The popover may be shown before or after a submission finds an issue, so both signals try to
    // focus it.
    connect(&m_presentation, &StepsConfigurationPresentation::isShownChanged, this, [this] { focusFirstIssue(); });
    if (m_validation && m_validation->session) {
        connect(m_validation->session.get(), &StepsSession::submissionChanged, this, [this] { focusFirstIssue(); });
    }
    // Measured before focusing, because scrolling to a field uses the viewport's height.
    applyMeasuredHeight();
    focusFirstIssue();
}

// The column is deleted later, with the child widgets in QWidget's destructor; without the filter,
// its events no longer reach a popover that is partly gone.
StepsConfigurationPopover::~StepsConfigurationPopover()
{
    m_column->removeEventFilter(this);
}

// Only the form is disabled, so a locked popover can still be scrolled and read.
void StepsConfigurationPopover::setEditingLocked(bool locked)
{
    m_form->setEnabled(!locked);
}

QSize StepsConfigurationPopover::sizeHint() const
{
    return {stepsConfigurationPopover::width, m_contentHeight};
}

bool StepsConfigurationPopover::eventFilter(QObject* watched, QEvent* event)
{
    // Any change of the content's layout (a message or hint appearing, a wrapped line) is measured once the
    // layout has settled.
    if (watched == m_column && event->type() == QEvent::LayoutRequest && !m_measurePending) {
        // Several layout requests in a row lead to one measurement. The flag is cleared before
        // measuring, so a request that the measurement itself causes queues another. With this as
        // the context, a queued call is dropped if the popover is destroyed first.
        m_measurePending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_measurePending = false;
                applyMeasuredHeight();
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void StepsConfigurationPopover::applyMeasuredHeight()
{
    QLayout* layout = m_column->layout();
    // Applies pending layout changes now, so the height read below is that of the current content.
    layout->activate();
    const int width = stepsConfigurationPopover::width;
    const int measured =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    const int height = configurationPopoverHeight(measured);
    // Content that fits never shows the scroll bar. Were it left to the scroll area, a bar shown while the popover
    // was still short of a newly grown content would stay: the content, narrowed by the bar, wraps to more lines
    // than the height measured for the full width holds.
    m_scroll->setVerticalScrollBarPolicy(measured > stepsConfigurationPopover::maximumHeight ? Qt::ScrollBarAsNeeded
                                                                                             : Qt::ScrollBarAlwaysOff);
    if (height != m_contentHeight) {
        m_contentHeight = height;
        m_scroll->setFixedSize(width, height);
        updateGeometry();
    }
    // Called even when the height is unchanged, so the owner also learns the size when the first
    // measurement equals the initial height.
    if (m_resize) {
        m_resize(QSize(width, height));
    }
}

// Does nothing until the popover is shown; the presentation's signal then calls it again. With no
// field to focus, the focus stays where it is.
void StepsConfigurationPopover::focusFirstIssue()
{
    if (!m_presentation.isShown()) {
        return;
    }
    const std::optional<StepsField> field = initialFocusField(m_validation, m_step->id());
    if (!field) {
        return;
    }
    m_focus->setFocusedField(field);
    // The margin of half the viewport, such as 200 for a height of 400, brings the control towards
    // the middle instead of just inside the edge, leaving its message in view. A field without a
    // registered control is focused in the registry but not scrolled to.
    if (QWidget* control = m_focus->control(*field)) {
        m_scroll->ensureWidgetVisible(control, 0, m_scroll->viewport()->height() / 2);
    }
}

} // namespace tavlen::ui
