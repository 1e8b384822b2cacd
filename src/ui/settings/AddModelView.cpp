#include "AddModelView.h"

#include "AIModelPaneState.h"
#include "AvailableAreaFollowing.h"
#include "KitDivider.h"
#include "ModelSettings.h"
#include "ProgressSpinner.h"
#include "QtText.h"
#include "SettingsLabels.h"
#include "SettingsText.h"
#include "StartDetached.h"
#include "TavlenButton.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <optional>

namespace tavlen::ui {

namespace {

constexpr TavlenButtonStyle standard{TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::regular};
constexpr TavlenButtonStyle primary{TavlenButtonStyle::Variant::primary, TavlenButtonStyle::Size::regular};
// What is scrolled into sight keeps this much of the form around it, where the form shows that much.
constexpr int sightMargin = 6;

QFrame* divider()
{
    return new KitDivider;
}

} // namespace

AddModelView::AddModelView(ModelSettings& settings, QWidget* parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_scroll(new QScrollArea)
    , m_form(new QWidget)
    , m_provider(new QComboBox)
    , m_modelsSection(new QGroupBox)
    , m_hostRow(new QWidget)
    , m_host(new QLineEdit)
    , m_connecting(new ProgressSpinner(ProgressSpinner::Size::small))
    , m_missingKey(makeSettingsLabel(QStringLiteral("add-model-missing-key"), SettingsLabelKind::secondary))
    , m_status(makeSettingsLabel(QStringLiteral("add-model-status"), SettingsLabelKind::secondary))
    , m_connect(new TavlenButton(settings_text::refreshModels, standard))
    , m_discoveryError(makeSettingsLabel(QStringLiteral("add-model-discovery-error"), SettingsLabelKind::error))
    , m_modelRow(new QWidget)
    , m_model(new QComboBox)
    , m_settingsError(makeSettingsLabel(QStringLiteral("add-model-error"), SettingsLabelKind::error))
    , m_saving(new ProgressSpinner(ProgressSpinner::Size::small))
    , m_cancel(new TavlenButton(settings_text::cancel, standard))
    , m_add(new TavlenButton(settings_text::addModel, primary))
{
    setObjectName(QStringLiteral("add-model"));
    setWindowTitle(settings_text::addModelTitle);
    setWindowModality(Qt::WindowModal);
    keepOnScreen(*this);
    applyWindowSize();
    // Measured again within the free area of the screen it shows on, each time it shows and whenever that area
    // changes.
    followAvailableArea(*this, [this] { applyWindowSize(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = new QLabel(settings_text::addModelTitle);
    QFont titleFont = textStyleFont(TextStyle::title2);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(title);
    layout->addWidget(divider());

    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(20, 12, 20, 12);
    auto* providerSection = new QGroupBox;
    auto* providerForm = new QFormLayout(providerSection);
    m_provider->setObjectName(QStringLiteral("add-model-provider"));
    for (const ModelSelection::Provider provider : ModelSelection::allProviders()) {
        m_provider->addItem(QString::fromUtf8(ModelSelection::label(provider)), static_cast<int>(provider));
    }
    providerForm->addRow(settings_text::provider, m_provider);
    form->addWidget(providerSection);

    m_modelsSection->setObjectName(QStringLiteral("add-model-models"));
    auto* models = new QVBoxLayout(m_modelsSection);
    auto* hostForm = new QFormLayout(m_hostRow);
    hostForm->setContentsMargins(0, 0, 0, 0);
    m_host->setObjectName(QStringLiteral("add-model-host"));
    hostForm->addRow(settings_text::serverHost, m_host);
    models->addWidget(m_hostRow);
    auto* status = new QHBoxLayout;
    status->addWidget(m_connecting);
    status->addWidget(m_missingKey, 1);
    status->addWidget(m_status);
    // Takes the room only while the note, which stretches, is hidden: shown, the note wraps in the row's whole width.
    status->addStretch(0);
    m_connect->setObjectName(QStringLiteral("add-model-connect"));
    status->addWidget(m_connect);
    models->addLayout(status);
    models->addWidget(m_discoveryError);
    auto* modelForm = new QFormLayout(m_modelRow);
    modelForm->setContentsMargins(0, 0, 0, 0);
    m_model->setObjectName(QStringLiteral("add-model-model"));
    modelForm->addRow(settings_text::model, m_model);
    models->addWidget(m_modelRow);
    form->addWidget(m_modelsSection);
    useHeadlineTitle(m_modelsSection);
    form->addWidget(m_settingsError);
    form->addStretch(1);
    m_scroll->setObjectName(QStringLiteral("add-model-form"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // The fields inside take the focus in the sheet's order, the scroll area none of it.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidget(m_form);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(divider());

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    footer->addWidget(m_saving);
    footer->addStretch(1);
    m_cancel->setObjectName(QStringLiteral("add-model-cancel"));
    m_cancel->setRole(ButtonRole::cancel);
    m_add->setObjectName(QStringLiteral("add-model-add"));
    footer->addWidget(m_cancel);
    footer->addWidget(m_add);
    layout->addLayout(footer);

    ModelDiscovery& discovery = m_settings.discovery();
    connect(m_provider, &QComboBox::activated, this, [this, &discovery](int index) {
        discovery.setProvider(static_cast<ModelSelection::Provider>(m_provider->itemData(index).toInt()));
    });
    connect(m_host, &QLineEdit::textEdited, this, [&discovery](const QString& text) {
        discovery.setHost(fromQString(text));
    });
    connect(m_host, &QLineEdit::returnPressed, this, [&discovery] { discovery.refresh(); });
    connect(m_connect, &TavlenButton::clicked, this, [&discovery] { discovery.refresh(); });
    connect(m_model, &QComboBox::activated, this, [this, &discovery](int index) {
        const QVariant identifier = m_model->itemData(index);
        discovery.setSelectedModelIdentifier(identifier.isValid() ? std::optional(fromQString(identifier.toString()))
                                                                  : std::nullopt);
    });
    connect(m_cancel, &TavlenButton::clicked, this, &AddModelView::reject);
    connect(m_add, &TavlenButton::clicked, this, &AddModelView::add);
    for (const auto signal : {&ModelDiscovery::providerChanged,
                              &ModelDiscovery::hostChanged,
                              &ModelDiscovery::selectedModelIdentifierChanged,
                              &ModelDiscovery::isConnectingChanged,
                              &ModelDiscovery::connectedChanged,
                              &ModelDiscovery::needsAPIKeyChanged,
                              &ModelDiscovery::errorChanged}) {
        connect(&discovery, signal, this, &AddModelView::refresh);
    }
    connect(&discovery, &ModelDiscovery::modelsChanged, this, [this] {
        rebuildModels();
        refresh();
    });
    // A field the focus moves to is scrolled into sight, also when it comes from the footer.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && m_form->isAncestorOf(now)) {
            bringIntoSight({now});
        }
    });
    connect(&m_settings, &ModelSettings::isSavingChanged, this, &AddModelView::refresh);
    connect(&m_settings, &ModelSettings::errorChanged, this, &AddModelView::refresh);
    rebuildModels();
    refresh();
}

void AddModelView::applyWindowSize()
{
    const QSize size = preferredSize.boundedTo(availableWindowSize(*this));
    // A scroll bar only where the form has less room than its size, so that none flashes up while the sheet shows.
    m_scroll->setVerticalScrollBarPolicy(size.height() < preferredSize.height() ? Qt::ScrollBarAsNeeded
                                                                                : Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(size.width() < preferredSize.width() ? Qt::ScrollBarAsNeeded
                                                                                : Qt::ScrollBarAlwaysOff);
    setFixedWindowSize(*this, size);
}

void AddModelView::reject()
{
    // A model being saved is not abandoned half way: the sheet stays until the save has ended.
    if (m_settings.isSaving()) {
        return;
    }
    QDialog::reject();
}

void AddModelView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_settings.discovery().appear();
    refresh();
}

void AddModelView::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    m_settings.discovery().disappear();
}

void AddModelView::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!isReturn) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Return is the sheet's default action, except in the host field, where it connects.
    event->accept();
    if (focusWidget() != m_host && m_add->isEnabled()) {
        add();
    }
}

void AddModelView::refresh()
{
    // What each message said before, nothing where it was hidden: one that shows another text after is news.
    const std::array<QLabel*, 4> messages{m_discoveryError, m_settingsError, m_status, m_missingKey};
    std::array<QString, 4> said;
    std::transform(messages.begin(), messages.end(), said.begin(), [this](const QLabel* message) {
        return message->isVisibleTo(this) ? message->text() : QString();
    });
    const ModelDiscovery& discovery = m_settings.discovery();
    const AddModelSheetState state = addModelSheetState(AddModelFacts::from(discovery, m_settings.isSaving()));
    // Connecting disables the button the keyboard pressed, and Qt would hand its focus on to Cancel, where the next
    // Space dismisses the sheet. The sheet holds the focus itself meanwhile and passes it on once connecting ends.
    if (!state.connectEnabled && focusWidget() == m_connect) {
        setFocus(Qt::OtherFocusReason);
        m_focusAfterConnecting = true;
    }
    m_provider->setCurrentIndex(m_provider->findData(static_cast<int>(discovery.provider())));
    m_modelsSection->setTitle(state.sectionHeader);
    m_hostRow->setVisible(state.showsHost);
    if (m_host->text() != toQString(discovery.host())) {
        m_host->setText(toQString(discovery.host()));
    }
    m_connecting->setVisible(state.showsSpinner);
    showOptionalText(m_missingKey, state.missingKeyNote);
    m_status->setVisible(!state.missingKeyNote);
    m_status->setText(state.statusText);
    m_connect->setVisible(!state.missingKeyNote);
    m_connect->setText(state.connectTitle);
    m_connect->setEnabled(state.connectEnabled);
    showOptionalText(m_discoveryError, state.discoveryError);
    m_modelRow->setVisible(state.showsModelPicker);
    const auto& selected = discovery.selectedModelIdentifier();
    m_model->setCurrentIndex(selected ? std::max(0, m_model->findData(toQString(*selected))) : 0);
    const auto& error = m_settings.error();
    showOptionalText(m_settingsError, error ? std::optional(toQString(*error)) : std::nullopt);
    m_form->setEnabled(state.formEnabled);
    m_saving->setVisible(m_settings.isSaving());
    m_cancel->setEnabled(state.cancelEnabled);
    m_add->setEnabled(state.addEnabled);
    if (m_focusAfterConnecting && !discovery.isConnecting()) {
        m_focusAfterConnecting = false;
        if (focusWidget() == this) {
            // On to the listing to pick a model from; to the button again to retry when none came.
            QWidget* next = m_provider;
            if (state.showsModelPicker) {
                next = m_model;
            } else if (m_connect->isVisibleTo(this) && state.connectEnabled) {
                next = m_connect;
            }
            next->setFocus(Qt::OtherFocusReason);
        }
    }
    // The news in sight: the errors first, then the field with the focus, then the notes, as many as the form shows.
    std::vector<QWidget*> news;
    for (std::size_t index = 0; index < messages.size(); ++index) {
        if (messages[index]->isVisibleTo(this) && messages[index]->text() != said[index]) {
            news.push_back(messages[index]);
        }
    }
    if (!news.empty()) {
        if (QWidget* focused = focusWidget(); focused != nullptr && m_form->isAncestorOf(focused)) {
            news.insert(std::find_if(news.begin(),
                                     news.end(),
                                     [this](const QWidget* message) {
                                         return message != m_discoveryError && message != m_settingsError;
                                     }),
                        focused);
        }
        bringIntoSight(news);
    }
}

void AddModelView::bringIntoSight(const std::vector<QWidget*>& widgets)
{
    if (!isVisible()) {
        return;
    }
    layOutFormNow();
    const int visible = m_scroll->viewport()->height();
    std::optional<QRect> shown; // in the form
    for (QWidget* widget : widgets) {
        if (!widget->isVisibleTo(m_form)) {
            continue;
        }
        const QRect place(widget->mapTo(m_form, QPoint(0, 0)), widget->size());
        const QRect together = shown ? shown->united(place) : place;
        if (shown && together.height() > visible) {
            break;
        }
        shown = together;
    }
    if (!shown) {
        return;
    }
    // A little of what lies around it where there is room for that too; the top of one taller than the form shows.
    if (shown->height() + 2 * sightMargin <= visible) {
        shown->adjust(0, -sightMargin, 0, sightMargin);
    }
    QScrollBar* bar = m_scroll->verticalScrollBar();
    if (shown->top() < bar->value() || shown->height() > visible) {
        bar->setValue(shown->top());
    } else if (shown->bottom() >= bar->value() + visible) {
        bar->setValue(shown->bottom() + 1 - visible);
    }
}

void AddModelView::layOutFormNow()
{
    // What appears in the form is laid out on posted requests: its box first, which then asks the box around it, and
    // so on up to the scroll area, which sizes the form. They are delivered now, innermost first, so that a widget is
    // measured where it will be drawn, not where it was.
    QList<QWidget*> boxes = m_form->findChildren<QWidget*>();
    boxes.prepend(m_form);
    std::for_each(boxes.rbegin(), boxes.rend(), [](QWidget* box) {
        if (box->layout() != nullptr) {
            QCoreApplication::sendPostedEvents(box, QEvent::LayoutRequest);
        }
    });
    QCoreApplication::sendPostedEvents(m_scroll->viewport(), QEvent::LayoutRequest);
}

void AddModelView::rebuildModels()
{
    m_model->clear();
    m_model->addItem(settings_text::selectModel);
    for (const ModelSelection& model : m_settings.discovery().models()) {
        const QString identifier = toQString(model.modelIdentifier);
        m_model->addItem(identifier, identifier);
    }
}

void AddModelView::add()
{
    startDetached([settings = &m_settings, self = QPointer(this)]() -> QCoro::Task<void> {
        const bool added = co_await settings->add();
        if (added && self) {
            self->accept();
        }
    });
}

} // namespace tavlen::ui
