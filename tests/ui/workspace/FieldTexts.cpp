/*
 * Tells which widgets count as input fields, reads the text each shows and measures whether a line
 * fits in it. All three functions pick their branch by qobject_cast, so subclasses count too. They
 * keep no state and only read the widget.
 */
#include "FieldTexts.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

namespace tavlen::ui::test {

namespace {

bool isFieldKind(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

} // namespace

// Null gives false, since qobject_cast of null is null.
bool isField(const QWidget* widget)
{
    if (!isFieldKind(widget)) {
        return false;
    }
    // The walk stops before the window, so a field in a dialog still counts when the dialog's
    // parent is a field.
    for (const QWidget* around = widget->parentWidget(); around && !around->isWindow();
         around = around->parentWidget()) {
        if (isFieldKind(around)) {
            return false;
        }
    }
    return true;
}

QString fieldText(const QWidget* widget)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    }
    if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
        return box->currentText().isEmpty() ? box->placeholderText() : box->currentText();
    }
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) {
        // A spin box's text includes its prefix and suffix.
        return spin->text();
    }
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget)) {
        return edit->toPlainText().isEmpty() ? edit->placeholderText() : edit->toPlainText();
    }
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget)) {
        return edit->toPlainText().isEmpty() ? edit->placeholderText() : edit->toPlainText();
    }
    return {};
}

// The field must not be null. For a text edit the result is a height of the viewport, not of the
// whole widget.
std::optional<int> fieldHeightBeyond(const QWidget* field)
{
    int needed = 0;
    int has = field->height();
    const auto* textEdit = qobject_cast<const QTextEdit*>(field);
    const auto* plainEdit = qobject_cast<const QPlainTextEdit*>(field);
    if (textEdit || plainEdit) {
        // A text edit scrolls its lines; its view holds at least one, inside the document's margins.
        const QTextDocument* document = textEdit ? textEdit->document() : plainEdit->document();
        const QWidget* view = textEdit ? textEdit->viewport() : plainEdit->viewport();
        // Rounded up so that a fraction of a pixel is not cut off: a line of 17.2 with margins of
        // 4 needs 25.2, so 26, and a view of 25 is too short.
        needed =
            static_cast<int>(std::ceil(QFontMetricsF(field->font(), field).height() + 2 * document->documentMargin()));
        has = view->height();
    } else {
        // Qt's least height of a one-line field: its frame, its margins and a line of its font.
        needed = field->minimumSizeHint().height();
    }
    if (has < needed) {
        return needed;
    }
    return std::nullopt;
}

} // namespace tavlen::ui::test
