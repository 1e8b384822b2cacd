/*
 * Builds the models pane once and then keeps it in step with ModelSettings, which holds the
 * registry and the loading, saving and error state. User actions start detached tasks on the
 * settings and never alter the list themselves; the settings' signals bring the result back. A
 * registry change runs rebuildModels() and then refresh(), while the other signals run refresh()
 * alone, which takes its decisions from aiModelPaneState(). That order matters, because refresh()
 * selects and enables what rebuildModels() has created.
 */
#include "AIModelSettingsView.h"

#include "AIModelPaneState.h"
#include "AddModelView.h"
#include "KitDivider.h"
#include "LoadingIndicator.h"
#include "ModelSettings.h"
#include "QtText.h"
#include "SettingsLabels.h"
#include "SettingsText.h"
#include "StartDetached.h"
#include "TavlenButton.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavlen::ui {

namespace {

constexpr TavlenButtonStyle standard{TavlenButtonStyle::Variant::standard, TavlenButtonStyle::Size::regular};

QString providerLabel(const ModelSelection& selection)
{
    const QString location = toQString(ModelSelection::locationLabel(selection.provider, selection.ollamaHost));
    // Ollama's name is put before its location, as in "Ollama · " and the label for the host;
    // other providers show their location label alone.
    return selection.provider == ModelSelection::Provider::ollama ? QStringLiteral("Ollama \u00b7 ") + location
                                                                  : location;
}

// The change runs as its own task; its outcome shows through the settings' state.
void startChange(ModelSettings& settings, ModelSettings::Change change)
{
    // The task gets a pointer to the settings and its own copy of the change, so it does not
    // depend on this function's parameters, which end when it returns.
    startDetached([settings = &settings, change = std::move(change)] { return settings->applyChange(change); });
}

} // namespace

// The widgets start without a parent and get one as the layouts below take them in. m_rowsLayout
// is constructed on m_rows, so m_rows must stay declared before it in the class: members are
// initialised in declaration order.
AIModelSettingsView::AIModelSettingsView(ModelSettings& settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_defaultSection(new QGroupBox(settings_text::defaultHeader))
    , m_defaultModel(new QComboBox)
    , m_loading(new QWidget)
    , m_rows(new QWidget)
    , m_rowsLayout(new QVBoxLayout(m_rows))
    , m_empty(new QWidget)
    , m_errorSection(new QWidget)
    , m_error(makeSettingsLabel(QStringLiteral("models-error"), SettingsLabelKind::error))
    , m_retry(new TavlenButton(settings_text::retry, standard))
    , m_add(new TavlenButton(settings_text::addModel,
                             {TavlenButtonStyle::Variant::primary, TavlenButtonStyle::Size::regular}))
{
    setObjectName(QStringLiteral("settings-models"));
    auto* form = new QWidget;
    auto* sections = new QVBoxLayout(form);
    sections->setContentsMargins(20, 20, 20, 20);

    m_defaultSection->setObjectName(QStringLiteral("models-default-section"));
    auto* defaults = new QVBoxLayout(m_defaultSection);
    auto* picker = new QFormLayout;
    m_defaultModel->setObjectName(QStringLiteral("models-default"));
    picker->addRow(settings_text::defaultModel, m_defaultModel);
    defaults->addLayout(picker);
    defaults->addWidget(
        makeSettingsLabel({}, SettingsLabelKind::secondary, TextStyle::callout, settings_text::defaultFooter));
    useHeadlineTitle(m_defaultSection);
    sections->addWidget(m_defaultSection);

    auto* configured = new QGroupBox(settings_text::configuredHeader);
    auto* content = new QVBoxLayout(configured);
    m_loading->setObjectName(QStringLiteral("models-loading"));
    auto* loading = new QHBoxLayout(m_loading);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->addWidget(new LoadingIndicator(settings_text::loadingModels));
    loading->addStretch(1);
    content->addWidget(m_loading);
    m_rows->setObjectName(QStringLiteral("models-rows"));
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    content->addWidget(m_rows);
    m_empty->setObjectName(QStringLiteral("models-empty"));
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 8, 0, 8);
    empty->setSpacing(6);
    auto* emptyTitle = new QLabel(settings_text::noModelsTitle);
    emptyTitle->setFont(textStyleFont(TextStyle::headline));
    empty->addWidget(emptyTitle);
    empty->addWidget(
        makeSettingsLabel({}, SettingsLabelKind::secondary, std::nullopt, settings_text::noModelsDescription));
    content->addWidget(m_empty);
    useHeadlineTitle(configured);
    sections->addWidget(configured);

    auto* error = new QVBoxLayout(m_errorSection);
    error->setContentsMargins(0, 0, 0, 0);
    error->addWidget(m_error);
    m_retry->setObjectName(QStringLiteral("models-retry"));
    error->addWidget(m_retry, 0, Qt::AlignLeft);
    sections->addWidget(m_errorSection);
    // Takes up the spare height, so that the sections stay at the top of a tall pane.
    sections->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(form);
    // The outer layout holds the scroll area and, below it, the bar with the add button, which
    // therefore stays in sight however long the list grows.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll, 1);
    layout->addWidget(new KitDivider);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 16, 16, 16);
    bar->addStretch(1);
    m_add->setObjectName(QStringLiteral("models-add"));
    m_add->setSymbolName(QStringLiteral("plus"));
    bar->addWidget(m_add);
    layout->addLayout(bar);

    // QComboBox::activated comes only from a user's choice, not from setCurrentIndex(), so
    // refresh() can set the index without starting another change. Item data that does not parse
    // as an id starts nothing.
    connect(m_defaultModel, &QComboBox::activated, this, [this](int index) {
        if (const auto id = Uuid::parse(fromQString(m_defaultModel->itemData(index).toString()))) {
            startChange(m_settings, m_settings.setDefaultChange(*id));
        }
    });
    connect(m_retry, &TavlenButton::clicked, this, [this] {
        startDetached([settings = &m_settings] { return settings->load(); });
    });
    connect(m_add, &TavlenButton::clicked, this, &AIModelSettingsView::openAddModel);
    // The rows and picker entries must exist before refresh() looks up the default among them and
    // sets the remove buttons.
    connect(&m_settings, &ModelSettings::registryChanged, this, [this] {
        rebuildModels();
        refresh();
    });
    // These signals leave the models as they are, so the existing rows are kept and only their
    // state is updated.
    for (const auto signal :
         {&ModelSettings::isLoadingChanged, &ModelSettings::isSavingChanged, &ModelSettings::errorChanged}) {
        connect(&m_settings, signal, this, &AIModelSettingsView::refresh);
    }
    // The signals report later changes only, so the settings' present state is taken over here.
    rebuildModels();
    refresh();
}

// Sets every state-dependent property anew from the settings on each call, so it may run any
// number of times and does not need to know which signal led to it.
void AIModelSettingsView::refresh()
{
    const ModelRegistry& registry = m_settings.registry();
    const AIModelPaneState state =
        aiModelPaneState(registry, m_settings.isLoading(), m_settings.isSaving(), m_settings.error().has_value());
    m_defaultSection->setVisible(state.showsDefaultSection);
    m_defaultModel->setEnabled(state.defaultPickerEnabled);
    // Index -1 leaves the picker without a choice. It results when no default is set, and also
    // when the default's id is not among the entries, since findData() then returns -1.
    m_defaultModel->setCurrentIndex(
        registry.defaultID ? m_defaultModel->findData(toQString(registry.defaultID->lowercaseString())) : -1);
    m_loading->setVisible(state.content == AIModelPaneState::Content::loading);
    m_rows->setVisible(state.content == AIModelPaneState::Content::rows);
    m_empty->setVisible(state.content == AIModelPaneState::Content::empty);
    m_errorSection->setVisible(state.showsError);
    m_error->setText(toQString(m_settings.error().value_or(std::string())));
    m_retry->setVisible(state.showsRetry);
    m_add->setEnabled(state.addEnabled);
    // The search covers all descendants of m_rows, and the remove buttons are the only
    // TavlenButtons there. Another such button added to a row would be switched along with them.
    for (auto* remove : m_rows->findChildren<TavlenButton*>()) {
        remove->setEnabled(state.removeEnabled);
    }
}

// Replaces all picker entries and rows with new ones from the registry. It leaves the picker's
// selection and the buttons' enabled state unsettled, so a refresh() has to follow.
void AIModelSettingsView::rebuildModels()
{
    const ModelRegistry& registry = m_settings.registry();
    // Once cleared, the picker makes its first new entry current by itself, whether or not that is
    // the default; refresh() corrects this.
    m_defaultModel->clear();
    // takeAt() returns null once the layout is empty, which ends the loop. It hands the layout
    // item over to the caller, hence the delete, while the widget remains a child of m_rows until
    // its deferred deletion.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        // A row's remove button may be the sender of the click that led here.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (const ConfiguredModel& model : registry.models) {
        const QString id = toQString(model.id.lowercaseString());
        const QString identifier = toQString(model.selection.modelIdentifier);
        // The lowercase id stored here is the key for both directions: refresh() finds the default
        // by the same spelling, and the activated handler parses it back into a Uuid.
        m_defaultModel->addItem(toQString(model.selection.displayName()), id);

        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("model-") + id);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* name =
            makeSettingsLabel(QStringLiteral("model-identifier"), SettingsLabelKind::plain, std::nullopt, identifier);
        // Only the weight is changed on a copy of the label's own font, so its family and size are
        // kept.
        QFont medium = name->font();
        medium.setWeight(QFont::Medium);
        name->setFont(medium);
        texts->addWidget(name);
        texts->addWidget(makeSettingsLabel(QStringLiteral("model-provider"),
                                           SettingsLabelKind::secondary,
                                           TextStyle::callout,
                                           providerLabel(model.selection)));
        line->addLayout(texts, 1);
        // An empty defaultID compares unequal to every id, so without a default no row gets the
        // mark.
        if (registry.defaultID == model.id) {
            line->addWidget(makeSettingsLabel(QStringLiteral("model-default"),
                                              SettingsLabelKind::secondary,
                                              TextStyle::callout,
                                              settings_text::defaultMark));
        }
        auto* remove = new TavlenButton(standard);
        remove->setObjectName(QStringLiteral("model-remove"));
        remove->setSymbolName(QStringLiteral("trash"));
        remove->setRole(ButtonRole::destructive);
        remove->setToolTip(settings_text::removePrefix + identifier);
        remove->setAccessibleName(settings_text::removePrefix + identifier);
        // The id is captured by value because model refers to an entry of the registry, which may
        // have changed by the time of the click.
        connect(remove, &TavlenButton::clicked, this, [this, id = model.id] {
            startChange(m_settings, m_settings.removeChange(id));
        });
        line->addWidget(remove);
        m_rowsLayout->addWidget(row);
    }
}

// The QPointer turns null by itself when the sheet is destroyed, so the result must be checked and
// not kept for later.
AddModelView* AIModelSettingsView::addModelSheet() const
{
    return m_sheet.data();
}

void AIModelSettingsView::openAddModel()
{
    // The sheet shows the same settings error as the pane, so an earlier failure would otherwise
    // appear in it on opening.
    m_settings.clearError();
    // A sheet that still exists is opened again instead of a second one being made. Closing
    // deletes it, which empties m_sheet, so the next call builds a new one.
    if (!m_sheet) {
        m_sheet = new AddModelView(m_settings, this);
        m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    }
    // open() returns at once without waiting for the sheet; a model added there reaches the pane
    // through registryChanged.
    m_sheet->open();
}

} // namespace tavlen::ui
