/*
 * Checks a window's accessibility from two sides. It first walks the accessible tree from the
 * application down, collecting the inputs met and the objects reached. It then goes through the
 * widget tree for shown inputs the walk missed, and through the labels to see that each buddy can
 * be known by its label. Faults are gathered as text instead of failing at once, so one call can
 * report several.
 */
#include "AccessibleFields.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <set>

namespace tavlen::test {

namespace {

// Deeper than any window of the application: a cycle in the tree ends here rather than overflowing the stack.
constexpr int deepest = 64;

// Tells whether a role is one that belongs to a control. It is asked only about elements that
// isInput has accepted by their widget class, so a button that gives a plain text role shows up as
// a fault.
bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Slider:
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

// What the user sets or presses: a field, a picker, a stepper, a toggle, a button, a slider.
// A scroll bar, and the text field of a stepper or a picker, which speaks for it, are left out.
bool isInput(const QObject* object)
{
    // The exclusions come first because a scroll bar is also a QAbstractSlider and a stepper's
    // inner field also a QLineEdit; the casts below would accept both. Elements without a QObject
    // are no inputs either.
    if (!object || qobject_cast<const QScrollBar*>(object) || qobject_cast<const QAbstractSpinBox*>(object->parent()) ||
        qobject_cast<const QComboBox*>(object->parent())) {
        return false;
    }
    return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QAbstractSpinBox*>(object) ||
           qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractButton*>(object) ||
           qobject_cast<const QAbstractSlider*>(object) || qobject_cast<const QTextEdit*>(object) ||
           qobject_cast<const QPlainTextEdit*>(object);
}

std::string describe(const QObject* object)
{
    return object ? object->metaObject()->className() + std::string(" ") + object->objectName().toStdString()
                  : std::string("an element without an object");
}

QString roleName(QAccessible::Role role)
{
    // Hexadecimal without a prefix: EditableText gives "2a".
    return QString::number(static_cast<int>(role), 16);
}

// The element of the object and every shown one under it, parents first.
void walk(QAccessibleInterface* element, int depth, std::vector<QAccessibleInterface*>& met)
{
    // An invisible element ends the descent, so nothing below it is met even if it is shown
    // itself.
    if (!element || depth > deepest || element->state().invisible) {
        return;
    }
    met.push_back(element);
    for (int index = 0; index < element->childCount(); ++index) {
        walk(element->child(index), depth + 1, met);
    }
}

std::string text(const QString& text)
{
    return '"' + text.toStdString() + '"';
}

} // namespace

std::vector<QString> AccessibleFields::names() const
{
    std::vector<QString> all;
    for (const AccessibleField& field : fields) {
        all.push_back(field.name);
    }
    return all;
}

AccessibleFields accessibleFieldsOf(const QWidget& window)
{
    AccessibleFields found;
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    QAccessibleInterface* top = nullptr;
    for (int index = 0; application && index < application->childCount(); ++index) {
        QAccessibleInterface* child = application->child(index);
        // Compared by address, so another window of the same class or title is not taken for this
        // one.
        if (child && child->object() == &window) {
            top = child;
        }
    }
    // Returns here, since with nothing reached each shown input would add a fault of its own and
    // hide the real cause.
    if (!top) {
        found.faults.push_back("the walk from the application does not reach the window " + describe(&window));
        return found;
    }
    std::vector<QAccessibleInterface*> met;
    walk(top, 0, met);
    std::set<const QObject*> reached;
    for (QAccessibleInterface* element : met) {
        // Recorded before the input test, because a label's buddy may be a widget that isInput
        // does not accept.
        reached.insert(element->object());
        if (!isInput(element->object())) {
            continue;
        }
        const QAccessible::Role role = element->role();
        const QString name = element->text(QAccessible::Name);
        found.fields.push_back({roleName(role), name});
        // The field is already listed at this point, so a wrong role or a blank name adds a fault
        // without removing it from the result. One element can add both.
        if (!isControl(role)) {
            found.faults.push_back(describe(element->object()) + " tells the role 0x" + roleName(role).toStdString() +
                                   ", no control's");
        }
        if (name.trimmed().isEmpty()) {
            found.faults.push_back(describe(element->object()) + " has no name");
        }
    }
    // The opposite direction: starts from the widgets, so it finds inputs that are missing from
    // the accessible tree. isVisibleTo leaves out those hidden within the window, such as on a
    // closed page.
    for (const QWidget* input : window.findChildren<QWidget*>()) {
        if (isInput(input) && input->isVisibleTo(&window) && !reached.count(input)) {
            found.faults.push_back(describe(input) + " is not reached");
        }
    }
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        QWidget* field = label->buddy();
        if (!field || !label->isVisibleTo(&window)) {
            continue;
        }
        // The ampersand marks the shortcut letter and is not spoken: "&Price" is compared as
        // "Price".
        const QString shown = label->text().remove(QLatin1Char('&'));
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(field);
        if (!reached.count(field) || !element) {
            found.faults.push_back("the field labelled " + text(shown) + " is not reached");
            // A field that is not reached gets this one fault; its name is not judged as well.
            continue;
        }
        // Qt names a picker by its choice and leads to its label by the label relation, which a screen reader
        // speaks with it.
        const QString name = element->text(QAccessible::Name);
        const auto labels = element->relations(QAccessible::Label);
        const bool related = std::any_of(labels.begin(), labels.end(), [&shown](const auto& relation) {
            return relation.first && relation.first->text(QAccessible::Name) == shown;
        });
        // Either way is enough. For a label "Price", a field named "Price in euros" passes by its
        // name, while a picker named "Weekly" passes only if a related label is named exactly
        // "Price".
        if (!name.contains(shown, Qt::CaseInsensitive) && !related) {
            found.faults.push_back("the field labelled " + text(shown) + " is named " + text(name) +
                                   " and not related to its label");
        }
    }
    return found;
}

} // namespace tavlen::test
