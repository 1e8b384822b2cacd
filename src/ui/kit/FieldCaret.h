#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace tavlen::ui {

// Where the caret and the selection stand in a field that takes text (a line, a text, a spin, time or date field), to
// be put back once the field has lost its focus, had its text set anew or been built anew: Qt moves the caret or
// clears the selection as a field loses and regains its focus, and a field built anew starts with its caret at an end.
// In a time or date field it is the part the user was in (the hour, the minutes), selected where it was, so that the
// next digit typed replaces it.
class FieldCaret
{
public:
    // The field's caret as it stands; none for a field without one (a picker, a check box).
    static std::optional<FieldCaret> of(const QWidget* field);

    // Puts the caret back on the field, the same one or one of the same kind built anew. Where the text has changed
    // meanwhile, the caret keeps its place in the text around it: where the change lay before it, it moves with the
    // text after it, and where it stood in what changed, it goes to the end of what stands there now.
    void restoreOn(QWidget* field) const;

private:
    QString m_text;
    int m_anchor = 0;
    int m_position = 0;
    // The part of a time or date field the caret is in; -1 in other fields.
    int m_section = -1;
};

} // namespace tavlen::ui
