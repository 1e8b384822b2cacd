/*
 * Shows the keep-awake setting as one checkbox with a note and an error line. The settings object
 * holds the truth: a click is passed to it, and refresh() then reads the setting and its error
 * back into the widgets, as it also does on either change signal.
 */
#include "KeepAwakeSettingsSection.h"

#include "KeepAwakeSettings.h"
#include "QtText.h"
#include "SettingsLabels.h"
#include "SettingsText.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tavlen::ui {

KeepAwakeSettingsSection::KeepAwakeSettingsSection(KeepAwakeSettings& settings, QWidget* parent)
    : QGroupBox(settings_text::sleepHeader, parent)
    , m_settings(settings)
    , m_toggle(new QCheckBox(settings_text::keepAwake))
    , m_error(makeSettingsLabel(QStringLiteral("keep-awake-error"), SettingsLabelKind::error))
{
    setObjectName(QStringLiteral("settings-sleep"));
    m_toggle->setObjectName(QStringLiteral("keep-awake-toggle"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_toggle);
    layout->addWidget(
        makeSettingsLabel({}, SettingsLabelKind::secondary, TextStyle::callout, settings_text::keepAwakeNote));
    layout->addWidget(m_error);
    // clicked comes from a click, not from setChecked, so refresh() cannot loop back into
    // setEnabled. The box has already flipped by then; the refresh turns it back if the setting
    // stayed as it was.
    connect(m_toggle, &QCheckBox::clicked, this, [this](bool on) {
        m_settings.setEnabled(on);
        refresh();
    });
    connect(&m_settings, &KeepAwakeSettings::isEnabledChanged, this, &KeepAwakeSettingsSection::refresh);
    connect(&m_settings, &KeepAwakeSettings::errorChanged, this, &KeepAwakeSettingsSection::refresh);
    // Comes after the layout is filled, because it sets the weight on the children the box has at
    // that moment.
    useHeadlineTitle(this);
    refresh();
}

void KeepAwakeSettingsSection::refresh()
{
    m_toggle->setChecked(m_settings.isEnabled());
    const auto& error = m_settings.error();
    showOptionalText(m_error, error ? std::optional(toQString(*error)) : std::nullopt);
}

} // namespace tavlen::ui
