#pragma once

#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace tavlen::test {

// An element a user sets or presses, as a screen reader meets it walking the application's tree.
struct AccessibleField
{
    QString role;
    QString name;
};

// What a screen reader finds of a shown window, walking down from the application's accessible object as it does:
// the controls under the window (fields, toggles, pickers, buttons, links), and the faults it meets. A fault is a
// window the walk never reaches, a control without a name or without a role, and a field whose visible label (a
// label naming it as its buddy) is neither in its name nor related to it as its label.
struct AccessibleFields
{
    std::vector<AccessibleField> fields;
    std::vector<std::string> faults;

    // The names of the fields.
    std::vector<QString> names() const;
};

AccessibleFields accessibleFieldsOf(const QWidget& window);

} // namespace tavlen::test
