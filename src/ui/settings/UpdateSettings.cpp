/*
 * Shows the installed version and, where the configuration enables updates, the controls for them.
 * A click goes straight to the updater, and the updater's change signals come back to refresh(),
 * which reads both values again, so the widgets keep no state of their own. With updates disabled,
 * construction ends at a note and no signal is connected.
 */
#include "UpdateSettings.h"

#include "AppUpdater.h"
#include "QtText.h"
#include "SettingsLabels.h"
#include "SettingsText.h"
#include "TavlenButton.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavlen::ui {

UpdateSettings::UpdateSettings(AppUpdater& updater, QWidget* parent)
    : QGroupBox(settings_text::updatesHeader, parent)
    , m_updater(updater)
{
    setObjectName(QStringLiteral("settings-updates"));
    auto* layout = new QVBoxLayout(this);
    auto* version = new QFormLayout;
    auto* versionText = makeSettingsLabel(QStringLiteral("installed-version"),
                                          SettingsLabelKind::plain,
                                          std::nullopt,
                                          toQString(updater.configuration().version));
    version->addRow(settings_text::installedVersion, versionText);
    layout->addLayout(version);
    // Returning here leaves m_automatic and m_check null. That holds because refresh() is only
    // reached through the connections and the call further down.
    if (!updater.configuration().enabled) {
        layout->addWidget(makeSettingsLabel(QStringLiteral("updates-unavailable"),
                                            SettingsLabelKind::secondary,
                                            std::nullopt,
                                            settings_text::updatesUnavailable));
        useHeadlineTitle(this);
        return;
    }
    m_automatic = new QCheckBox(settings_text::automaticUpdates);
    m_automatic->setObjectName(QStringLiteral("automatic-updates-toggle"));
    layout->addWidget(m_automatic);
    layout->addWidget(
        makeSettingsLabel({}, SettingsLabelKind::secondary, TextStyle::callout, settings_text::automaticUpdatesNote));
    m_check = new TavlenButton(settings_text::checkForUpdates,
                               {TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::regular});
    m_check->setObjectName(QStringLiteral("check-for-updates"));
    layout->addWidget(m_check, 0, Qt::AlignLeft);
    // clicked comes from the user alone, unlike toggled, which setChecked() in refresh() would
    // also emit, sending the value back to the updater. The refresh() afterwards makes the box
    // show what the updater now reports, even if that differs from the click.
    connect(m_automatic, &QCheckBox::clicked, this, [this](bool on) {
        m_updater.setAutomaticallyChecksForUpdates(on);
        refresh();
    });
    connect(m_check, &TavlenButton::clicked, this, [this] { m_updater.checkForUpdates(); });
    connect(&m_updater, &AppUpdater::canCheckForUpdatesChanged, this, &UpdateSettings::refresh);
    connect(&m_updater, &AppUpdater::automaticallyChecksForUpdatesChanged, this, &UpdateSettings::refresh);
    useHeadlineTitle(this);
    refresh();
}

// Needs both controls to exist, as it uses them without a null check.
void UpdateSettings::refresh()
{
    m_automatic->setChecked(m_updater.automaticallyChecksForUpdates());
    m_check->setEnabled(m_updater.canCheckForUpdates());
}

} // namespace tavlen::ui
