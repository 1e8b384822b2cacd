/*
 * Keeps a value naming the focused step input and the real keyboard focus in agreement, in both
 * directions. A field set from code moves the focus to its registered control; a focus event
 * caught by the event filter changes the value. With a StepsDiagramState the value lives there,
 * and its change signal both moves the focus and is passed on as this class's own signal.
 * m_reporting marks changes that came from a focus event, so that they do not move the focus
 * again.
 */
#include "StepsFocusRegistry.h"

#include "StepsDiagramState.h"

#include <QEvent>
#include <QFocusEvent>

#include <utility>

namespace tavlen::ui {

StepsFocusRegistry::StepsFocusRegistry(QObject* parent)
    : QObject(parent)
{}

StepsFocusRegistry::StepsFocusRegistry(StepsDiagramState& state, QObject* parent)
    : QObject(parent)
    , m_state(&state)
{
    connect(m_state, &StepsDiagramState::focusedFieldChanged, this, [this] {
        if (!m_reporting) {
            moveFocus(m_state->focusedField());
        }
        Q_EMIT focusedFieldChanged();
    });
}

const std::optional<StepsField>& StepsFocusRegistry::focusedField() const
{
    return m_state ? m_state->focusedField() : m_focusedField;
}

QWidget* StepsFocusRegistry::control(const StepsField& field) const
{
    const auto found = m_controls.find(field);
    return found == m_controls.end() ? nullptr : found->second.data();
}

void StepsFocusRegistry::registerControl(const StepsField& field, QWidget* control)
{
    if (QWidget* previous = this->control(field); previous && previous != control) {
        previous->removeEventFilter(this);
    }
    // A control stands under one field at a time. Removing its old entry also drops the old
    // destroyed connection, so registering again does not leave two.
    unregisterControl(control);
    m_controls[field] = control;
    control->installEventFilter(this);
    connect(control, &QObject::destroyed, this, [this, control] {
        for (auto entry = m_controls.begin(); entry != m_controls.end();) {
            // The QPointer may already be null when destroyed arrives, so empty entries are erased
            // along with those that match the address.
            entry = entry->second.isNull() || entry->second.data() == control ? m_controls.erase(entry) : ++entry;
        }
    });
    if (focusedField() == field) {
        control->setFocus(Qt::OtherFocusReason);
    }
}

void StepsFocusRegistry::unregisterControl(QWidget* control)
{
    for (auto entry = m_controls.begin(); entry != m_controls.end();) {
        if (entry->second.data() == control) {
            control->removeEventFilter(this);
            disconnect(control, &QObject::destroyed, this, nullptr);
            entry = m_controls.erase(entry);
        } else {
            ++entry;
        }
    }
}

void StepsFocusRegistry::setFocusedField(std::optional<StepsField> field)
{
    if (m_state) {
        // The state's change moves the focus.
        m_state->setFocusedField(std::move(field));
        return;
    }
    // The focus moves first. If the control takes it, its FocusIn already stores the field, and
    // the store below finds an equal value and emits nothing more. If there is no control yet, the
    // store below is what records the field.
    moveFocus(field);
    storeFocusedField(std::move(field));
}

bool StepsFocusRegistry::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        reportFocusedField(fieldOf(watched));
    } else if (event->type() == QEvent::FocusOut) {
        // A window or popup taking the keyboard for a while leaves the focus where it was. Focus moving to
        // another registered control names that one in its own FocusIn.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool staysInPlace = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        const std::optional<StepsField>& focused = focusedField();
        // The value is cleared only if it still names the control losing the focus. When the state
        // already names B and the focus moves there from A, the FocusOut of A finds B named and
        // leaves it.
        if (!staysInPlace && focused && fieldOf(watched) == focused) {
            reportFocusedField(std::nullopt);
        }
    }
    return QObject::eventFilter(watched, event);
}

void StepsFocusRegistry::reportFocusedField(std::optional<StepsField> field)
{
    // While a FocusOut is delivered the control taking the focus already has it: nothing is moved here.
    const bool wasReporting = std::exchange(m_reporting, true);
    storeFocusedField(std::move(field));
    m_reporting = wasReporting;
}

void StepsFocusRegistry::storeFocusedField(std::optional<StepsField> field)
{
    if (m_state) {
        m_state->setFocusedField(std::move(field));
    } else if (m_focusedField != field) {
        m_focusedField = std::move(field);
        Q_EMIT focusedFieldChanged();
    }
}

void StepsFocusRegistry::moveFocus(const std::optional<StepsField>& field)
{
    // A field without a registered control moves nothing now; registerControl gives the control
    // its focus when it arrives.
    if (field) {
        if (QWidget* target = control(*field)) {
            target->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    for (const auto& [registered, widget] : m_controls) {
        if (widget && widget->hasFocus()) {
            widget->clearFocus();
        }
    }
}

std::optional<StepsField> StepsFocusRegistry::fieldOf(const QObject* control) const
{
    for (const auto& [field, widget] : m_controls) {
        if (widget.data() == control) {
            return field;
        }
    }
    return std::nullopt;
}

} // namespace tavlen::ui
