#include "BrowserConnectionControls.h"

#include "BrowserConnection.h"
#include "BrowserProfileRow.h"
#include "ChromeLauncher.h"
#include "ExtensionsAddressCopy.h"
#include "GuidanceLabel.h"
#include "Icons.h"
#include "KitColors.h"
#include "KitTextColor.h"
#include "ProgressSpinner.h"
#include "QtText.h"
#include "ShellText.h"
#include "StartDetached.h"
#include "TavlenButton.h"
#include "TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace tavlen::ui {

namespace {

constexpr int padding = 20;

template <class Label = QLabel>
Label* makeText(const QString& identifier, TextColorRule color = {}, bool callout = false)
{
    auto* label = new Label;
    label->setObjectName(identifier);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (callout) {
        label->setFont(textStyleFont(TextStyle::callout));
    }
    if (color) {
        setTextColor(label, std::move(color));
    }
    return label;
}

} // namespace

BrowserConnectionControls::BrowserConnectionControls(BrowserConnection& connection,
                                                     std::shared_ptr<ChromeLauncher> launcher,
                                                     QString extensionFolder,
                                                     ExtensionsAddressCopy& addressCopy,
                                                     QWidget* parent)
    : QWidget(parent)
    , m_connection(connection)
    , m_launcher(std::move(launcher))
    , m_extensionFolder(std::move(extensionFolder))
    , m_addressCopy(addressCopy)
    , m_chromeInstalled(m_launcher->chromeProgram().has_value())
    , m_titleSymbol(new QLabel)
    , m_title(makeText(QStringLiteral("chrome-connection-title")))
    , m_spinner(new ProgressSpinner(ProgressSpinner::Size::small))
    , m_rows(new QWidget)
    , m_rowsLayout(new QVBoxLayout(m_rows))
    , m_error(makeText(QStringLiteral("chrome-connection-error"), kitColorRule(KitColor::red)))
    , m_guidance(makeText<GuidanceLabel>(QStringLiteral("chrome-connection-guidance"), &secondaryColor, true))
    , m_install(new TavlenButton(shell_text::installExtension,
                                 {TavlenButtonStyle::Variant::primary, TavlenButtonStyle::Size::regular}))
    , m_linkErrorLabel(makeText(QStringLiteral("chrome-connection-link-error"), kitColorRule(KitColor::red)))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(16);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    m_titleSymbol->setFixedSize(16, 16);
    m_titleSymbol->setObjectName(QStringLiteral("chrome-connection-title-symbol"));
    title->addWidget(m_titleSymbol, 0, Qt::AlignTop);
    title->addWidget(m_title, 1);
    layout->addLayout(title);
    m_spinner->setObjectName(QStringLiteral("chrome-connection-progress"));
    layout->addWidget(m_spinner, 0, Qt::AlignLeft);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(16);
    layout->addWidget(m_rows);
    layout->addWidget(m_error);
    layout->addWidget(m_guidance);
    m_install->setObjectName(QStringLiteral("chrome-connection-install"));
    layout->addWidget(m_install, 0, Qt::AlignLeft);
    layout->addWidget(m_linkErrorLabel);
    layout->addStretch(1);

    connect(m_install, &TavlenButton::clicked, this, &BrowserConnectionControls::installExtension);
    observeBrowserState(m_connection.state(), this, [this] { followClient(); });
    connect(&m_addressCopy, &ExtensionsAddressCopy::holdsChanged, this, &BrowserConnectionControls::refresh);
    refresh();
}

BrowserConnectionFacts BrowserConnectionControls::facts() const
{
    return BrowserConnectionFacts::from(m_connection.state(), m_connection.canSelectProfile());
}

int BrowserConnectionControls::contentHeight() const
{
    return layout()->totalHeightForWidth(browserConnectionPopoverWidth);
}

void BrowserConnectionControls::followClient()
{
    // Most of the client's signals (working, executing, checking its status) change nothing shown here.
    if (m_shownFacts && *m_shownFacts == facts()) {
        return;
    }
    refresh();
}

void BrowserConnectionControls::refresh()
{
    m_shownFacts = facts();
    const BrowserConnectionFacts& now = *m_shownFacts;
    const BrowserConnectionStatus status = browserConnectionStatus(now);
    m_title->setText(statusTitle(status));
    const QString symbol = now.hasSelectedProfile() ? shell_text::connectedTitleSymbol : shell_text::waitingTitleSymbol;
    if (symbol != m_titleSymbolName) {
        m_titleSymbolName = symbol;
        m_titleSymbol->setPixmap(kitIcon(symbol).pixmap(QSize(16, 16), devicePixelRatioF()));
        m_titleSymbol->setAccessibleName(symbol);
    }
    m_spinner->setVisible(now.isSettingUp || now.isSelectingProfile);
    rebuildRows(now);
    m_error->setVisible(now.errorMessage.has_value());
    m_error->setText(now.errorMessage ? toQString(*now.errorMessage) : QString());
    m_guidance->setGuidance(
        guidanceText(browserConnectionGuidance(now, m_chromeInstalled, m_addressCopy.holds()), m_extensionFolder),
        m_extensionFolder,
        shell_text::extensionsAddress);
    m_install->setVisible(showsInstallButton(now));
    m_install->setEnabled(!m_isOpeningLink);
    m_linkErrorLabel->setVisible(m_linkError.has_value());
    m_linkErrorLabel->setText(m_linkError.value_or(QString()));
    // One step of the client often changes several properties, each with its own signal; the popover measures
    // its height and moves once for all of them.
    if (!m_contentChangeQueued) {
        m_contentChangeQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_contentChangeQueued = false;
                Q_EMIT contentChanged();
            },
            Qt::QueuedConnection);
    }
}

void BrowserConnectionControls::rebuildRows(const BrowserConnectionFacts& facts)
{
    if (m_shownRows && m_shownRows->first == facts.profiles && m_shownRows->second == facts.canSelectProfile) {
        return;
    }
    m_shownRows.emplace(facts.profiles, facts.canSelectProfile);
    // A row may be the sender of the click that led here: it goes once control is back in the event loop.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (const BrowserProfile& profile : facts.profiles) {
        BrowserConnection* connection = &m_connection;
        auto choose = [connection, id = profile.id] {
            // The outcome shows through the client's state; the client outlives every view.
            startDetached([connection, id] { return connection->selectProfile(id); });
        };
        m_rowsLayout->addWidget(new BrowserProfileRow(profile, facts.canSelectProfile, std::move(choose)));
    }
    m_rows->setVisible(!facts.profiles.empty());
}

void BrowserConnectionControls::installExtension()
{
    if (m_isOpeningLink) {
        return;
    }
    m_linkError.reset();
    m_isOpeningLink = true;
    const std::optional<QString> chrome = m_launcher->chromeProgram();
    // A Chrome that runs opens a window of its own at every start: once it has been opened for the address still
    // on the clipboard, another click leaves it as it is.
    const bool opened = chrome && m_addressCopy.holds() && m_launcher->isChromeRunning(*chrome);
    if (chrome) {
        // Chrome opens no chrome:// address given to it by another program, only one typed or pasted into its
        // address bar: the address goes on the clipboard and the guidance says where to paste it.
        m_addressCopy.copy();
    }
    refresh();
    startDetached([launcher = m_launcher, chrome, opened, folder = m_extensionFolder, self = QPointer(this)]()
                      -> QCoro::Task<void> {
        std::optional<QString> error;
        if (!chrome) {
            // Only Chrome has the extensions page; another browser given that address shows nothing.
            error = shell_text::chromeNotInstalled;
        } else if (!opened && !co_await launcher->openChrome(*chrome)) {
            error = shell_text::chromeFailed(shell_text::extensionsAddress);
        }
        launcher->showFolder(folder);
        if (self) {
            self->finishOpening(std::move(error));
        }
    });
}

void BrowserConnectionControls::finishOpening(std::optional<QString> error)
{
    m_isOpeningLink = false;
    m_linkError = std::move(error);
    refresh();
}

} // namespace tavlen::ui
