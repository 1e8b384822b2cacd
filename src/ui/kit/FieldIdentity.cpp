/*
 * Keeps an input's identity in a dynamic property of the widget and reads it back to tell inputs
 * apart. Lookup mirrors naming: a given identity goes first, and an object name serves only inputs
 * without one. Both sides check visibility at the moment of the call, so answers can change as
 * widgets are shown or hidden.
 */
#include "FieldIdentity.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace tavlen::ui {

namespace {

constexpr char identityProperty[] = "tavlenFieldIdentity";

QString givenIdentity(const QWidget* input)
{
    // An unset property reads as an empty string, so an empty identity counts as none given.
    return input->property(identityProperty).toString();
}

bool hasShownNamesake(const QWidget* input, const QWidget* within)
{
    const QList<QWidget*> namesakes = within->findChildren<QWidget*>(input->objectName());
    return std::any_of(namesakes.begin(), namesakes.end(), [input](const QWidget* other) {
        return other != input && other->isVisible();
    });
}

} // namespace

void setFieldIdentity(QWidget* input, const QString& identity)
{
    input->setProperty(identityProperty, identity);
}

QString fieldIdentity(const QWidget* input, const QWidget* within)
{
    if (QString given = givenIdentity(input); !given.isEmpty()) {
        return given;
    }
    if (input->objectName().isEmpty() || hasShownNamesake(input, within)) {
        return {};
    }
    return input->objectName();
}

bool isInput(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        return !line->isReadOnly();
    }
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(widget)) {
        return !text->isReadOnly();
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) {
        return !text->isReadOnly();
    }
    // Time and date fields pass as QAbstractSpinBox, their base class.
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QCheckBox*>(widget);
}

QWidget* findFieldByIdentity(const QWidget* within, const QString& identity)
{
    // Every widget without a given identity reads as empty, so an empty search would match the
    // first shown one.
    if (identity.isEmpty()) {
        return nullptr;
    }
    // A form being replaced may still hold its inputs, hidden, until it is deleted: only a shown one counts.
    for (QWidget* widget : within->findChildren<QWidget*>()) {
        if (widget->isVisible() && givenIdentity(widget) == identity) {
            return widget;
        }
    }
    QWidget* named = nullptr;
    for (QWidget* widget : within->findChildren<QWidget*>(identity)) {
        // A widget with a given identity is known by that alone, so its object name is passed
        // over.
        if (widget->isVisible() && givenIdentity(widget).isEmpty()) {
            // Two shown rows that both hold a "name" input give null rather than the first row's.
            if (named) {
                return nullptr;
            }
            named = widget;
        }
    }
    return named;
}

} // namespace tavlen::ui
