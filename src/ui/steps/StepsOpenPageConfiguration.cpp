/*
 * Builds the form for an Open page step's screenshot delay and viewport. The delay's text field,
 * its stepper and the viewport fields all work on the same settings object, so they meet there and
 * not through direct calls. The delay's hint is derived: refreshHint recomputes it when the delay
 * text changes or when the session starts or stops showing validation messages.
 */
#include "StepsOpenPageConfiguration.h"

#include "KitColors.h"
#include "KitTextColor.h"
#include "StepsConfigurationForm.h"
#include "StepsConfigurationRules.h"
#include "StepsDelayStepper.h"
#include "StepsEditorText.h"
#include "StepsFieldWrapper.h"
#include "StepsOpenPageSettings.h"
#include "StepsViewportFields.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavlen::ui {
namespace {

constexpr int delayFieldWidth = 58;

} // namespace

// m_environment is a copy, since refreshHint reads it long after the caller's reference may be
// gone; m_settings stays a reference.
StepsOpenPageConfiguration::StepsOpenPageConfiguration(StepsOpenPageSettings& settings,
                                                       const StepsFieldEnvironment& environment,
                                                       QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_environment(environment)
    , m_delay(makeBoundLineEdit(settings,
                                &StepsOpenPageSettings::screenshotDelayText,
                                &StepsOpenPageSettings::setScreenshotDelayText,
                                &StepsOpenPageSettings::screenshotDelayTextChanged,
                                text::secondsPlaceholder(),
                                text::screenshotDelayAccessibleName(),
                                delayFieldWidth))
    , m_stepper(new StepsDelayStepper(settings, this))
    , m_hint(makeFormHint(QString(), false, this))
{
    setObjectName(QStringLiteral("stepsOpenPageConfiguration"));
    m_delay->setObjectName(QStringLiteral("screenshotDelay"));
    m_hint->setObjectName(QStringLiteral("screenshotDelayHint"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The delay's field and the viewport's start at the same x.
    const auto labels = std::make_shared<StepsFormLabel::Column>();
    column->addLayout(makeFormRow(labels,
                                  text::screenshotDelayLabel(),
                                  new StepsFieldWrapper(m_delay, StepsField::Kind::delay(), environment, this),
                                  {m_stepper, makeFormLabel(text::secondsUnit(), true, this)},
                                  {m_hint},
                                  this));
    // Created here and not in the initializer list because it needs the label column that the
    // delay's row already uses.
    m_viewport = new StepsViewportFields(settings, environment, labels, this);
    column->addWidget(m_viewport);

    connect(
        &settings, &StepsOpenPageSettings::screenshotDelayTextChanged, this, &StepsOpenPageConfiguration::refreshHint);
    // Validation and its session are both optional. Without them the delay text alone drives the
    // hint.
    if (environment.validation && environment.validation->session) {
        connect(environment.validation->session.get(),
                &StepsSession::showsValidationChanged,
                this,
                &StepsOpenPageConfiguration::refreshHint);
    }
    refreshHint();
}

// delayHint picks the state from the text and from whether validation messages show. none hides
// the label, explanation gives its own text in the secondary colour, and invalid gives the other
// text in red. Text and colour are set for none as well, where they stay unseen.
void StepsOpenPageConfiguration::refreshHint()
{
    const DelayHint hint = delayHint(m_settings.screenshotDelayText(), isShowingValidation(m_environment));
    m_hint->setVisible(hint != DelayHint::none);
    m_hint->setText(hint == DelayHint::explanation ? text::screenshotDelayExplanation() : text::screenshotDelayHint());
    setTextColor(m_hint, hint == DelayHint::invalid ? kitColorRule(KitColor::red) : TextColorRule(&secondaryColor));
}

} // namespace tavlen::ui
