/*
 * Builds a column of three text rows, a checkbox and two hints, all bound to one settings object
 * that holds the values. The texts are bound through makeBoundLineEdit and the checkbox through a
 * pair of connections made here. Changes to the texts, or to whether the session shows validation,
 * lead to refreshHints(), which works out both hints again from the settings. The widgets
 * therefore keep no separate copy of the validation state.
 */
#include "StepsViewportFields.h"

#include "StepsConfigurationForm.h"
#include "StepsConfigurationRules.h"
#include "StepsEditorText.h"
#include "StepsFieldWrapper.h"
#include "StepsOpenPageSettings.h"
#include "TextStyles.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tavlen::ui {
namespace {

constexpr int fieldWidth = 80;

} // namespace

StepsViewportFields::StepsViewportFields(StepsOpenPageSettings& settings,
                                         const StepsFieldEnvironment& environment,
                                         const std::shared_ptr<StepsFormLabel::Column>& labels,
                                         QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_environment(environment)
    , m_width(makeBoundLineEdit(settings,
                                &StepsOpenPageSettings::viewportWidthText,
                                &StepsOpenPageSettings::setViewportWidthText,
                                &StepsOpenPageSettings::viewportWidthTextChanged,
                                text::viewportWidthLabel(),
                                text::viewportWidthAccessibleName(),
                                fieldWidth))
    , m_height(makeBoundLineEdit(settings,
                                 &StepsOpenPageSettings::viewportHeightText,
                                 &StepsOpenPageSettings::setViewportHeightText,
                                 &StepsOpenPageSettings::viewportHeightTextChanged,
                                 text::viewportHeightLabel(),
                                 text::viewportHeightAccessibleName(),
                                 fieldWidth))
    , m_scale(makeBoundLineEdit(settings,
                                &StepsOpenPageSettings::deviceScaleFactorText,
                                &StepsOpenPageSettings::setDeviceScaleFactorText,
                                &StepsOpenPageSettings::deviceScaleFactorTextChanged,
                                text::scalePlaceholder(),
                                text::deviceScaleFactorLabel(),
                                fieldWidth))
    , m_mobile(new QCheckBox(text::mobileToggle(), this))
    , m_dimensionsHint(makeFormHint(text::viewportDimensionsHint(), true, this))
    , m_scaleHint(makeFormHint(text::scaleFactorHint(), true, this))
{
    m_width->setObjectName(QStringLiteral("viewportWidth"));
    m_height->setObjectName(QStringLiteral("viewportHeight"));
    m_scale->setObjectName(QStringLiteral("deviceScaleFactor"));
    m_mobile->setObjectName(QStringLiteral("viewportMobile"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* heading = new QLabel(text::deviceViewportHeading(), this);
    // The style's font is copied and only its weight changed, so the heading keeps the size of the
    // subheadline style.
    QFont headingFont = textStyleFont(TextStyle::subheadline);
    headingFont.setWeight(QFont::Medium);
    heading->setFont(headingFont);
    column->addWidget(heading);

    // Each row pairs an edit with the field kind its wrapper is given, so an edit listed with
    // another row's kind would be treated as that other field. Width and height share the pixel
    // unit; the scale has its own.
    const struct
    {
        QString label;
        QLineEdit* edit;
        StepsField::Kind kind;
        QString unit;
    } rows[]{
        {text::viewportWidthLabel(), m_width, StepsField::Kind::viewportWidth(), text::cssPixelsUnit()},
        {text::viewportHeightLabel(), m_height, StepsField::Kind::viewportHeight(), text::cssPixelsUnit()},
        {text::deviceScaleFactorLabel(), m_scale, StepsField::Kind::deviceScaleFactor(), text::scaleUnit()},
    };

    for (const auto& row : rows) {
        column->addLayout(makeFormRow(labels,
                                      row.label,
                                      new StepsFieldWrapper(row.edit, row.kind, environment, this),
                                      {makeFormLabel(row.unit, true, this)},
                                      {},
                                      this));
    }

    // Set before toggled is connected, so showing the initial value does not write it back to the
    // settings.
    m_mobile->setChecked(settings.mobile());
    m_mobile->setToolTip(text::mobileHelp());
    column->addWidget(m_mobile);
    column->addWidget(m_dimensionsHint);
    column->addWidget(m_scaleHint);
    // The two connections form a loop that ends by itself: a click calls setMobile, mobileChanged
    // then calls setChecked with the value the box already has, and QCheckBox emits toggled only
    // when its state really changes.
    connect(m_mobile, &QCheckBox::toggled, &settings, &StepsOpenPageSettings::setMobile);
    connect(
        &settings, &StepsOpenPageSettings::mobileChanged, this, [this] { m_mobile->setChecked(m_settings.mobile()); });

    // The list compiles because the three signals have the same member pointer type. Mobile is
    // left out, as neither hint is refreshed for it.
    for (auto signal : {&StepsOpenPageSettings::viewportWidthTextChanged,
                        &StepsOpenPageSettings::viewportHeightTextChanged,
                        &StepsOpenPageSettings::deviceScaleFactorTextChanged}) {
        connect(&settings, signal, this, &StepsViewportFields::refreshHints);
    }
    // Both the validation context and its session may be absent; the hints then follow the texts
    // alone.
    if (environment.validation && environment.validation->session) {
        connect(environment.validation->session.get(),
                &StepsSession::showsValidationChanged,
                this,
                &StepsViewportFields::refreshHints);
    }
    // The connections report only later changes, so the hints for the values present at
    // construction are set here, once both labels are in the column.
    refreshHints();
}

void StepsViewportFields::refreshHints()
{
    // The hints give way while validation messages show. With messages hidden and only the scale
    // factor wrong, the scale hint appears alone; once messages show, both hints disappear even
    // though the issue remains.
    const bool ownHints = !isShowingValidation(m_environment);
    m_dimensionsHint->setVisible(ownHints && hasViewportDimensionsIssue(m_settings));
    m_scaleHint->setVisible(ownHints && hasScaleFactorIssue(m_settings));
}

} // namespace tavlen::ui
