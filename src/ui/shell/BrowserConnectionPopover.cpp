/*
 * Frames the connection controls in a vertical scroll area whose preferred size follows their
 * height. When the controls report changed content, the layout is told to ask again and
 * sizeHintChanged goes out for whoever sizes the popover.
 */
#include "BrowserConnectionPopover.h"

#include "BrowserConnectionControls.h"
#include "ChromeLauncher.h"
#include "ShellText.h"

namespace tavlen::ui {

BrowserConnectionPopover::BrowserConnectionPopover(BrowserConnection& connection,
                                                   std::shared_ptr<ChromeLauncher> launcher,
                                                   const QString& extensionFolder,
                                                   ExtensionsAddressCopy& addressCopy,
                                                   QWidget* parent)
    : QScrollArea(parent)
    , m_controls(new BrowserConnectionControls(connection, std::move(launcher), extensionFolder, addressCopy))
{
    setObjectName(shell_text::connectionPopoverIdentifier);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    // The scroll area takes ownership of the controls here; m_controls stays a plain pointer to
    // them.
    setWidget(m_controls);
    connect(m_controls, &BrowserConnectionControls::contentChanged, this, [this] {
        updateGeometry();
        Q_EMIT sizeHintChanged();
    });
}

QSize BrowserConnectionPopover::sizeHint() const
{
    // Computed at each call: content 300.2 high gives 480 by 301, content 700 high gives 480 by
    // 520.
    return {browserConnectionPopoverWidth, browserConnectionPopoverHeight(m_controls->contentHeight())};
}

} // namespace tavlen::ui
