#pragma once

#include <QAccessible>
#include <QString>

#include <optional>

class QWidget;

namespace tavlen::ui {

// What assistive tools are told of a widget beyond its name and description: what kind of element it is, whether
// it is left out, whether it is selected, its value text and, for a progress element, how far it has got.
struct AccessibleTraits
{
    QAccessible::Role role = QAccessible::Client;
    // Left out: no name and invisible to assistive tools (a caption that repeats what another element says).
    bool hidden = false;
    // A selectable element, selected or not; none for one that cannot be selected.
    std::optional<bool> selected;
    // Spoken after the name; empty for none.
    QString value;
    // A progress element's fraction of 0 to 1 (with role ProgressBar).
    std::optional<double> progress;

    // An element of the role.
    static AccessibleTraits of(QAccessible::Role role);
    // An element left out of what tools read.
    static AccessibleTraits hiddenElement(QAccessible::Role role);
    // An element that is selected or not, with a value text.
    static AccessibleTraits selectable(QAccessible::Role role, bool selected, QString value = {});
    // A progress element that has come as far as the fraction, with a value text.
    static AccessibleTraits progressElement(double fraction, QString value);

    friend bool operator==(const AccessibleTraits&, const AccessibleTraits&) = default;
};

// Gives the widget the traits. The first call makes the widget's accessible interface one that reads them, so it
// comes before any tool asks for the widget (in its constructor). A change of the selection or the progress is
// announced.
void setAccessibleTraits(QWidget* widget, const AccessibleTraits& traits);

// The traits given, or the defaults.
AccessibleTraits accessibleTraits(const QWidget* widget);

} // namespace tavlen::ui
