/*
 * Stacks a control over a message label and keeps the label in step with the step's validation.
 * The constructor sets up the layout and, when a kind, a step and a session are all present,
 * registers the control for focus and connects the signals that lead to refresh. Refresh then
 * looks the message up anew and writes it to the label and to the control's accessible
 * description.
 */
#include "StepsFieldWrapper.h"

#include "FieldIdentity.h"
#include "KitColors.h"
#include "QtText.h"
#include "StepsFieldIdentity.h"
#include "StepsFieldMessage.h"
#include "StepsFocusRegistry.h"
#include "TextStyles.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tavlen::ui {

StepsFieldWrapper::StepsFieldWrapper(QWidget* control,
                                     std::optional<StepsField::Kind> kind,
                                     const StepsFieldEnvironment& environment,
                                     QWidget* parent)
    : QWidget(parent)
    , m_control(control)
    , m_environment(environment)
    , m_message(new QLabel(this))
    , m_description(control->accessibleDescription())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    // Adding the control to the layout makes it a child of the wrapper, which then deletes it.
    layout->addWidget(m_control);
    layout->addWidget(m_message);
    m_message->setObjectName(QStringLiteral("stepsFieldMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFont(textStyleFont(TextStyle::caption));
    m_message->hide();
    // As tall as the control and its message, never stretched: the message stays 3 points under the control. A
    // control of bounded width keeps the wrapper to its width (or its message's), so a unit after it stays beside it.
    const bool controlGrows = m_control->maximumWidth() >= QWIDGETSIZE_MAX;
    // Maximum makes the size hint the upper limit, so spare room goes elsewhere.
    setSizePolicy(controlGrows ? QSizePolicy::Preferred : QSizePolicy::Maximum, QSizePolicy::Maximum);
    applyColors();
    // The identity needs only a step and a kind, so it is set before the return below and an input
    // without validation has one too.
    if (kind && environment.step) {
        setFieldIdentity(m_control, stepsFieldIdentity(StepsField{environment.step->id(), *kind}));
    }
    // refresh reads the session, the step and m_field without checking them, so it may be
    // connected or called only past this point. On return m_field stays empty and the label
    // hidden.
    if (!kind || !environment.step || !environment.validation || !environment.validation->session) {
        return;
    }
    m_field = StepsField{environment.step->id(), *kind};
    if (StepsFocusRegistry* focus = environment.validation->focus) {
        focus->registerControl(*m_field, m_control);
    }
    connect(environment.validation->session.get(),
            &StepsSession::showsValidationChanged,
            this,
            &StepsFieldWrapper::refresh);
    connectStepEdits(*environment.step, this, [this] { refresh(); });
    refresh();
}

QString StepsFieldWrapper::message() const
{
    // isHidden tells whether the label itself was hidden, so a message counts even while the
    // window around it is not on screen yet.
    return m_message->isHidden() ? QString() : m_message->text();
}

QLabel* StepsFieldWrapper::releaseMessageLabel(QWidget* parent)
{
    layout()->removeWidget(m_message);
    // A new parent hides a widget; a message is shown again.
    m_message->setParent(parent);
    m_message->setVisible(!m_message->text().isEmpty());
    return m_message;
}

void StepsFieldWrapper::changeEvent(QEvent* event)
{
    // applyColors sets the palette of the label and not of the wrapper, so it does not bring this
    // event back here.
    if (event->type() == QEvent::PaletteChange) {
        applyColors();
    }
    QWidget::changeEvent(event);
}

void StepsFieldWrapper::refresh()
{
    const std::optional<std::string> message =
        fieldMessage(m_environment.validation->session->showsValidation(), *m_environment.step, m_field->kind);
    m_message->setText(message ? toQString(*message) : QString());
    m_message->setVisible(message.has_value());
    // Once the message goes, the description read from the control in the constructor is put back.
    m_control->setAccessibleDescription(message ? m_message->text() : m_description);
}

void StepsFieldWrapper::applyColors()
{
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, kitColor(KitColor::red, this->palette()));
    m_message->setPalette(palette);
}

} // namespace tavlen::ui
