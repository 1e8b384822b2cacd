#pragma once

// moc cannot parse the C++20 standard headers that these pull in; it needs none of them.
#ifndef Q_MOC_RUN
#include "StepsField.h"
#endif

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <unordered_map>

namespace tavlen::ui {

class StepsDiagramState;

// The keyboard focus of step inputs as a value: which input (StepsField) has it, or none. The controls of the
// editor (or of one configuration popover) register under their field; naming a field gives its control the
// focus, and a control taking or losing the focus names its field or none. The value is kept in the diagram's
// state when one is given (the registry then only maps fields to controls and follows the state), else in the
// registry. Main thread only.
class StepsFocusRegistry : public QObject
{
    Q_OBJECT

public:
    explicit StepsFocusRegistry(QObject* parent = nullptr);
    // The state outlives the registry.
    StepsFocusRegistry(StepsDiagramState& state, QObject* parent);

    const std::optional<StepsField>& focusedField() const;

    // The control registered under the field, or null.
    QWidget* control(const StepsField& field) const;

    // A control registered while its field is named takes the focus at once. Registering another control under
    // the same field replaces the first; a destroyed control leaves by itself.
    void registerControl(const StepsField& field, QWidget* control);
    void unregisterControl(QWidget* control);

    // Names the field whose control is to have the focus, or none to take it from the control that has it.
    void setFocusedField(std::optional<StepsField> field);

Q_SIGNALS:
    void focusedFieldChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A control took or lost the focus: the value follows, and no control is moved.
    void reportFocusedField(std::optional<StepsField> field);
    void storeFocusedField(std::optional<StepsField> field);
    // Gives the named field's control the focus, or takes it from the registered control that has it.
    void moveFocus(const std::optional<StepsField>& field);
    std::optional<StepsField> fieldOf(const QObject* control) const;

    StepsDiagramState* m_state = nullptr;
    bool m_reporting = false;
    std::optional<StepsField> m_focusedField;
    std::unordered_map<StepsField, QPointer<QWidget>> m_controls;
};

} // namespace tavlen::ui
