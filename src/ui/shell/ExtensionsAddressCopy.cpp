#include "ExtensionsAddressCopy.h"

#include "BrowserClientState.h"
#include "BrowserConnection.h"
#include "ShellText.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tavlen::ui {

ExtensionsAddressCopy::ExtensionsAddressCopy(BrowserConnection& connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
{
    // The text is compared rather than who owns the clipboard: a clipboard manager takes over what was copied and
    // offers the same text.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        if (m_holds && QGuiApplication::clipboard()->text() != shell_text::extensionsAddress) {
            release();
        }
    });
    observeBrowserState(m_connection.state(), this, [this] {
        if (m_holds && !m_connection.state().profiles().empty()) {
            release();
        }
    });
}

void ExtensionsAddressCopy::copy()
{
    QGuiApplication::clipboard()->setText(shell_text::extensionsAddress);
    if (!m_holds) {
        m_holds = true;
        Q_EMIT holdsChanged();
    }
}

void ExtensionsAddressCopy::release()
{
    m_holds = false;
    Q_EMIT holdsChanged();
}

} // namespace tavlen::ui
