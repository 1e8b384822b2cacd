/*
 * Builds one provider's API key section and ties it to its ProviderKeySettings. Typing, Save,
 * Remove and Retry go to the settings object, whose change signals all lead to refresh(). That
 * method has providerKeyFieldsState() decide what is shown and enabled, then copies the result
 * into the widgets, so no widget keeps a state of its own. The typed key is the settings object's
 * draft, and the field mirrors it in both directions.
 */
#include "ProviderKeyFields.h"

#include "Icons.h"
#include "KitLinkButton.h"
#include "ProgressSpinner.h"
#include "ProviderKeyFieldsState.h"
#include "ProviderKeySettings.h"
#include "QtText.h"
#include "SettingsLabels.h"
#include "SettingsText.h"
#include "TavlenButton.h"

#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tavlen::ui {

namespace {

constexpr TavlenButtonStyle primary{TavlenButtonStyle::Variant::primary, TavlenButtonStyle::Size::regular};
constexpr TavlenButtonStyle standard{TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::regular};

} // namespace

// The widgets are created without a parent; adding them to the layouts below gives them one, and
// with it their owner. The settings are held by reference and must outlive the section.
ProviderKeyFields::ProviderKeyFields(ProviderKeySettings& settings, QWidget* parent)
    : QGroupBox(QString::fromUtf8(ModelSelection::label(settings.provider())), parent)
    , m_settings(settings)
    , m_status(new QWidget)
    , m_statusText(new QLabel)
    , m_field(new QLineEdit)
    , m_save(new TavlenButton(settings_text::saveKey, primary))
    , m_remove(new TavlenButton(settings_text::removeKey, standard))
    , m_spinner(new ProgressSpinner(ProgressSpinner::Size::small))
    , m_activity(
          makeSettingsLabel(QStringLiteral("api-key-activity"), SettingsLabelKind::secondary, TextStyle::callout))
    , m_error(makeSettingsLabel(QStringLiteral("api-key-error"), SettingsLabelKind::error, TextStyle::callout))
    , m_retry(new TavlenButton(settings_text::retry, standard))
{
    // The title is the provider's label passed to the base class; it is reused in the accessible
    // name, the storage note and the link text.
    const QString name = title();
    setObjectName(QStringLiteral("api-key-") + QString::fromUtf8(ModelSelection::storedText(settings.provider())));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    // The icon and the text share one container, so that refresh() can hide the whole row with a
    // single call.
    auto* status = new QHBoxLayout(m_status);
    status->setContentsMargins(0, 0, 0, 0);
    auto* key = new QLabel;
    // The size is in logical pixels: with a device pixel ratio of 2, the 14 by 14 icon is asked
    // for at 28 by 28 pixels and stays sharp.
    key->setPixmap(kitIcon(settings_text::apiKeysSymbol).pixmap(QSize(14, 14), devicePixelRatioF()));
    status->addWidget(key);
    m_statusText->setObjectName(QStringLiteral("api-key-status"));
    status->addWidget(m_statusText, 1);
    layout->addWidget(m_status);

    auto* form = new QFormLayout;
    m_field->setObjectName(QStringLiteral("api-key-field"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setAccessibleName(name + QStringLiteral(" API key"));
    form->addRow(settings_text::apiKey, m_field);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    m_save->setObjectName(QStringLiteral("api-key-save"));
    m_remove->setObjectName(QStringLiteral("api-key-remove"));
    m_remove->setRole(ButtonRole::destructive);
    buttons->addWidget(m_save);
    buttons->addWidget(m_remove);
    buttons->addWidget(m_spinner);
    buttons->addWidget(m_activity);
    // Takes up the free width, so the buttons stay at the left and do not spread when the spinner
    // and activity text are hidden.
    buttons->addStretch(1);
    layout->addLayout(buttons);

    layout->addWidget(m_error);
    m_retry->setObjectName(QStringLiteral("api-key-retry"));
    layout->addWidget(m_retry, 0, Qt::AlignLeft);
    layout->addWidget(
        makeSettingsLabel({}, SettingsLabelKind::secondary, TextStyle::callout, settings_text::keyStorageNote(name)));
    // A provider without a key page gets no link at all, rather than a disabled one.
    if (const std::optional<QUrl> page = providerKeyPage(settings.provider())) {
        auto* link = new KitLinkButton(settings_text::createKey(name));
        link->setObjectName(QStringLiteral("api-key-link"));
        link->setToolTip(page->toString());
        // The URL is captured by value: page ends with this block, while the connection lives on
        // with the section.
        connect(link, &KitLinkButton::clicked, this, [page = *page] { QDesktopServices::openUrl(page); });
        layout->addWidget(link, 0, Qt::AlignLeft);
    }

    // textEdited, unlike textChanged, is not emitted by setText, so the draft that refresh()
    // writes into the field does not come back here as if it had been typed.
    connect(
        m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_settings.setDraft(fromQString(text)); });
    connect(m_field, &QLineEdit::returnPressed, this, &ProviderKeyFields::save);
    connect(m_save, &TavlenButton::clicked, this, &ProviderKeyFields::save);
    connect(m_remove, &TavlenButton::clicked, this, [this] { m_settings.remove(); });
    connect(m_retry, &TavlenButton::clicked, this, [this] { m_settings.refresh(); });
    // One slot serves all four signals, since the state depends on all four values together. The
    // list deduces a single element type, so a signal added here must have the same signature as
    // the others.
    for (const auto signal : {&ProviderKeySettings::draftChanged,
                              &ProviderKeySettings::hasSavedKeyChanged,
                              &ProviderKeySettings::activityChanged,
                              &ProviderKeySettings::errorChanged}) {
        connect(&m_settings, signal, this, &ProviderKeyFields::refresh);
    }
    // Reaches direct children only. The status icon and text lie one level deeper and get the
    // regular weight from their container.
    useHeadlineTitle(this);
    refresh();
}

void ProviderKeyFields::refresh()
{
    const ProviderKeyFieldsState state =
        providerKeyFieldsState(m_settings.hasSavedKey(), m_settings.activity(), m_settings.error(), m_settings.draft());
    m_status->setVisible(state.statusLabel.has_value());
    m_statusText->setText(state.statusLabel.value_or(QString()));
    const QString draft = toQString(m_settings.draft());
    // Each typed character comes back here through the draft. Setting the same text again would
    // move the cursor to the end, so a correction in the middle of a key would jump after one
    // character. The field is written only when the draft differs, for instance when the settings
    // object has changed it.
    if (m_field->text() != draft) {
        m_field->setText(draft);
    }
    m_field->setEnabled(state.fieldEnabled);
    m_save->setText(state.saveTitle);
    m_save->setEnabled(state.saveEnabled);
    m_remove->setVisible(state.showsRemove);
    m_remove->setEnabled(state.removeEnabled);
    // The spinner and its text depend on the same value and so appear and vanish together.
    m_spinner->setVisible(state.activityText.has_value());
    showOptionalText(m_activity, state.activityText);
    showOptionalText(m_error, state.errorText);
    m_retry->setVisible(state.showsRetry);
}

void ProviderKeyFields::save()
{
    m_settings.save();
    // A key refused at once stays in the field, focused, to be corrected in place.
    if (m_settings.error()) {
        // Only an error present as soon as save() returns moves the focus. One that arrives later
        // is shown by refresh() and leaves the focus where the user has put it.
        m_field->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace tavlen::ui
