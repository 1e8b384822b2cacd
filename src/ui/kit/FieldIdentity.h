#pragma once

#include <QString>

class QWidget;

namespace tavlen::ui {

// What an input edits, as a text that the same input of a form built anew carries again ("step <id> field <id>
// name"). It is how a field is found again once the form holding it was replaced: object names are shared by the
// inputs of every row of a list, and a rank among them changes as rows come and go.
void setFieldIdentity(QWidget* input, const QString& identity);

// The identity given to the input, else its object name where no other shown widget under `within` has that name;
// empty where neither tells the input apart.
QString fieldIdentity(const QWidget* input, const QWidget* within);

// Whether the widget takes a value the user sets: a line or a text that is not read-only, a picker, a spin, time or
// date field, a check box.
bool isInput(const QWidget* widget);

// The shown widget under `within` whose identity (as fieldIdentity gives it) is `identity`, or null.
QWidget* findFieldByIdentity(const QWidget* within, const QString& identity);

} // namespace tavlen::ui
