/*
 * Builds the Read step's form and keeps its model picker in agreement with the stored model id and
 * the list of configured models. A choice by the user is written to the settings as an id;
 * refreshModels goes the other way and rebuilds the entries when the id or the registry changes.
 * The timeout field is bound to the settings on its own and takes no part in that.
 */
#include "StepsReadConfiguration.h"

#include "KitLinkButton.h"
#include "ModelSettings.h"
#include "StepsConfigurationForm.h"
#include "StepsConfigurationRules.h"
#include "StepsEditorText.h"
#include "StepsFieldWrapper.h"
#include "StepsReadSettings.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tavlen::ui {
namespace {

constexpr int pickerWidth = 340;
constexpr int timeoutWidth = 90;

} // namespace

// models may be null: the picker then offers only the entry for no model and follows no registry.
StepsReadConfiguration::StepsReadConfiguration(StepsReadSettings& settings,
                                               ModelSettings* models,
                                               std::function<void()> manageModels,
                                               const StepsFieldEnvironment& environment,
                                               QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_models(models)
    , m_model(new QComboBox)
    , m_timeout(makeBoundLineEdit(settings,
                                  &StepsReadSettings::timeoutText,
                                  &StepsReadSettings::setTimeoutText,
                                  &StepsReadSettings::timeoutTextChanged,
                                  text::secondsPlaceholder(),
                                  text::readTimeoutAccessibleName(),
                                  timeoutWidth))
    , m_manage(new KitLinkButton(text::manageModels(), this))
{
    setObjectName(QStringLiteral("stepsReadConfiguration"));
    m_model->setObjectName(QStringLiteral("readModel"));
    m_model->setAccessibleName(text::readModelAccessibleName());
    m_model->setFixedWidth(pickerWidth);
    // With this policy the size hint does not measure the entries, so a long model name does not
    // ask for more width.
    m_model->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_timeout->setObjectName(QStringLiteral("readTimeout"));
    m_manage->setObjectName(QStringLiteral("manageModels"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const auto labels = std::make_shared<StepsFormLabel::Column>();
    column->addLayout(makeFormRow(labels,
                                  text::aiModelLabel(),
                                  new StepsFieldWrapper(m_model, StepsField::Kind::model(), environment, this),
                                  {},
                                  {},
                                  this));
    column->addLayout(makeFormRow(labels,
                                  text::timeoutLabel(),
                                  new StepsFieldWrapper(m_timeout, StepsField::Kind::timeout(), environment, this),
                                  {makeFormLabel(text::secondsUnit(), true, this)},
                                  {},
                                  this));
    column->addWidget(m_manage, 0, Qt::AlignLeft);

    // activated fires only for a choice by the user, not for clear or setCurrentIndex, so
    // rebuilding the list in refreshModels cannot overwrite the stored id. The first entry has no
    // data, which gives an invalid QVariant and stores no model.
    connect(m_model, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_model->itemData(index);
        m_settings.setModelID(id.isValid() ? Uuid::parse(fromQString(id.toString())) : std::nullopt);
    });
    connect(&settings, &StepsReadSettings::modelIDChanged, this, &StepsReadConfiguration::refreshModels);
    if (m_models) {
        connect(m_models, &ModelSettings::registryChanged, this, &StepsReadConfiguration::refreshModels);
    }
    // The lambda takes the action over by move; with an empty function a click does nothing.
    connect(m_manage, &KitLinkButton::clicked, this, [manageModels = std::move(manageModels)] {
        if (manageModels) {
            manageModels();
        }
    });
    refreshModels();
}

// Rebuilds the list from scratch, with the entry for no model at index 0 and the configured models
// after it. current stays 0 unless a model's id equals the stored one; an empty optional equals no
// id.
void StepsReadConfiguration::refreshModels()
{
    const ModelRegistry* registry = m_models ? &m_models->registry() : nullptr;
    const std::optional<Uuid>& selected = m_settings.modelID();
    m_model->clear();
    m_model->addItem(text::selectModelEntry());
    int current = 0;
    if (registry) {
        for (const ConfiguredModel& model : registry->models) {
            m_model->addItem(toQString(model.selection.displayName()), toQString(model.id.uppercaseString()));
            if (selected == model.id) {
                // The entry just added is the last one: with two models and the second one stored,
                // the count is 3 and current becomes 2.
                current = m_model->count() - 1;
            }
        }
    }
    // A stored id that names no configured model (one removed since) has no entry of its own; the picker says so
    // rather than showing blank.
    m_model->setPlaceholderText(text::modelNoLongerConfigured());
    // Index -1 selects no entry, which is when the combo box shows its placeholder text. A stored
    // id with current still 0 gives -1; no stored id gives 0, the entry for no model.
    m_model->setCurrentIndex(selected && current == 0 ? -1 : current);
    m_model->setToolTip(modelPickerTooltip(registry, selected));
}

} // namespace tavlen::ui
