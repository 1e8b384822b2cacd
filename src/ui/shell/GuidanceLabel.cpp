/*
 * Shows a sentence whose displayed text carries marks that steer line breaking, while m_guidance
 * keeps it as written. The keyboard, the menu and the middle-button selection therefore each pass
 * the selected text through withoutBreakMarks before it reaches the clipboard.
 */
#include "GuidanceLabel.h"

#include "PathLineBreaks.h"
#include "ShellText.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

namespace tavlen::ui {

GuidanceLabel::GuidanceLabel(QWidget* parent)
    : QLabel(parent)
{
    setWordWrap(true);
    // Keeps a folder name with characters such as "<" from being read as markup.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void GuidanceLabel::setGuidance(const QString& text, const QString& path, const QString& address)
{
    // Only the sentence is compared: a new path or address with the same text changes nothing.
    if (text == m_guidance) {
        return;
    }
    m_guidance = text;
    setText(keptWhole(withPathBreaks(text, path), address));
    // Assistive tools get the sentence without the marks.
    setAccessibleName(text);
}

void GuidanceLabel::keyPressEvent(QKeyEvent* event)
{
    // Handled before QLabel sees the key, as its own copy would include the marks.
    if (event->matches(QKeySequence::Copy) && hasSelectedText()) {
        copySelection();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void GuidanceLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // The label has just offered its selection for the middle button to paste; it offers it as written instead.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && hasSelectedText()) {
        clipboard->setText(withoutBreakMarks(selectedText()), QClipboard::Selection);
    }
}

void GuidanceLabel::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu;
    QAction* copy = menu.addAction(shell_text::copyText, this, &GuidanceLabel::copySelection);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(hasSelectedText());
    // Counts the displayed text, marks included, because selection positions refer to that and not
    // to m_guidance.
    menu.addAction(shell_text::selectAllText, this, [this] { setSelection(0, static_cast<int>(text().size())); });
    menu.exec(event->globalPos());
}

void GuidanceLabel::copySelection() const
{
    QGuiApplication::clipboard()->setText(withoutBreakMarks(selectedText()));
}

} // namespace tavlen::ui
