#pragma once

#include "BrowserConnectionStatus.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tavlen::ui {

class BrowserConnection;
class ChromeLauncher;
class ExtensionsAddressCopy;
class GuidanceLabel;
class ProgressSpinner;
class TavlenButton;

// The connection popover's content: the status title, the connected profiles with the choice of one, the
// client's errors, guidance for the situation, and the way to install Tavlen's extension. Follows the client's
// state live, and whether the extensions page's address is still on the clipboard; its own state is only the opening
// of Chrome. Made anew for each showing, it looks for Chrome once.
class BrowserConnectionControls : public QWidget
{
    Q_OBJECT

public:
    // The connection, the launcher and the address copy must outlive the controls; extensionFolder is the folder to
    // load unpacked.
    BrowserConnectionControls(BrowserConnection& connection,
                              std::shared_ptr<ChromeLauncher> launcher,
                              QString extensionFolder,
                              ExtensionsAddressCopy& addressCopy,
                              QWidget* parent = nullptr);

    bool isOpeningLink() const { return m_isOpeningLink; }

    // The facts shown now.
    BrowserConnectionFacts facts() const;

    // The height the controls need at the popover's width.
    int contentHeight() const;

Q_SIGNALS:
    // What is shown changed, and with it perhaps the height; once for all the changes of one turn of the event loop.
    void contentChanged();

private:
    void followClient();
    void refresh();
    void rebuildRows(const BrowserConnectionFacts& facts);
    void installExtension();
    void finishOpening(std::optional<QString> error);

    BrowserConnection& m_connection;
    std::shared_ptr<ChromeLauncher> m_launcher;
    QString m_extensionFolder;
    ExtensionsAddressCopy& m_addressCopy;
    bool m_chromeInstalled;
    bool m_isOpeningLink = false;
    std::optional<QString> m_linkError;
    // The client's facts shown now, and whether contentChanged is queued.
    std::optional<BrowserConnectionFacts> m_shownFacts;
    bool m_contentChangeQueued = false;
    // The profiles and the choice the rows were built for.
    std::optional<std::pair<std::vector<BrowserProfile>, bool>> m_shownRows;
    QLabel* m_titleSymbol;
    QString m_titleSymbolName;
    QLabel* m_title;
    ProgressSpinner* m_spinner;
    QWidget* m_rows;
    QVBoxLayout* m_rowsLayout;
    QLabel* m_error;
    GuidanceLabel* m_guidance;
    TavlenButton* m_install;
    QLabel* m_linkErrorLabel;
};

} // namespace tavlen::ui
