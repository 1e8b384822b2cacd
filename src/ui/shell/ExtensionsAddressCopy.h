#pragma once

#include <QObject>

namespace tavlen::ui {

class BrowserConnection;

// Whether the extensions page's address that Install Chrome extension put on the clipboard is still there for the
// user to paste: from the copy until the clipboard's text is something else or an extension connects. The
// connection button keeps it, so that the popover, made anew at each showing, still says where to paste the address
// once Chrome has taken the focus and closed it.
class ExtensionsAddressCopy : public QObject
{
    Q_OBJECT

public:
    // The connection must outlive the copy.
    explicit ExtensionsAddressCopy(BrowserConnection& connection, QObject* parent = nullptr);

    bool holds() const { return m_holds; }

    // Puts the address on the clipboard.
    void copy();

Q_SIGNALS:
    void holdsChanged();

private:
    void release();

    BrowserConnection& m_connection;
    bool m_holds = false;
};

} // namespace tavlen::ui
