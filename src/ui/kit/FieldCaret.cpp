#include "FieldCaret.h"

#include <QAbstractSpinBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <cstdlib>

namespace tavlen::ui {

namespace {

// The line a spin, time or date field shows its text in, or the field itself where it is a line.
QLineEdit* lineOf(const QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(const_cast<QWidget*>(field))) {
        return line;
    }
    if (qobject_cast<const QAbstractSpinBox*>(field)) {
        return field->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    }
    return nullptr;
}

// Where `place` in `before` lies in `after`, the text around what changed being the same in both.
int placeIn(const QString& before, const QString& after, int place)
{
    const qsizetype shortest = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shortest && before.at(head) == after.at(head)) {
        ++head;
    }
    qsizetype tail = 0;
    while (tail < shortest - head && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail)) {
        ++tail;
    }
    qsizetype moved = after.size() - tail;
    if (place <= head) {
        moved = place;
    } else if (place >= before.size() - tail) {
        moved = place + after.size() - before.size();
    }
    return static_cast<int>(std::clamp<qsizetype>(moved, 0, after.size()));
}

template <class Edit> void restoreTextCursor(Edit* edit, const QString& text, int anchor, int position)
{
    const QString now = edit->toPlainText();
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(placeIn(text, now, anchor));
    cursor.setPosition(placeIn(text, now, position), QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

} // namespace

std::optional<FieldCaret> FieldCaret::of(const QWidget* field)
{
    FieldCaret caret;
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(field)) {
        caret.m_text = edit->toPlainText();
        caret.m_anchor = edit->textCursor().anchor();
        caret.m_position = edit->textCursor().position();
        return caret;
    }
    if (const auto* edit = qobject_cast<const QTextEdit*>(field)) {
        caret.m_text = edit->toPlainText();
        caret.m_anchor = edit->textCursor().anchor();
        caret.m_position = edit->textCursor().position();
        return caret;
    }
    const QLineEdit* line = lineOf(field);
    if (!line) {
        return std::nullopt;
    }
    caret.m_text = line->text();
    caret.m_position = line->cursorPosition();
    caret.m_anchor = caret.m_position;
    if (line->hasSelectedText()) {
        const int start = line->selectionStart();
        caret.m_anchor = caret.m_position == start ? start + line->selectionLength() : start;
    }
    if (const auto* time = qobject_cast<const QDateTimeEdit*>(field)) {
        caret.m_section = time->currentSectionIndex();
    }
    return caret;
}

void FieldCaret::restoreOn(QWidget* field) const
{
    if (auto* edit = qobject_cast<QPlainTextEdit*>(field)) {
        restoreTextCursor(edit, m_text, m_anchor, m_position);
        return;
    }
    if (auto* edit = qobject_cast<QTextEdit*>(field)) {
        restoreTextCursor(edit, m_text, m_anchor, m_position);
        return;
    }
    // The parts of a time keep their places whatever time it shows: "9:00 AM" and "11:30 AM" have their minutes
    // at different places in the text. The whole text selected stays so, as a line's.
    const bool wholeSelected = std::abs(m_position - m_anchor) == m_text.size() && !m_text.isEmpty();
    auto* time = qobject_cast<QDateTimeEdit*>(field);
    if (time && !wholeSelected && m_section >= 0 && m_section < time->sectionCount()) {
        if (m_anchor != m_position) {
            time->setSelectedSection(time->sectionAt(m_section));
        } else {
            time->setCurrentSectionIndex(m_section);
        }
        return;
    }
    if (QLineEdit* line = lineOf(field)) {
        const int anchor = placeIn(m_text, line->text(), m_anchor);
        line->setSelection(anchor, placeIn(m_text, line->text(), m_position) - anchor);
    }
}

} // namespace tavlen::ui
