#include "SettingsView.h"

#include "AIModelSettingsView.h"
#include "AddModelView.h"
#include "AvailableAreaFollowing.h"
#include "Icons.h"
#include "KeepAwakeSettingsSection.h"
#include "LoginItemSettings.h"
#include "LoginItemSettingsSection.h"
#include "ModelSettings.h"
#include "ProviderKeyFields.h"
#include "ProviderKeySettings.h"
#include "SettingsLabels.h"
#include "SettingsText.h"
#include "UpdateSettings.h"
#include "WindowPlacement.h"

#include <QLabel>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tavlen::ui {

namespace {

QWidget* scrolling(QWidget* form)
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(form);
    return scroll;
}

} // namespace

SettingsView::SettingsView(Parts parts, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_parts(std::move(parts))
    , m_selection(readSettingsPane(m_parts.defaults))
    , m_tabs(new QTabWidget)
    , m_load(this, [&models = m_parts.models](std::stop_token stop) { return models.load(std::move(stop)); })
{
    setObjectName(settings_text::windowIdentifier);
    setWindowTitle(settings_text::windowTitle);
    m_tabs->setObjectName(settings_text::tabsIdentifier);
    m_tabs->setDocumentMode(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    for (const SettingsPane pane : allSettingsPanes()) {
        QWidget* content = pane == SettingsPane::general  ? makeGeneralPane()
                           : pane == SettingsPane::models ? new AIModelSettingsView(m_parts.models)
                                                          : makeKeysPane();
        m_tabs->addTab(content, kitIcon(tabSymbol(pane)), tabLabel(pane));
        if (auto* scroll = qobject_cast<QScrollArea*>(content)) {
            scroll->widget()->installEventFilter(this);
        }
    }
    m_tabs->setCurrentIndex(static_cast<int>(m_selection));
    applyWindowSize(false);
    // Measured again as it shows, when the form's fonts and texts are final, within the free area of the screen it
    // shows on (it is placed as it shows); and whenever that area changes.
    followAvailableArea(*this, [this] { applyWindowSize(false); });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        setSelection(allSettingsPanes().at(static_cast<std::size_t>(index)));
    });
    // A settings window closes as a desktop's dialogs do: Escape, Ctrl+W and the desktop's own close keys.
    auto* closing = new QShortcut(this);
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)}) {
        if (!keys.contains(key)) {
            keys.append(key);
        }
    }
    closing->setKeys(keys);
    connect(closing, &QShortcut::activated, this, &QWidget::close);
    // Starts each time the window shows; hiding it stops the wait, not the load.
    m_load.restart();
}

SettingsView::~SettingsView() = default;

void SettingsView::setSelection(SettingsPane pane)
{
    if (m_selection == pane) {
        return;
    }
    writeSettingsPane(m_parts.defaults, pane);
    m_selection = pane;
    m_tabs->setCurrentIndex(static_cast<int>(pane));
    applyWindowSize(true);
}

void SettingsView::applyWindowSize(bool inPlace)
{
    const QSize wanted = windowSize(m_selection);
    const QSize size = wanted.boundedTo(inPlace ? availableWindowSizeInPlace(*this) : availableWindowSize(*this));
    // The window is as tall as the form where the screen has room: a scroll bar there would only flash up, and
    // stay empty, while the form grows a moment before the window does. Where it has not, the form scrolls.
    if (auto* scroll = qobject_cast<QScrollArea*>(m_tabs->currentWidget())) {
        scroll->setVerticalScrollBarPolicy(size.height() < wanted.height() ? Qt::ScrollBarAsNeeded
                                                                           : Qt::ScrollBarAlwaysOff);
    }
    setFixedWindowSize(*this, size);
}

QSize SettingsView::windowSize(SettingsPane pane)
{
    QSize size = settingsContentSize(pane);
    // A form pane taller than its fixed size (the API keys, or larger desktop fonts) would hide its last section
    // behind a scroll bar in a window that cannot be resized: the window grows to show the whole form instead.
    auto* scroll = qobject_cast<QScrollArea*>(m_tabs->widget(static_cast<int>(pane)));
    if (scroll == nullptr || scroll->widget() == nullptr) {
        return size;
    }
    QWidget& form = *scroll->widget();
    // Measured as shown: the section titles' fonts are set when the form is polished.
    form.ensurePolished();
    const int formHeight = form.hasHeightForWidth() ? form.heightForWidth(size.width()) : form.sizeHint().height();
    const int needed = m_tabs->tabBar()->sizeHint().height() + std::max(formHeight, form.minimumSizeHint().height());
    size.setHeight(std::max(size.height(), needed));
    return size;
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event)
{
    // A form that grows while shown (an error under a key, a saved key's buttons) grows the window with it.
    if (event->type() == QEvent::LayoutRequest) {
        auto* scroll = qobject_cast<QScrollArea*>(m_tabs->currentWidget());
        if (scroll != nullptr && scroll->widget() == watched) {
            applyWindowSize(true);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous()) {
        return;
    }
    for (ProviderKeySettings* credentials : m_parts.credentials) {
        credentials->appear();
    }
    m_parts.loginItem.refresh();
}

void SettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous()) {
        return;
    }
    for (ProviderKeySettings* credentials : m_parts.credentials) {
        credentials->disappear();
    }
    m_parts.models.discovery().disappear();
}

QWidget* SettingsView::makeGeneralPane()
{
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("settings-general"));
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(new LoginItemSettingsSection(m_parts.loginItem));
    layout->addWidget(new KeepAwakeSettingsSection(m_parts.keepAwake));
    layout->addWidget(new UpdateSettings(m_parts.updater));
    layout->addStretch(1);
    return scrolling(form);
}

QWidget* SettingsView::makeKeysPane()
{
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("settings-api-keys"));
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(makeSettingsLabel(
        QStringLiteral("api-keys-note"), SettingsLabelKind::secondary, std::nullopt, settings_text::apiKeysNote));
    for (ProviderKeySettings* credentials : m_parts.credentials) {
        layout->addWidget(new ProviderKeyFields(*credentials));
    }
    layout->addStretch(1);
    return scrolling(form);
}

} // namespace tavlen::ui
